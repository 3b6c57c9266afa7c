// STAND-INS: the parts of the stand-ins that hold state (see StandIns.h).
#include "core/boot/StandIns.h"

#include <cstdio>
#include <mutex>

#include "core/CMFileMng.h"
#include "core/ModuleLoader.h"
#include "core/SoundMngLock.h"
#include "core/WaitVblank.h"
#include "flow/CMProcMng.h"
#include "platform/Time.h"

// ---- STAND-IN (sound): sound modules and sound manager ----
namespace {
int g_soundModules[3] = {};
bool g_soundModulesCreated = false;
CMSoundMng* g_soundMng = nullptr;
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
  if (!g_soundMng) g_soundMng = new CMSoundMng;
}

void DestroySoundMng() {
  std::lock_guard<std::mutex> g(GetSoundMngLock());
  delete g_soundMng;
  g_soundMng = nullptr;
}

CMSoundMng* GetSoundMng() { return g_soundMng; }
bool IsSoundMngCreated() { return g_soundMng != nullptr; }

// ---- STAND-IN (ad-hoc link) ----
namespace {
int32_t g_adhocHold = 0;
}  // namespace

void CMAdhocLink::Update() {
  if (g_adhocHold > 0) --g_adhocHold;
}
bool CMAdhocLink::IsTerminated() { return g_adhocHold == 0; }
void CMAdhocLink::HoldOpenForTest(int32_t updates) { g_adhocHold = updates; }
