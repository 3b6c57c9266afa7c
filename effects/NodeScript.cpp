/*
 * Runs a node script from a private, zero-terminated copy of its text, read from a file or passed
 * in. Both constructors end in Start, which loads the text and sets the current thread to label 0.
 * Run then interprets line by line, and the base class calls back into ExecCommand, which handles
 * flow control, hands command 93's kind and node to the effect script database, and passes other
 * opcodes to ExecExtended.
 */
#include "effects/NodeScript.h"

#include <cstdio>
#include <cstring>

#include "core/CMFileReader.h"
#include "effects/CMEffectScript.h"

namespace {

// What command 87 leaves behind: it ends the run.
class CMNodeEnd final : public CMNodeCommand {
 public:
  int32_t Update() override { return 0; }
};

}  // namespace

CMNodeScript::CMNodeScript(const char* name) {
  char path[256];
  std::snprintf(path, sizeof path, "tesselar/%s", name);
  CMFileReader reader;
  if (!reader.Open(path)) return;
  uint32_t size = reader.GetSize();
  if (size > 0 && reader.ReadAll()) {
    if (const void* data = reader.WaitData()) {
      text_buffer_ = new char[size + 1];
      std::memcpy(text_buffer_, data, size);
      text_buffer_[size] = 0;
    }
  }
  reader.Close();
  // Without text nothing is loaded, and Run then ends at its first check.
  if (text_buffer_) Start(size);
}

CMNodeScript::CMNodeScript(const char* text, uint32_t size) {
  text_buffer_ = new char[size + 1];
  std::memcpy(text_buffer_, text, size);
  text_buffer_[size] = 0;
  Start(size);
}

CMNodeScript::~CMNodeScript() {
  delete pending_;
  // The base class may still hold the text's address; it reads nothing more.
  delete[] text_buffer_;
}

void CMNodeScript::Start(uint32_t size) {
  Load(text_buffer_, size);
  pc_[thread_] = LabelOffset(0);
}

int32_t CMNodeScript::Run(int32_t entry) {
  entry_ = entry;
  lineBudget_ = kLineBudget;
  for (;;) {
    // A pending command goes before the next line. It is updated once and deleted; a result of 0
    // ends the run, any other carries on with the text.
    if (pending_) {
      int32_t r = pending_->Update();
      delete pending_;
      pending_ = nullptr;
      if (r == 0) break;
      continue;
    }
    if (!text_ || AtEnd() || lineBudget_ == 0) break;
    Interpret();
  }
  return 1;
}

uint32_t CMNodeScript::ExecCommand() {
  const int32_t p1 = intArgs_[0], p2 = intArgs_[1];
  int32_t state = kRunning;
  uint32_t stop = 0;
  switch (opcode_) {
    case 0:  // else
      // An else runs its block only if the command before it left kIfFalse. After "if 0" the block
      // is skipped and that state set, so the else body runs; after a taken if the state is
      // kRunning and the else body is skipped.
      if (threadState_[thread_] != kIfFalse) SkipBlock(1);
      break;
    case 1:  // if
      if (p1 == 0) {
        SkipBlock(1);
        state = kIfFalse;
      }
      break;
    case 2:
      PushBlock(2);
      Goto(p1);
      break;
    case 3: PopBlock(2); break;
    case 4:
      UnwindToLoop();
      Goto(p1);
      break;
    case 6:
      if (p1 != 0) {
        UnwindToLoop();
        Goto(p2);
      }
      break;
    case 7: SetEntry(int16_t(p1), int16_t(p2)); break;
    case 8: JumpToEntry(p1); break;
    case 87:
      delete pending_;
      pending_ = new CMNodeEnd;
      stop = 1;
      break;
    case 93:
      if (CMEffectScript* db = CMEffectScript::Get()) db->SetNode(p1, p2);
      break;
    default: stop = ExecExtended(opcode_); break;
  }
  threadState_[thread_] = state;
  return stop;
}

void RunNodeScriptFile(const char* name) {
  CMNodeScript script(name);
  script.Run(0);
}
