// The game main: set-up in order, the frame loop, tear-down in reverse.
#include "boot/GameMain.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include <xxhash.h>

#include "adhoc/CMAdhocLink.h"
#include "boot/Bindings.h"
#include "boot/DevDrive.h"
#include "boot/Options.h"
#include "boot/SaveAt.h"
#include "core/CMCpuClockMng.h"
#include "core/CMFileMng.h"
#include "core/CMHeapMng.h"
#include "core/CMPadMng.h"
#include "core/CMSystemConfig.h"
#include "core/PowerState.h"
#include "core/Trace.h"
#include "field/CMMapViewProc.h"
#include "enemies/DevSpawns.h"
#include "field/DevDrops.h"
#include "field/PartyLoader.h"
#include "field/DevNpcs.h"
#include "flow/CKWidgetProc.h"
#include "flow/CMProcMng.h"
#include "flow/CMProcMngImp.h"
#include "flow/COLanguageSelectProc.h"
#include "graphics/CMDisplayMng.h"
#include "graphics/CMPackage.h"
#include "graphics/CMRenderHelper.h"
#include "graphics/CMScreenshot.h"
#include "graphics/CMTexRegistry.h"
#include "graphics/UiPartTables.h"
#include "iface/CMMsgDialogMng.h"
#include "iface/CMSaveMng.h"
#include "menu/CMMenuMng.h"
#include "movie/CMMoviePlayer.h"
#include "platform/Exit.h"
#include "platform/Files.h"
#include "platform/Threads.h"
#include "platform/Time.h"
#include "platform/Window.h"
#include "platform/audio/Audio.h"
#include "platform/ge/GeUtil.h"
#include "sound/CMSoundModules.h"
#include "ui/CMTextResource.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgMath.h"
#include "vtg/VtgSystem.h"

// The render-context size this program is built against; the library reports
// its own and a mismatch is fatal.
static constexpr int32_t kGameContextSize = static_cast<int32_t>(sizeof(VtgContext));
static_assert(kGameContextSize == 508, "the render context must keep its 508-byte layout");

namespace {

constexpr uint8_t kResumeSettleFrames = 120;
constexpr uint32_t kFrameMemoryRing = 2;

const char kPackageMismatch[] =
    "パッケージバージョン vtg_package_version 050121-stable-050826 : 致命的エラー\n"
    "リリース版のアプリケーションに、デバッグ版または\n"
    "異なるビルドのライブラリがリンクされています。\n"
    "リンクするライブラリを修正してください。\n";

BootStepHook g_hook = nullptr;
void* g_hookUser = nullptr;
VtgContext* g_context = nullptr;
FrameLoopStats g_stats{};
uint32_t g_frame = 0;  // the frame the loop is in, for a run that ends early

void Trace(const char* step) {
  if (g_hook) g_hook(step, g_hookUser);
}

// --record FILE and --replay FILE stand for PadMode 1 and 2 with the key file
// at FILE (see PadKeyFilePath).
int PadSlotKind(uint32_t padMode) {
  const Options& o = GetOptions();
  const std::string* files[] = {&o.record, &o.replay};
  for (const std::string* file : files) {
    if (file->empty()) continue;
    if (SetPadKeyFilePath(PadKeyFilePath(*file).c_str()))
      return file == &o.record ? kPadSlotRecord : kPadSlotReplayHost;
    std::fprintf(stderr, "vosk: key file name too long: %s\n", file->c_str());
  }
  if (padMode == 1) return kPadSlotRecord;
  if (padMode == 2) return kPadSlotReplayHost;
  return kPadSlotLive;
}

// The library does not match: the message once, then nothing but waiting, so
// the exit callback can still end the program.
[[noreturn]] void StopForPackageMismatch() {
  VtgDebug__Printf("%s", kPackageMismatch);
  for (;;) hosttime::WaitVblankCB();
}

void SettleAfterResume() {
  Trace("ResumeSettling");
  if (!g_powerState.resumeSettling) return;
  uint8_t frames = static_cast<uint8_t>(g_powerState.resumeFrames + 1);
  g_powerState.resumeFrames = frames;
  if (frames == kResumeSettleFrames) {
    g_powerState.resumeFrames = 0;
    g_powerState.resumeSettling = 0;
    g_powerState.suspendSeen = 0;
  }
}

// One frame, steps 1..14; returns the quit flag from Step.
uint8_t RunFrame() {
  SettleAfterResume();
  if (IsSoundMngCreated()) {
    Trace("CMSoundMng::Update");
    GetSoundMng()->Update();
  }
  Trace("CMAdhocLink::Update");
  CMAdhocLink::Update();
  // The link has posted the pad of the frame before: the script's step comes
  // after it.
  devdrive::StepPadScript();
  Trace("CMProcMng::Step");
  uint8_t quit = GetProcMng()->Step();
  Trace("CMProcMng::Draw");
  GetProcMng()->Draw();
  Trace("CMFileMng::Service");
  GetFileMng()->Service();
  Trace("CMDisplayMng::SyncGpu");
  GetDisplayMng()->SyncGpu();
  if (CMSaveMng* save = GetSaveMng()) {
    Trace("CMSaveMng::Service");
    save->Service();
  }
  if (CMMsgDialogMng* dialog = GetMsgDialogMng()) {
    Trace("CMMsgDialogMng::Service");
    dialog->Service();
  }
  Trace("CMAdhocLink::PollDialog");
  CMAdhocLink::PollDialog();
  Trace("CMDisplayMng::EndFrame");
  GetDisplayMng()->EndFrame();
  Trace("CMProcMng::EndFrame");
  GetProcMng()->EndFrame();
  Trace("CheckCallbacks");
  threads::CheckCallbacks();
  Trace("CMProcMng::FlipFrame");
  GetProcMng()->FlipFrame();
  return quit;
}

// The window unless headless (asked for, a counted run, or no display); the
// process manager's screenshot hook; the pad's power-tick requests.
void SetUpDisplayOutput() {
  const Options& o = GetOptions();
  CMDisplayOutput out;
  out.pngDir = o.dumpPng;
  if (!o.headless && o.frames == 0 && hostwindow::DisplayAvailable()) out.window = hostwindow::Open("vosk", 2);
  SetDisplayOutput(out);
  SetDisplayScreenshotHook([] {
    if (CMProcMng* proc = GetProcMng()) proc->TakeScreenshot();
  });
  SetPadPowerTickHook([] { return GetDisplayMng() ? GetDisplayMng()->RequestPowerTick() : 0; });
}

// XXH3 over each row of the pixels on display, the hash so far the seed of
// the next, frame after frame, so that two counted runs can be compared by
// one number.
uint64_t FoldDisplayedFrame(uint64_t hash) {
  CMDisplayFrameBuf shown = GetDisplayFrameBuf();
  if (!shown.address) return hash;
  const uint32_t pixelBytes = shown.pixelFormat == 3 ? 4 : 2;
  const uint32_t rowBytes = kShotWidth * pixelBytes;
  const auto* row = static_cast<const uint8_t*>(shown.address);
  for (uint32_t y = 0; y < kShotHeight; ++y, row += shown.bufferWidth * pixelBytes)
    hash = XXH3_64bits_withSeed(row, rowBytes, hash);
  return hash;
}

// A file the disc does not hold will never arrive: with the option set the
// run ends at the end of that frame instead of waiting for it.
bool StopForMissingFile() {
  const char* missing = GetMissingDiscFile();
  const char* bad = GetBadDiscFile();
  if (!GetOptions().stopOnMissingFile || (!*missing && !*bad)) return false;
  if (*missing)
    std::fprintf(stderr, "vosk: missing file \"%s\" on the disc; stopping\n", missing);
  else
    std::fprintf(stderr, "vosk: cannot read the disc file %s; stopping\n", bad);
  g_stats.missingFile = true;
  return true;
}

// The exit callback ends the process in the middle of a frame: what must not
// be lost is saved here (a recording is written when its slot closes); the
// memory the rest of the tear-down would free goes back with the process.
void TearDownForExit() {
  ClosePadSlot(0);
  ClosePadSlot(1);
  hostwindow::Close();
  hostaudio::Close();  // a --audio WAV file gets its last header
  const char* signal = hostexit::ExitSignalName();
  if (GetOptions().frames)
    std::fprintf(stderr, "vosk: interrupted%s%s in frame %u of %u; no frame hash\n", signal ? " by " : "",
                 signal ? signal : "", g_frame, GetOptions().frames);
  else if (signal)
    std::fprintf(stderr, "vosk: interrupted by %s\n", signal);
}

// The frame numbers of the loop: a movie frame shown is a game frame too
// (the movie player reads the pad once for each), so screenshots, the frame
// hash and --frames count the frames on screen while the loop waits inside
// one frame for a movie.
struct FrameCount {
  uint32_t limit = 0;
  std::vector<uint32_t> shots;
  uint32_t frames = 0;
  uint64_t hash = 0;
  bool shot = false;
};
FrameCount g_count;

// True when the counted run ends with this frame.
bool BeginFrameNumber(uint32_t n) {
  g_count.frames = n;
  g_frame = n;
  SetTraceFrame(n);
  // The save's worker runs on the host's clock: a save --save-at started is
  // seen through (up to a minute of frames more) rather than cut off.
  const uint32_t limit = g_count.limit;
  const bool last = limit != 0 && n >= limit && (!SaveOptionsBusy() || n >= limit + 3600);
  if (last) GetProcMng()->SetQuit(1);
  g_count.shot = std::find(g_count.shots.begin(), g_count.shots.end(), n) != g_count.shots.end();
  if (g_count.shot) GetProcMng()->SetAutoScreenshot(1);
  return last;
}

void EndFrameNumber() {
  if (g_count.shot) GetProcMng()->SetAutoScreenshot(0);
  if (g_count.limit != 0) g_count.hash = FoldDisplayedFrame(g_count.hash);
}

// The movie frame just shown ends the frame in progress and the next begins;
// at the counted run's last frame the movie stops.
bool OnMovieFrameShown() {
  auto* mng = static_cast<CMProcMngImp*>(GetProcMng());
  if (g_count.shot) {
    mng->RequestScreenshot();
    mng->TakeScreenshot();
  }
  EndFrameNumber();
  // The shots' names count the movie's frames too.
  mng->SetFrameCounter(mng->GetFrameCounter() + 1);
  return BeginFrameNumber(g_count.frames + 1);
}

void RunFrameLoop() {
  g_count = {};
  g_count.limit = GetOptions().frames;
  g_count.hash = 0xcbf29ce484222325ull;
  ParseFrameList(GetOptions().screenshotAt, &g_count.shots);
  uint64_t start = hosttime::HostMicros();
  StartSaveOptions();
  SetMovieShownHook(OnMovieFrameShown);
  for (;;) {
    BeginFrameNumber(g_count.frames + 1);
    const uint32_t frames = g_count.frames;
    if (static_cast<int32_t>(frames) == GetOptions().geDumpFrame) {
      // The next list the display manager finishes (this frame's) is captured.
      char name[40];
      std::snprintf(name, sizeof name, "/frame%05u.gedump", frames);
      GeuRequestDump(GetOptions().geDumpDir + name);
    }
    StepSaveOptions(frames);
    // As the command menu asks, before the step's process runs.
    if (GetOptions().menuGroup >= 0 && frames == GetOptions().menuGroupStep)
      CMMenuMng::RequestGroup(GetOptions().menuGroup);
    uint8_t quit = RunFrame();
    devdrive::TraceAdhoc();
    EndFrameNumber();
    if (quit || StopForMissingFile()) break;
  }
  SetMovieShownHook(nullptr);
  FinishSaveOptions();
  g_stats.frames = g_count.frames;
  g_stats.micros = hosttime::HostMicros() - start;
  g_stats.frameHash = g_count.hash;
}

}  // namespace

bool CheckPadFileOptions(const Options& o) {
  for (const std::string* file : {&o.record, &o.replay}) {
    if (file->empty()) continue;
    const char* option = file == &o.record ? "--record" : "--replay";
    const std::string path = PadKeyFilePath(*file);
    if (path.size() >= kPadKeyFilePathSize) {
      std::fprintf(stderr, "vosk: %s %s: the path is too long (%u bytes at most)\n", option, file->c_str(),
                   kPadKeyFilePathSize - 1);
      return false;
    }
    if (file == &o.record) continue;
    const int fd = hostfs::Open(path.c_str(), hostfs::kOpenRead, 0);
    if (fd >= 0) {
      hostfs::Close(fd);
      // Refused here, as `vosktool keys dump` refuses it, rather than played
      // as far as it makes sense.
      std::string why;
      if (CheckHostPadKeyFile(path.c_str(), &why)) continue;
      std::fprintf(stderr, "vosk: the replay file %s is not a key file: %s\n", file->c_str(), why.c_str());
      return false;
    }
    hostfs::Stat st;
    const char* why = hostfs::Getstat(path.c_str(), &st) == 0 && st.isDir ? " (a folder)"
                      : fd == hostfs::kErrNoEntry                         ? " (no such file)"
                                                                          : "";
    const bool bare = path.rfind("host0:", 0) == 0;
    std::fprintf(stderr, "vosk: cannot read the replay file %s%s%s%s\n", file->c_str(), why,
                 bare ? " in the host0: folder " : "", bare ? (o.host.empty() ? "./host" : o.host.c_str()) : "");
    return false;
  }
  return true;
}

void SetBootStepHook(BootStepHook hook, void* user) {
  g_hook = hook;
  g_hookUser = user;
}

FrameLoopStats GetFrameLoopStats() { return g_stats; }

int GameMain() {
  g_stats = {};
  g_frame = 0;
  ClearMissingDiscFile();
  hostexit::SetExitTearDown(TearDownForExit);
  Trace("VtgMath__InitVfpuConstants");
  VtgMath__InitVfpuConstants();
  Trace("PushClock(222)");
  GetCpuClockMng()->PushClock(222);
  Trace("GetHeapMng");
  GetHeapMng();
  Trace("GetSystemConfig");
  CMSystemConfig* config = GetSystemConfig();
  if (const int32_t language = GetOptions().language; language >= 0) {
    // A development run in another language; the European ones also choose
    // that text language, as the language select would.
    config->SetLanguage(language);
    if (language >= 4) LanguageSelectIndex = language - 4;
  }
  Trace("SetupLanguageLayout");
  SetupLanguageLayout(config);
  Trace("CreateDisplayMng");
  CreateDisplayMng();
  SetUpDisplayOutput();
  Trace("CMDisplayMng::Init");
  GetDisplayMng()->Init(0.0f, 0.0f, 0.0f, 0.0f);
  Trace("CreateFileMng(1)");
  CreateFileMng(1);
  Trace("CreateSoundModules");
  CreateSoundModules();
  Trace("ProbeVolatileMem");
  ProbeVolatileMem();
  const uint32_t keyFileWriteFailures = GetPadKeyFileWriteFailures();
  Trace("CreatePadMng");
  CreatePadMng();
  Trace("OpenPadSlot(0)");
  OpenPadSlot(0, PadSlotKind(config->GetPadMode()));
  Trace("OpenPadSlot(1)");
  OpenPadSlot(1, kPadSlotLive);
  Trace("CMTextResource::Create");
  CMTextResource::Create();
  Trace("VtgSystem__GetContextSize");
  if (VtgSystem__GetContextSize(0) != kGameContextSize) StopForPackageMismatch();
  Trace("VtgSystem__Init");
  bool vtgReady = VtgSystem__Init() == 0;
  if (vtgReady) {
    Trace("VtgContext__Init");
    g_context = new VtgContext;
    VtgContext__Init(g_context, VtgSystem__GetWorkArea(), kVtgWorkAreaSize, kFrameMemoryRing);
    Trace("CMTextureMng::Create");
    CMTextureMng::Create(g_context);
    BindSubsystems();
    Trace("CMProcMng::Create");
    CMProcMng::Create();
    GetProcMng()->SetVtgContext(g_context);
    if (const Options& o = GetOptions(); !o.widget.empty())
      static_cast<CMProcMngImp*>(GetProcMng())->SetStartProcess([request = o.widget] {
        return CKWidgetProc::Factory(request);
      });
    if (const Options& o = GetOptions(); o.startProcess != 0)
      static_cast<CMProcMngImp*>(GetProcMng())->SetStartProcess(o.startProcess, o.hasStartParam, o.startParam);
    if (const Options& o = GetOptions(); o.mapNo >= 0) {
      GetProcMng()->SetMapNo(static_cast<uint8_t>(o.mapNo));
      SetMapViewEntry(o.mapEntry);
      static_cast<CMProcMngImp*>(GetProcMng())->SetStartProcess(16, false, 0);
      if (o.facilityType >= 0) SetMapViewFacility(o.facilityType, o.facilityTown);
    }
    field::SetDevCompanionFlags(GetOptions().companionFlags);
    for (const std::string& text : GetOptions().drops)
      if (field::DevDrop d; field::ParseDevDrop(text.c_str(), &d)) field::AddDevDrop(d);
    for (const std::string& text : GetOptions().spawns)
      if (enemies::DevSpawn s; enemies::ParseDevSpawn(text.c_str(), &s)) enemies::AddDevSpawn(s);
    for (const std::string& text : GetOptions().gimmicks)
      if (field::DevGimmick g; field::ParseDevGimmick(text.c_str(), &g)) field::AddDevGimmick(g);
    for (const std::string& text : GetOptions().npcs)
      if (std::vector<field::DevNpc> n; field::ParseDevNpcs(text.c_str(), &n))
        for (const field::DevNpc& one : n) field::AddDevNpc(one);
    static_cast<CMProcMngImp*>(GetProcMng())->SetDrawDebug(GetOptions().drawDebug);
    GetRenderGlobals().context = g_context;

    RunFrameLoop();

    Trace("CMProcMng::Destroy");
    CMProcMng::Destroy();
    // The processes' tear-down disconnects; the session ends here, while
    // the stack it runs on is still open.
    Trace("EndAdhocLink");
    EndAdhocLink();
    GetRenderGlobals() = {};
    Trace("CMTextureMng::Destroy");
    CMTextureMng::Destroy();
    Trace("VtgContext__Term");
    VtgContext__Term(g_context);
    delete g_context;
    g_context = nullptr;
  }
  Trace("CMTextResource::Destroy");
  CMTextResource::Destroy();
  hostexit::SetExitTearDown(nullptr);
  Trace("ClosePadSlot(0)");
  ClosePadSlot(0);
  Trace("ClosePadSlot(1)");
  ClosePadSlot(1);
  Trace("DestroyPadMng");
  DestroyPadMng();
  g_stats.keyFileUnwritten = GetPadKeyFileWriteFailures() != keyFileWriteFailures;
  Trace("DestroySoundModules");
  DestroySoundModules();
  Trace("DestroyFileMng");
  DestroyFileMng();
  Trace("DestroyDisplayMng");
  DestroyDisplayMng();
  hostwindow::Close();
  SetDisplayOutput({});
  return 0;
}
