// The game program's entry point: options, then the game's start-up.
#include <cstdio>
#include <string>

#include "boot/GameMain.h"
#include "boot/Options.h"
#include "core/CMFileMng.h"
#include "core/CMHeapMng.h"
#include "platform/Adhoc.h"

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
  // Without its archive the game cannot load anything: stop before start-up.
  if (!SetUpFileDevices(options.disc, options.host, options.ms)) return 1;
  if (!CheckPadFileOptions(options)) return 2;
  return RunGame(options);
}
