// The game-flow sequence holder: reads the script once, restarts it at its
// entries and feeds it the exit codes of processes.
#include "flow/CMSequenceImp.h"

#include <cstdio>

#include "core/CMFileReader.h"
#include "core/CMSystemConfig.h"
#include "flow/CMProcMng.h"

const char* CMSequenceImp::PathForLanguage(int language) {
  if (language == 1) return "dvdtest/SequenceUSA.sc1";
  if (language >= 4) return "dvdtest/SequenceEur.sc1";
  return "dvdtest/Sequence.sc1";
}

CMSequenceImp::CMSequenceImp() : path_(PathForLanguage(GetSystemConfig()->GetLanguage())) {
  CMFileReader reader;
  if (!reader.Open(path_)) return;
  textSize_ = reader.GetSize();
  text_ = new char[textSize_ ? textSize_ : 1];
  bool read = reader.Read(text_, textSize_);
  if (read) reader.Wait();
  reader.Close();
  if (!read) {
    delete[] text_;
    text_ = nullptr;
    textSize_ = 0;
  }
}

CMSequenceImp::~CMSequenceImp() {
  delete script_;
  delete[] text_;
}

uint32_t CMSequenceImp::Step() {
  ApplyPending();
  uint32_t code = script_ ? RunScript(0) : 0;
  ApplyPending();
  return code;
}

uint32_t CMSequenceImp::OnProcessExit(uint32_t code) {
  ApplyPending();
  uint32_t result = script_ ? RunScript(static_cast<int32_t>(code)) : 0;
  ApplyPending();
  return result;
}

void CMSequenceImp::Start(int32_t entry) {
  // Deleting the script under its own Run, or running its top before the
  // manager can be reached, would both fail: hold the start back.
  if (running_ || !GetProcMng()) {
    pending_ = Pending::kStart;
    pendingEntry_ = entry;
    return;
  }
  pending_ = Pending::kNone;
  StartNow(entry);
}

void CMSequenceImp::Stop() {
  if (running_) {
    pending_ = Pending::kStop;
    return;
  }
  pending_ = Pending::kNone;
  delete script_;
  script_ = nullptr;
}

void CMSequenceImp::StartNow(int32_t entry) {
  delete script_;
  script_ = nullptr;
  if (!text_) {
    if (!reportedMissing_) {
      reportedMissing_ = true;
      std::fprintf(stderr, "sequence: \"%s\" could not be read; the game flow has no script\n", path_);
    }
    return;
  }
  script_ = new CMSequenceScript;
  script_->Load(text_, textSize_);
  RunScript(0);  // the top of the text: entries and variables
  script_->StartEntry(entry);
}

uint32_t CMSequenceImp::RunScript(int32_t value) {
  running_ = true;
  uint32_t code = script_->Run(value);
  running_ = false;
  return code;
}

// One held-back request per call, so a script whose top asks for a restart
// cannot loop here.
void CMSequenceImp::ApplyPending() {
  if (running_ || pending_ == Pending::kNone) return;
  if (!GetProcMng() && pending_ == Pending::kStart) return;
  Pending what = pending_;
  pending_ = Pending::kNone;
  if (what == Pending::kStart)
    StartNow(pendingEntry_);
  else
    Stop();
}
