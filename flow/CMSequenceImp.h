// The sequence holder's implementation and the sequence script, which uses
// the common command set alone.
#pragma once

#include <cstdint>

#include "flow/CMScriptRunner.h"
#include "flow/CMSequence.h"

class CMSequenceScript : public CMScriptRunner {};

class CMSequenceImp : public CMSequence {
 public:
  // Reads the sequence file of the settings' language.
  CMSequenceImp();
  ~CMSequenceImp() override;
  CMSequenceImp(const CMSequenceImp&) = delete;
  CMSequenceImp& operator=(const CMSequenceImp&) = delete;

  uint32_t Step() override;
  // Asked for while the script runs (a restart through a process id) or
  // before the process manager is published, the start waits for the end of
  // that run or for the first Step.
  void Start(int32_t entry) override;
  void Stop() override;
  uint32_t OnProcessExit(uint32_t code) override;

  static const char* PathForLanguage(int language);
  CMSequenceScript* GetScript() const { return script_; }
  bool HasText() const { return text_ != nullptr; }

 private:
  enum class Pending { kNone, kStart, kStop };

  void StartNow(int32_t entry);
  uint32_t RunScript(int32_t value);
  void ApplyPending();

  CMSequenceScript* script_ = nullptr;
  char* text_ = nullptr;
  uint32_t textSize_ = 0;
  const char* path_;
  bool running_ = false;
  bool reportedMissing_ = false;
  Pending pending_ = Pending::kNone;
  int32_t pendingEntry_ = 0;
};
