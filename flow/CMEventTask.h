// The event script's wait tasks: a command that has to wait (for a message to
// be read, a voice line to start, the field, a package, the host) stores one
// in the runner, which polls it every step and deletes it once it is done.
#pragma once

#include <cstdint>

#include "flow/CMScriptTask.h"
#include "iface/CMFacilityScreen.h"

class CMEventScript;

class CMEventVoiceTask : public CMScriptTask {
 public:
  CMEventVoiceTask(CMEventScript* script, int32_t line) : script_(script), line_(line) {}
  uint32_t Update() override;
  int32_t GetState() const { return state_; }

 private:
  CMEventScript* script_;
  int32_t state_ = 0;  // 0 preloading, 1 waiting for the stream, 2 playing
  int32_t line_;
  int32_t frames_ = 0;
};

class CMEventMessageTask : public CMScriptTask {
 public:
  // Message (group, index) of the message data.
  CMEventMessageTask(CMEventScript* script, int32_t group, int32_t index);
  CMEventMessageTask(CMEventScript* script, const uint16_t* text);
  // Stops the voice face and hides the talk window, also when a skip or a
  // new entry deletes the task before the message was read.
  ~CMEventMessageTask() override;
  uint32_t Update() override;

 private:
  CMEventScript* script_;
  uint8_t started_ = 0;
  uint8_t autoArmed_ = 0;
};

class CMEventMessageWaitTask : public CMScriptTask {
 public:
  explicit CMEventMessageWaitTask(CMEventScript* script) : script_(script) {}
  ~CMEventMessageWaitTask() override;  // hides the talk window
  uint32_t Update() override;

 private:
  CMEventScript* script_;
};

class CMEventFieldWaitTask : public CMScriptTask {
 public:
  CMEventFieldWaitTask(CMEventScript* script, int32_t frames) : script_(script), frames_(frames) {}
  uint32_t Update() override;

 private:
  CMEventScript* script_;
  int32_t frames_;
};

// Until the console is no longer suspending.
class CMEventResumeTask : public CMScriptTask {
 public:
  uint32_t Update() override;
};

class CMEventMapWaitTask : public CMScriptTask {
 public:
  explicit CMEventMapWaitTask(CMEventScript* script) : script_(script) {}
  uint32_t Update() override;

 private:
  CMEventScript* script_;
};

class CMEventPackageTask : public CMScriptTask {
 public:
  CMEventPackageTask(CMEventScript* script, int32_t slot, uint8_t loadTextures)
      : script_(script), slot_(slot), loadTextures_(loadTextures) {}
  uint32_t Update() override;

 private:
  CMEventScript* script_;
  int32_t slot_;
  uint8_t loadTextures_;
};

// Until no game host lives or it has no movie to play.
class CMEventHostWaitTask : public CMScriptTask {
 public:
  uint32_t Update() override;
};

// A facility of type 0..4 or 6 (opcode 90) while it is open: the screen dims,
// the facility goes into its slot of the script and opens, and the task ends
// once it has closed; a type without a facility finishes at once.
class CMEventShopTask : public CMScriptTask {
 public:
  CMEventShopTask(CMEventScript* script, int32_t type, int32_t town);
  // Deletes the facilities of slots 0, 1, 3, 4 and 5 and undims.
  ~CMEventShopTask() override;
  uint32_t Update() override;
  // Slot of a type's facility in the script, -1 for none.
  static int32_t SlotOf(int32_t type);
  static int32_t RegionOf(int32_t town) { return town >= 0 && town <= 5 ? town : 0; }

 private:
  CMEventScript* script_;
};

// The six-entry service menu (slot 2) with the entries of an option set on
// and the town's own entry off; n0 := the chosen entry + 1, or 0.
class CMEventOptionShopTask : public CMScriptTask {
 public:
  CMEventOptionShopTask(CMEventScript* script, int32_t town, int32_t optionSet);
  ~CMEventOptionShopTask() override;  // deletes slot 2 and undims
  uint32_t Update() override;
  const CMShop3Options& GetOptions() const { return options_; }

 private:
  CMEventScript* script_;
  CMShop3Options options_;
};
