// STAND-IN (sound-stacks): the sound modules.
#include "sound/SoundStacksStandIn.h"

#include <cstdio>

#include "core/CMFileMng.h"
#include "core/ModuleLoader.h"
#include "core/WaitVblank.h"
#include "platform/Time.h"

namespace {
int g_soundModules[3] = {};
bool g_soundModulesCreated = false;
}  // namespace

// A second call does nothing until DestroySoundModules clears the flag.
void CreateSoundModules() {
  if (g_soundModulesCreated) return;
  GetFileMng()->Mount();
  const char* names[3] = {"kmodule/sc_sascore.prx", "kmodule/audiocodec.prx", "module/libatrac3plus.prx"};
  for (int i = 0; i < 3; ++i) {
    char path[kFilePathSize];
    const char* full = GetFileMng()->MakeFullPath(names[i]);
    std::snprintf(path, sizeof path, "%s", full ? full : names[i]);
    // The id is kept under the name's position, whatever the load gives, for the unload later.
    g_soundModules[i] = LoadStartModule(path, 0);
  }
  g_soundModulesCreated = true;
}

void DestroySoundModules() {
  if (!g_soundModulesCreated) return;
  // Unloads in the reverse of the load order: 2, 1, 0.
  for (int i = 2; i >= 0; --i) StopUnloadModule(g_soundModules[i]);
  g_soundModulesCreated = false;
}
