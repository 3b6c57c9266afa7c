// The game program's entry point: options, then the game's start-up.
#include <cstdio>
#include <string>

#include "adhoc/CMAdhocLink.h"
#include "boot/DevDrive.h"
#include "boot/GameMain.h"
#include "boot/Options.h"
#include "core/CMFileMng.h"
#include "core/CMHeapMng.h"
#include "platform/Adhoc.h"
#include "platform/Time.h"

#ifndef VOSK_DEFAULT_DISC
#define VOSK_DEFAULT_DISC ""
#endif

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "vosk: %s\n", error.c_str());
    return 2;
  }
  if (options.help) {
    PrintUsage(stdout);
    return 0;
  }
  if (options.version) {
    std::printf("vosk %s\n", VOSK_VERSION);
    CMHeapMng* heap = GetHeapMng();
    std::printf("heap: total %u bytes, used %u, free %u\n", heap->GetTotalSize(), heap->GetUsedSize(),
                heap->GetFreeSize());
    return 0;
  }
  // Without --disc the program boots the sample disc the build made.
  if (options.disc.empty()) options.disc = VOSK_DEFAULT_DISC;
  options.stopOnMissingFile = true;
  // An instance profile owns its saves: a second copy on it stops here.
  static hostadhoc::Profile profile;
  if (options.instance > 0) {
    std::string why;
    if (!hostadhoc::OpenProfile(options.instance, options.ms, &profile, &why)) {
      std::fprintf(stderr, "vosk: %s\n", why.c_str());
      return 1;
    }
    options.ms = profile.msRoot;
  }
  // The link opens the loopback layer only when the connection screen starts
  // it. Without a profile the address is new each run, so two plain copies
  // still tell each other apart.
  hostadhoc::LoopbackConfig adhoc;
  adhoc.basePort = options.adhocPort;
  if (options.instance > 0) {
    adhoc.address = profile.address;
  } else {
    const uint64_t t = hosttime::HostMicros();
    adhoc.address = {0x02, 0x00, 0x01, static_cast<uint8_t>(t >> 16), static_cast<uint8_t>(t >> 8), static_cast<uint8_t>(t)};
  }
  if (!options.adhocFaults.empty()) hostadhoc::ParseFaults(options.adhocFaults, &adhoc.faults, nullptr);
  CMAdhocLink::SetHostConfig(adhoc);
  // Without its archive the game cannot load anything: stop before start-up.
  if (!SetUpFileDevices(options.disc, options.host, options.ms)) return 1;
  if (!CheckPadFileOptions(options)) return 2;
  if (!devdrive::LoadPadScript(options)) return 2;
  return RunGame(options);
}
