// The sound module loader.
#include "sound/CMSoundModules.h"

#include <cstdio>

#include "core/CMFileMng.h"
#include "platform/Module.h"
#include "platform/Time.h"

namespace {

// Owned here: null until CreateSoundModules runs and again after DestroySoundModules.
CMSoundModules* g_soundModules = nullptr;

struct ModuleRow {
  const char* name;
  uint32_t partition;
};
constexpr ModuleRow kModules[] = {
    {"kmodule/sc_sascore.prx", 1},
    {"kmodule/audiocodec.prx", 1},
    {"module/libatrac3plus.prx", 2},
};

}  // namespace

// Blocks the caller for as long as the load gives a negative id, so a path that never loads never
// returns.
int LoadStartModuleRetry(const char* path, const CMModuleOptions& options) {
  (void)options;  // the host's loader places nothing
  int id;
  while ((id = modules::LoadModule(path)) < 0) hosttime::DelayThreadCB(1000000);
  modules::StartModule(id);
  return id;
}

CMSoundModules::CMSoundModules(CMFileMng* files) {
  // The mount comes before the paths are made and the modules read.
  files->Mount();
  for (const ModuleRow& m : kModules) {
    CMModuleOptions options;
    options.textPartition = options.dataPartition = m.partition;
    char path[kFilePathSize];
    const char* full = files->MakeFullPath(m.name);
    // Falls back to the bare name when no full path can be made.
    std::snprintf(path, sizeof path, "%s", full ? full : m.name);
    LoadStartModuleRetry(path, options);
  }
}

void CreateSoundModules() {
  if (!g_soundModules) g_soundModules = new CMSoundModules(GetFileMng());
}

void DestroySoundModules() {
  // The base's virtual destructor makes this delete valid; deleting null does nothing.
  CMModuleHolder* holder = g_soundModules;
  g_soundModules = nullptr;
  delete holder;
}

CMSoundModules* GetSoundModules() { return g_soundModules; }
