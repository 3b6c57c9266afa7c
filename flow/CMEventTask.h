// The event script's wait tasks: a command that has to wait (for a message to
// be read, a voice line to start, the field, a package, the host) stores one
// in the runner, which polls it every step and deletes it once it is done.
#pragma once

#include <cstdint>

#include "flow/CMScriptTask.h"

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
