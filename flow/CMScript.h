// The text-script interpreter shared by the game-flow sequence and the event
// script: tokens, the label table, typed variables, integer expressions,
// blocks and entries. What a command number does is the derived class's job.
#pragma once

#include <cstdint>

class CMScript {
 public:
  static constexpr int kMaxArgs = 20;
  static constexpr int kTokenSize = 256;  // 255 characters and the terminator
  static constexpr int kThreads = 4;
  static constexpr int kMaxBlocks = 32;
  static constexpr int kEntries = 32;
  // LabelNum beyond this is cut back: no script needs more slots.
  static constexpr int32_t kMaxLabels = 65536;

  enum BlockKind : int32_t { kBlockPlain = 1, kBlockCall = 2, kBlockLoop = 3 };
  enum ThreadState : int32_t { kRunning = 0, kStopped = 1, kEntered = 2, kIfFalse = 3 };
  enum TokenResult : int32_t { kToken = 0, kLineEnd = 1, kTextEnd = 2 };

  struct Block {
    int32_t kind;
    int32_t savedPc;
  };

  CMScript();
  virtual ~CMScript();
  CMScript(const CMScript&) = delete;
  CMScript& operator=(const CMScript&) = delete;

  // Runs the collected command; non-zero ends the current Interpret.
  virtual uint32_t ExecCommand() = 0;

  void Reset();
  void ClearVariables();
  // Keeps the text (owned by the caller, at least `size` bytes) and builds the
  // label table. At most min(FileSize, size) bytes are ever read; a header
  // that cannot be read gives an empty script.
  void Load(const char* text, uint32_t size);
  // Interprets the current thread until a command stops it, a label line is
  // passed or the text ends.
  void Interpret();

  void SetEntry(int32_t k, int32_t label);
  void JumpToEntry(int32_t k);
  // Offset just after label k's token; the end of the text when undefined.
  int32_t LabelOffset(int32_t label) const;

  void PushBlock(int32_t kind) { PushBlockAt(kind, pc_[thread_]); }
  void PushBlockAt(int32_t kind, int32_t savedPc);
  void PopBlock(int32_t kind);
  void UnwindToLoop();
  void SkipBlock(int32_t braceAhead);
  void EnterBlock();
  int32_t GetStatementPc() const { return statementStart_[thread_]; }

  // One token of text[pc..length) into out (kTokenSize bytes); length -1 = no
  // limit (callers that own a buffer always pass one).
  static TokenResult NextToken(const char* text, int32_t* pc, int32_t length, char* out);
  int32_t EvalExpression(const char* token, int32_t* position);
  void SetVariable(const char* name, int32_t value);
  int32_t GetVariable(char letter, int32_t index) const;
  static float ParseFloat(const char* token);
  void CopyString(int32_t slot, const char* token);

  // Read by the command sets.
  int32_t GetOpcode() const { return opcode_; }
  int32_t GetArgCount() const { return argCount_; }
  int32_t GetIntArg(int i) const { return i >= 0 && i < kMaxArgs ? intArgs_[i] : 0; }
  float GetFloatArg(int i) const { return i >= 0 && i < kMaxArgs ? floatArgs_[i] : 0.0f; }
  const char* GetStringArg(int i) const { return i >= 0 && i < kMaxArgs ? stringArgs_[i] : ""; }
  int32_t GetPc(int thread = 0) const { return pc_[thread & 3]; }
  void SetPc(int thread, int32_t pc) { pc_[thread & 3] = pc; }
  int32_t GetThreadState(int thread = 0) const { return threadState_[thread & 3]; }
  void SetThreadState(int thread, int32_t state) { threadState_[thread & 3] = state; }
  int32_t GetBlockDepth(int thread = 0) const { return blockDepth_[thread & 3]; }
  void ResetBlocks(int thread) { blockDepth_[thread & 3] = 0; }
  int32_t GetEntry(int32_t k) const { return k >= 0 && k < kEntries ? entries_[k] : 0; }
  int32_t GetLength() const { return length_; }
  int32_t GetLabelCount() const { return labelCount_; }
  int32_t GetCurrentThread() const { return thread_; }
  bool AtEnd() const { return !text_ || pc_[thread_] >= length_; }

 protected:
  int32_t argCount_ = 0;
  int32_t intArgs_[kMaxArgs] = {};
  float floatArgs_[kMaxArgs] = {};
  char stringArgs_[kMaxArgs][kTokenSize] = {};
  const char* text_ = nullptr;
  int32_t* labels_ = nullptr;
  int32_t labelCount_ = 0;
  int32_t pc_[kThreads] = {};
  int32_t length_ = -1;
  int32_t opcode_ = -1;
  int8_t b_[256] = {};
  int8_t c_[512] = {};
  int16_t n_[60] = {};
  int16_t s_[16] = {};
  float f_[32] = {};
  int32_t l_[16] = {};
  int32_t blockDepth_[kThreads] = {};
  Block blocks_[kThreads][kMaxBlocks];
  int32_t threadState_[kThreads] = {};
  int32_t entries_[kEntries] = {};
  int32_t statementStart_[kThreads] = {};
  int32_t thread_ = 0;
  // Lines Interpret may still pass before it returns; negative: no bound (a
  // caller that sets one refills it and checks it for 0).
  int64_t lineBudget_ = -1;

 private:
  int32_t EvalTerm(const char* t, int32_t* p);
  int32_t EvalFactor(const char* t, int32_t* p);
  void ReleaseLabels();
};
