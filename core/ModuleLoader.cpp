// Module loading that never gives up, as the game expects of the platform.
#include "core/ModuleLoader.h"

#include "platform/Module.h"
#include "platform/Time.h"

int LoadStartModule(const char* path, int8_t partition) {
  ModuleLoadOptions options;
  options.textPartition = options.dataPartition = static_cast<uint32_t>(static_cast<int32_t>(partition));
  (void)options;  // the host loader takes no partitions
  int id;
  while ((id = modules::LoadModule(path)) < 0) hosttime::DelayThreadCB(1000000);
  while (modules::StartModule(id) < 0) {
  }
  return id;
}

void StopUnloadModule(int id) {
  while (modules::StopModule(id) < 0) {
  }
  while (modules::UnloadModule(id) < 0) {
  }
}
