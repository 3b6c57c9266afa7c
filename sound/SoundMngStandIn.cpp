// STAND-IN (sound): the sound modules and the sound manager's singleton.
#include "sound/SoundMngStandIn.h"

#include <cstdio>
#include <mutex>

#include "core/CMFileMng.h"
#include "core/ModuleLoader.h"
#include "core/SoundMngLock.h"
#include "core/WaitVblank.h"
#include "platform/Time.h"

namespace {
int g_soundModules[3] = {};
bool g_soundModulesCreated = false;
CMSoundMngStandIn* g_soundMng = nullptr;
}  // namespace

void CreateSoundModules() {
  if (g_soundModulesCreated) return;
  GetFileMng()->Mount();
  const char* names[3] = {"kmodule/sc_sascore.prx", "kmodule/audiocodec.prx", "module/libatrac3plus.prx"};
  for (int i = 0; i < 3; ++i) {
    char path[kFilePathSize];
    const char* full = GetFileMng()->MakeFullPath(names[i]);
    std::snprintf(path, sizeof path, "%s", full ? full : names[i]);
    g_soundModules[i] = LoadStartModule(path, 0);
  }
  g_soundModulesCreated = true;
}

void DestroySoundModules() {
  if (!g_soundModulesCreated) return;
  for (int i = 2; i >= 0; --i) StopUnloadModule(g_soundModules[i]);
  g_soundModulesCreated = false;
}

void CreateSoundMng() {
  std::lock_guard<std::mutex> g(GetSoundMngLock());
  if (!g_soundMng) g_soundMng = new CMSoundMngStandIn;
  SetSoundMng(g_soundMng);
}

void DestroySoundMng() {
  std::lock_guard<std::mutex> g(GetSoundMngLock());
  SetSoundMng(nullptr);
  delete g_soundMng;
  g_soundMng = nullptr;
}

CMSoundMngStandIn* GetSoundMngStandIn() { return g_soundMng; }
