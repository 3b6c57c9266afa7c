// The platform's audio modules (synthesiser core, audio codec, ATRAC3plus),
// loaded and started once at start-up. The object's constructor also mounts
// the disc, so the archive's table of contents is loaded on the way.
#pragma once

#include <cstdint>

class CMFileMng;

class CMModuleHolder {
 public:
  virtual ~CMModuleHolder() = default;
};

class CMSoundModules final : public CMModuleHolder {
 public:
  // Mounts through `files`, then loads and starts the three modules by the
  // full paths it makes; each load is retried once a second until it works.
  explicit CMSoundModules(CMFileMng* files);
};

// The platform's load-option record.
struct CMModuleOptions {
  uint32_t size = 20;
  uint32_t textPartition = 1;
  uint32_t dataPartition = 1;
  uint32_t position = 0;
  uint32_t access = 1;
};

// Loads (retrying every 1,000,000 us) and starts a module once; the start's
// result is not looked at. The module id.
int LoadStartModuleRetry(const char* path, const CMModuleOptions& options);

// Creates the one instance over the game's file manager; nothing when it exists.
void CreateSoundModules();
// Deletes it; the modules stay loaded until the program ends.
void DestroySoundModules();
CMSoundModules* GetSoundModules();
