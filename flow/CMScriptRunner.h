// A script that runs a little each frame: the command set every script shares
// (flow control, entries, process switches, fades, music, sound effects,
// captions, pad replay) and the wait task that blocks it.
#pragma once

#include <cstdint>

#include "flow/CMScript.h"

class CMScriptTask;

// The fader, music and sound-effect operations of the common commands. The
// game's services sit behind the default; tests put a recorder in its place.
class CMScriptServices {
 public:
  virtual ~CMScriptServices() = default;
  // Opcodes 24..29: fade in from black, out to black, hold black, and the
  // same three with white.
  virtual void Fade(int32_t opcode) = 0;
  virtual void MusicLoad(int32_t index) = 0;
  virtual void MusicPlay(int32_t index) = 0;
  virtual void MusicFadeOut(int32_t frames) = 0;
  virtual void MusicUnloadCurrent() = 0;
  virtual void MusicPopTo(int32_t level) = 0;
  // The voice handle, or -1.
  virtual int32_t PlaySe(int32_t id) = 0;
  virtual void StopSe(int32_t handle) = 0;
};

// The services in use; null puts the game's own back.
CMScriptServices* GetScriptServices();
void SetScriptServices(CMScriptServices* services);

class CMScriptRunner : public CMScript {
 public:
  static constexpr int kSoundSlots = 4;

  CMScriptRunner();
  ~CMScriptRunner() override;

  uint32_t ExecCommand() override;
  // Interprets until a wait task blocks or the thread sits at the end of the
  // text; returns the exit code.
  virtual uint8_t Run(int32_t value);
  // Command numbers the common set does not know.
  virtual uint32_t ExecExtended(int32_t opcode) { return (void)opcode, 0; }

  // Both drop a pending wait and the thread's open blocks.
  void StartEntry(int32_t k);
  void JumpToLabel(int32_t k);
  void StopSound(int32_t i);
  // Replaces (and deletes) a pending task.
  void SetWaitTask(CMScriptTask* task);

  CMScriptTask* GetWaitTask() const { return waitTask_; }
  int32_t GetRunValue() const { return runValue_; }
  uint8_t GetExitCode() const { return exitCode_; }
  int32_t GetSoundSlot(int i) const { return i >= 0 && i < kSoundSlots ? soundSlots_[i] : -1; }

 protected:
  uint8_t exitCode_ = 0;
  int32_t runValue_ = 0;
  CMScriptTask* waitTask_ = nullptr;
  int32_t soundSlots_[kSoundSlots] = {-1, -1, -1, -1};

 private:
  // A blocking command: installs the task and stops the interpretation.
  uint32_t Block(CMScriptTask* task);
  void Goto(int32_t label) { pc_[thread_] = LabelOffset(label); }
  uint32_t ExecProcessCommand(int32_t opcode, int32_t a0);
};
