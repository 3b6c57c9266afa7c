// vosktool bank play: the real library, synthesiser and PCM thread, on the
// host audio service's WAV sink with an offline pace. The tool drives a
// virtual clock: a library update every two vblanks, and each vblank waits
// until the sink has mixed what it owes.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/GuestMemory.h"
#include "platform/Time.h"
#include "platform/audio/Audio.h"
#include "sound/wfz/WfzRes.h"
#include "sound/wfz/WfzSnd.h"
#include "sound/wfz/WfzSys.h"
#include "tools/Command.h"
#include "tools/cmd/BankPlay.h"
#include "tools/writers/ArchiveWriter.h"

namespace vosktool {
namespace {

// Ten seconds in microseconds, the limit given to each wait, so that a stalled output ends the run
// with an error instead of hanging it.
constexpr uint32_t kWaitUs = 10000000;

void ToStderr(const char* text) { std::fputs(text, stderr); }

// strtod also reads exponents, so "6e1" is 60, and it accepts "inf" and "nan", which the isfinite
// test turns away. As with its whole-number namesake, out is written even when the result is
// false.
bool Number(const std::string& s, double lo, double hi, double* out) {
  char* end = nullptr;
  errno = 0;
  *out = std::strtod(s.c_str(), &end);
  return !s.empty() && *end == '\0' && errno == 0 && std::isfinite(*out) && *out >= lo && *out <= hi;
}

int Usage() {
  std::fputs("usage: vosktool bank play BANK.wfd NAME --wav OUT.wav [--seconds S] [--key K]\n", stderr);
  return 2;
}

}  // namespace

// Called before wfzSysInit by both users of the library, so that messages from its start already
// go to standard error.
void LibraryMessagesToStderr() {
  wfzSysSetPrintHook(ToStderr);
  wfzSysSetDebugFlags(kWfzDebugError | kWfzDebugWarning);
}

// Prints its own message on failure. If the bank opens but the name is unknown, play->res stays a
// valid handle that the caller still has to close; a negative res means there is nothing to close.
bool OpenNamedPlay(const void* image, uint32_t size, const std::string& bank, const std::string& name,
                   NamedPlay* play) {
  play->res = wfzResOpen(image, size);
  if (play->res < 0) {
    std::fprintf(stderr, "vosktool bank: '%s' is not a bank the library opens\n", bank.c_str());
    return false;
  }
  if (!wfzResNameToPlay(play->res, name.c_str(), &play->kind, &play->first, &play->second)) {
    std::fprintf(stderr, "vosktool bank: no wave, region or sequence named '%s' in '%s'\n", name.c_str(), bank.c_str());
    return false;
  }
  return true;
}

int32_t StartNamedPlay(const NamedPlay& play, int32_t key) {
  // first alone names a wave or a region set, while a sequence needs both first and second. key
  // matters just for region sets. A negative result means that the sound did not start, and both
  // callers test for that.
  return play.kind == kWfzPlayWave     ? wfzSndPlayWave(play.res, play.first, 0)
         : play.kind == kWfzPlayRegion ? wfzSndPlayRgn(play.res, play.first, key, 0)
                                       : wfzSndPlaySeq(play.res, play.first, play.second, 0);
}

int BankPlay(const std::vector<std::string>& args) {
  if (args.size() < 3) return Usage();
  std::string wav;
  // key is a double so that it can share the parser with the seconds; it is cast back once it is
  // known to be whole.
  double seconds = 1.0, key = 60;
  for (size_t i = 3; i < args.size(); i += 2) {
    if (i + 1 == args.size()) return Usage();
    const std::string& v = args[i + 1];
    if (args[i] == "--wav") {
      wav = v;
    } else if (args[i] == "--seconds" || args[i] == "--key") {
      const bool secs = args[i] == "--seconds";
      // The floor test applies to the key alone: "60.0" passes and "60.5" is refused.
      if (!Number(v, secs ? 0.0 : 0.0, secs ? 3600.0 : 127.0, secs ? &seconds : &key) ||
          (!secs && key != std::floor(key))) {
        std::fprintf(stderr, "vosktool bank: %s wants a number in %s, not '%s'\n", args[i].c_str(),
                     secs ? "0..3600" : "0..127", v.c_str());
        return 2;
      }
    } else {
      return Usage();
    }
  }
  if (wav.empty()) return Usage();
  std::vector<uint8_t> data;
  std::string err;
  if (!writers::ReadWholeFile(args[1], &data, &err)) return vosktool::Fail("bank", err);
  // A bank of at most half the free memory leaves at least as much again for what is reserved
  // after it.
  if (data.empty() || data.size() > guest::UnreservedRam() / 2) {
    std::fprintf(stderr, "vosktool bank: '%s' is empty or too large to play\n", args[1].c_str());
    return 1;
  }
  // The synthesiser reads sample data by guest address.
  auto* image = static_cast<uint8_t*>(guest::ReserveRam(static_cast<uint32_t>(data.size()), 64, "bank"));
  if (!image) return 1;
  // From here on the library must be given image, not data: the vector's bytes are ordinary host
  // memory without a guest address.
  std::memcpy(image, data.data(), data.size());
  const uint32_t size = static_cast<uint32_t>(data.size());
  // A bad header is deliberately not reported here; it goes on to OpenNamedPlay, which has the
  // fitting message. This one is for a sound header whose body lies in another file.
  if (wfzResCheckHeader(image, size) && !wfzResGetInlineBody(image, size)) {
    std::fprintf(stderr, "vosktool bank: '%s' keeps its body apart; build it inline to play it\n", args[1].c_str());
    return 1;
  }

  // Set before the audio opens and the library starts, so that they see the manual clock from the
  // beginning. Time then moves by the AdvanceVblanks calls below.
  hosttime::SetClockMode(hosttime::ClockMode::kManual);
  if (!hostaudio::Open(hostaudio::Sink::kWav, wav.c_str(), hostaudio::Pacing::kOffline)) return 1;
  LibraryMessagesToStderr();
  if (!wfzSysInit(nullptr)) {
    std::fprintf(stderr, "vosktool bank: the sound library did not start\n");
    hostaudio::Close();
    return 1;
  }
  int status = 0;
  NamedPlay play;
  // OpenNamedPlay runs first in either case and sets play.res, which the clean-up below reads.
  // StartNamedPlay is skipped when the name was not found.
  if (!OpenNamedPlay(image, size, args[1], args[2], &play) || StartNamedPlay(play, static_cast<int32_t>(key)) < 0)
    status = 1;
  // 60000 / 1001 is the rate of about 59.94 vblanks a second, and the product is rounded to a
  // whole count: 1 second gives 60 and 10 seconds give 599.
  const uint64_t vblanks = static_cast<uint64_t>(std::llround(seconds * 60000.0 / 1001.0));
  for (uint64_t v = 0; v < vblanks && status == 0; ++v) {
    // Even counts update, starting with 0, so the new sound gets its first update before the clock
    // first moves. 60 vblanks make 30 updates.
    if (v % 2 == 0) wfzSysUpdate(1.0f / 30.0f);
    hosttime::AdvanceVblanks(1);
    // Waits for the total owed since the start, not for one vblank's share. A vblank is 735.735
    // frames at 44100 Hz, so adding up rounded shares would drift.
    if (!hostaudio::WaitFrames(hostaudio::FramesForVblanks(v + 1), kWaitUs)) {
      std::fprintf(stderr, "vosktool bank: the sound output stopped\n");
      status = 1;
    }
  }
  // The file is complete. Closing the bank stops what still sounds, which
  // takes the threads a few blocks: they drain into a real-time null sink.
  hostaudio::Close();
  hosttime::SetClockMode(hosttime::ClockMode::kReal);
  hostaudio::Open(hostaudio::Sink::kNull);
  // Also closes a bank that opened but had no such name; res is negative when the bank itself did
  // not open.
  if (play.res >= 0) wfzResClose(play.res);
  wfzSysTerm();
  hostaudio::Close();
  // The printed length comes from the frames of whole vblanks, so "--seconds 1" reports 1.001 s.
  if (status == 0)
    std::printf("%s: %.3f s\n", wav.c_str(), static_cast<double>(hostaudio::FramesForVblanks(vblanks)) / 44100.0);
  return status;
}

}  // namespace vosktool
