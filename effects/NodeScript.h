// The node script ("Node.sc1"): one command gives a kind its attach node in
// the effect script database; the run ends at command 87 or at the end of
// the text.
#pragma once

#include <cstdint>

#include "flow/CMScript.h"

class CMNodeCommand {
 public:
  virtual ~CMNodeCommand() = default;
  // 0 ends the run.
  virtual int32_t Update() = 0;
};

class CMNodeScript : public CMScript {
 public:
  // Lines one run may pass: a script that loops for ever still ends.
  static constexpr int64_t kLineBudget = 1 << 14;  // forty times the longest table

  // Reads "tesselar/<name>"; a missing file gives an empty script.
  explicit CMNodeScript(const char* name);
  // Over a copy of the text.
  CMNodeScript(const char* text, uint32_t size);
  ~CMNodeScript() override;

  uint32_t ExecCommand() override;
  virtual int32_t Run(int32_t entry);
  virtual uint32_t ExecExtended(int32_t opcode) { return (void)opcode, 0; }

  bool HasText() const { return text_buffer_ != nullptr; }
  int32_t GetRunEntry() const { return entry_; }

 private:
  void Start(uint32_t size);
  void Goto(int32_t label) { pc_[thread_] = LabelOffset(label); }

  char* text_buffer_ = nullptr;
  CMNodeCommand* pending_ = nullptr;
  int32_t entry_ = 0;
};

// Constructs, runs from entry 0 and destroys the script of that name.
void RunNodeScriptFile(const char* name);
