// The game's threads and callbacks: the game thread and its floating-point
// mode, the VBlank thread, the exit and power callbacks, and the relaunch.
#include <atomic>
#include <cfenv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "adhoc/CMAdhocLink.h"
#include "boot/GameMain.h"
#include "boot/Options.h"
#include "boot/SaveAt.h"
#include "core/CMFileMng.h"
#include "core/CMPadMng.h"
#include "core/PowerState.h"
#include "core/SoundMngLock.h"
#include "core/Trace.h"
#include "core/WaitVblank.h"
#include "flow/CMProcMng.h"
#include "graphics/CMPackage.h"
#include "graphics/CMTexRegistry.h"
#include "iface/CMSoundMng.h"
#include "movie/CMMoviePlayer.h"
#include "platform/AtomicFile.h"
#include "platform/Exit.h"
#include "platform/Files.h"
#include "platform/Power.h"
#include "platform/Rtc.h"
#include "platform/Threads.h"
#include "platform/Time.h"
#include "platform/audio/Audio.h"
#include "vtg/VtgPicture.h"

namespace {

constexpr int kGamePriority = 24;
constexpr uint32_t kGameStack = 0x14000;
constexpr int kVBlankPriority = 16;
constexpr uint32_t kVBlankStack = 0x8000;
constexpr uint32_t kSuspendMask = power::kSuspending | power::kStandby;
constexpr uint32_t kTailMask = power::kPowerSwitch | power::kStandby | power::kSuspending;

threads::ThreadId g_vblankThread = 0;
std::atomic<bool> g_vblankStop{false};
std::atomic<bool> g_vblankEnded{false};
std::atomic<uint32_t> g_vblankRounds{0};
threads::CallbackId g_exitCallback = 0;
threads::CallbackId g_powerCallback = 0;

void ReportUnwrittenRecording() {
  const std::string& record = GetOptions().record;
  std::fprintf(stderr, "vosk: the pad recording %s was not written\n",
               record.empty() ? GetPadKeyFilePath() : record.c_str());
}

}  // namespace

void ClearFpuExceptionEnables() {
  fenv_t env;
  feholdexcept(&env);  // every exception masked, the flags cleared
}

void SetFpuRoundTowardZero() { std::fesetround(FE_TOWARDZERO); }

int VBlankThreadMain(void*) {
  while (!g_vblankStop) {
    WaitVblank();
    {
      std::lock_guard<std::mutex> g(GetSoundMngLock());
      if (IsSoundMngCreated()) GetSoundMng()->UpdateMusicFade();
    }
    ++g_vblankRounds;
  }
  g_vblankEnded = true;
  return 0;
}

void StartVBlankThread() {
  g_vblankStop = false;
  g_vblankEnded = false;
  g_vblankThread = threads::CreateThread("VBlank", VBlankThreadMain, kVBlankPriority, kVBlankStack);
  threads::StartThread(g_vblankThread, nullptr);
}

void StopVBlankThread() {
  if (g_vblankThread < 1) return;
  g_vblankStop = true;
  // A virtual clock only moves when told to: one more vblank releases the wait.
  if (hosttime::GetClockMode() != hosttime::ClockMode::kReal) {
    while (!g_vblankEnded) {
      hosttime::AdvanceVblanks(1);
      std::this_thread::yield();
    }
  }
  threads::WaitThreadEnd(g_vblankThread);
  g_vblankThread = 0;
}

uint32_t GetVBlankRounds() { return g_vblankRounds; }

void EndAdhocLink() {
  // The link gets a few seconds to end; a peer that never answers must not
  // keep the program from quitting.
  for (int i = 0; i < kExitLinkWaitVblanks && !CMAdhocLink::IsTerminated(); ++i) {
    CMAdhocLink::Disconnect();
    CMAdhocLink::Update();
    WaitVblank();
  }
  if (!CMAdhocLink::IsTerminated()) std::fprintf(stderr, "exit: the ad-hoc link did not end; quitting anyway\n");
}

int OnExitGame(int, uint32_t, void*) {
  hostexit::BeginExit();
  {
    std::lock_guard<std::mutex> g(GetSoundMngLock());
    if (IsSoundMngCreated()) {
      GetSoundMng()->StopEventVoice();
      GetSoundMng()->Suspend(1);
    }
  }
  if (IsMoviePlayerCreated()) CMMoviePlayer::Suspend(1);
  EndAdhocLink();
  // The program ends here, mid-frame: a recording in progress is written
  // now, so closing the window loses no --record run and a failed write can
  // still set the exit status.
  const uint32_t writeFailures = GetPadKeyFileWriteFailures();
  for (int slot = 0; slot < kPadSlots; ++slot) ClosePadSlot(slot);
  int status = 0;
  if (GetPadKeyFileWriteFailures() != writeFailures) {
    ReportUnwrittenRecording();
    status = 1;
  }
  hostexit::ExitGame(status);
  return 0;
}

int OnPowerEvent(int, uint32_t powerEvent, void*) {
  PowerState& p = g_powerState;
  p.lastEvent = powerEvent;
  if ((powerEvent & kSuspendMask) && !p.suspendHandled) {
    if (p.fieldActive == 0) {
      p.suspendState = 1;
      UnlockVolatileMem();
      p.suspendHandled = 1;
      return 0;
    }
    p.suspendState = 2;
    int32_t stage = p.fieldLoadStage;
    if (stage == 0)
      p.fieldLoadStage = 1;
    else if (stage >= 1 && stage <= 4)
      p.fieldLoadStage = stage + 10;
    p.suspendHandled = 1;
  } else if ((powerEvent & power::kResumeComplete) && p.suspendHandled == 1) {
    power::Lock();
    ReloadMainMapPackage();
    power::Unlock();
    p.resumed = 1;
    p.suspendState = 0;
    p.suspendHandled = 0;
    p.powerSwitch = 0;
  } else if (powerEvent & power::kPowerSwitch) {
    p.powerSwitch = 1;
  }
  if (powerEvent & kTailMask) {
    p.suspendSeen = 1;
    p.resumed = 0;
  }
  if (powerEvent & power::kResumeComplete) {
    p.resumeSettling = 1;
    p.resumeFrames = 0;
  }
  return 0;
}

void RegisterPowerCallback() {
  g_powerCallback = threads::CreateCallback("voskPower", OnPowerEvent, nullptr);
  power::RegisterCallback(0, g_powerCallback);
}

void UnregisterPowerCallback() {
  power::UnregisterCallback(0);
  threads::DeleteCallback(g_powerCallback);
  g_powerCallback = 0;
}

int GameThreadMain(void*) {
  g_exitCallback = threads::CreateCallback("voskExitGame", OnExitGame, nullptr);
  hostexit::RegisterExitCallback(g_exitCallback);
  ClearFpuExceptionEnables();
  SetFpuRoundTowardZero();
  Pict__SetAllocators(CMTextureMng::RecordAllocHook, CMTextureMng::RecordFreeHook);
  Pict__SetDataAllocator(nullptr, nullptr);
  RegisterPowerCallback();
  if (hosttime::GetClockMode() == hosttime::ClockMode::kFree) hosttime::SetClockDriver();

  int result = GameMain();

  hostexit::UnregisterExitCallback();
  threads::DeleteCallback(g_exitCallback);
  g_exitCallback = 0;
  UnregisterPowerCallback();
  if (GetRelaunchPath()[0]) {
    while (hostexit::LoadExec(GetRelaunchPath()) != 0) hosttime::DelayThreadCB(1000000);
  }
  return result;
}

// The sound output of --audio, opened once the clock is set so the paced
// sinks count its vblanks; false when a WAV file cannot be made.
bool OpenAudioOutput(const Options& options) {
  const std::string a = options.audio.empty() ? (options.frames ? "null" : "sdl") : options.audio;
  if (a == "sdl") return hostaudio::Open(hostaudio::Sink::kSdl);
  if (a == "null") return hostaudio::Open(hostaudio::Sink::kNull);
  return hostaudio::Open(hostaudio::Sink::kWav, a.c_str() + 4);
}

// The --trace file for the run; null when there is none or it cannot open.
std::FILE* OpenTrace(const Options& options) {
  if (options.traceFile.empty()) return nullptr;
  std::FILE* out = options.traceFile == "-" ? stderr : std::fopen(options.traceFile.c_str(), "w");
  std::string unknown;
  if (!out) {
    const std::string text = "cannot write the trace file " + options.traceFile + ": " + std::strerror(errno);
    std::fprintf(stderr, "vosk: %s\n", text.c_str());
    hostfs::NoteWriteFailure(text);
  }
  else if (!SetTraceTopics(options.traceTopics, out, &unknown, options.traceFile))
    std::fprintf(stderr, "vosk: unknown trace topic '%s' (known topics: %s)\n", unknown.c_str(), TraceTopicNames());
  return out;
}

int RunGame(const Options& options) {
  SetOptions(options);
  ClearRelaunchRequest();
  hostfs::SetMemoryStick(options.noMemoryStick ? hostfs::MemoryStick::kAbsent : hostfs::MemoryStick::kByFolder);
  std::FILE* trace = OpenTrace(options);
  hosttime::SetClockMode(options.frames ? hosttime::ClockMode::kFree : hosttime::ClockMode::kReal);
  hosttime::SetClockSpeed(options.clockSpeed);
  // Counted, recorded and replayed runs read the virtual date, so the rolls
  // that add its seconds repeat.
  rtc::SetVirtualClock(options.frames || !options.record.empty() || !options.replay.empty());
  if (!OpenAudioOutput(options)) return 1;
  threads::ThreadId game = threads::CreateThread("vosk", GameThreadMain, kGamePriority, kGameStack);
  if (game < 1) return 0;
  threads::StartThread(game, nullptr);
  StartVBlankThread();
  threads::WaitThreadEnd(game);
  // Before the VBlank thread's release, whose extra vblanks are no game time.
  hostaudio::Close();
  StopVBlankThread();
  ClearTrace();
  if (trace && trace != stderr) std::fclose(trace);
  FrameLoopStats s = GetFrameLoopStats();
  if (options.frames) {
    std::printf("frames: %u in %.3f ms (%.1f frames per second)\n", s.frames, static_cast<double>(s.micros) / 1000.0,
                s.micros ? static_cast<double>(s.frames) * 1e6 / static_cast<double>(s.micros) : 0.0);
    // The hash of a run cut short would compare with nothing.
    if (s.frames == options.frames)
      std::printf("frame hash: %016" PRIx64 "\n", s.frameHash);
    else
      std::fprintf(stderr, "vosk: the run stopped in frame %u of %u; no frame hash\n", s.frames, options.frames);
  }
  if (s.keyFileUnwritten) {
    ReportUnwrittenRecording();
    return 1;
  }
  // A file that could not be written, and a save or load the options asked
  // that failed, were reported when they failed.
  if (options.frames && SaveOptionsFailed()) return 1;
  return s.missingFile || hostfs::WriteFailures() > 0 ? 1 : 0;
}
