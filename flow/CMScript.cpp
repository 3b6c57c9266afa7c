// The text-script interpreter: tokeniser, header and labels, statements,
// expressions, variables and blocks. Everything read from the text is bounded:
// out-of-range indices are ignored, and the evaluator always makes progress.
#include "flow/CMScript.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// A comma separates just as a blank does, so "3,5" is read as two tokens.
bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

// Leading decimal digits, saturated at INT32_MAX; false when there are none.
bool ParseDecimal(const char* s, int32_t* out) {
  if (!IsDigit(*s)) return false;
  int64_t v = 0;
  for (; IsDigit(*s); ++s) {
    v = v * 10 + (*s - '0');
    // Clamping after each digit keeps v small enough for the next v * 10 + 9 to fit in 64 bits,
    // however long the number is.
    if (v > INT32_MAX) v = INT32_MAX;
  }
  *out = static_cast<int32_t>(v);
  return true;
}

// ParseDecimal leaves v untouched when it finds no digit, so the 0 set here is the answer for text
// without a number.
int32_t DecimalOrZero(const char* s) {
  int32_t v = 0;
  ParseDecimal(s, &v);
  return v;
}

// 32-bit wrapping arithmetic, as the console's integer unit does it.
int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }
// The arithmetic runs unsigned because signed overflow is undefined in C++: INT32_MAX + 1 comes
// back as INT32_MIN.
int32_t Add(int32_t a, int32_t b) { return Wrap(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t Sub(int32_t a, int32_t b) { return Wrap(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t Mul(int32_t a, int32_t b) { return Wrap(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
// Dividing by zero gives 0, and INT32_MIN / -1, whose true result does not fit, gives INT32_MIN.
int32_t Div(int32_t a, int32_t b) {
  if (b == 0) return 0;
  if (a == INT32_MIN && b == -1) return INT32_MIN;
  return a / b;
}

enum Compare { kNone, kGt, kLt, kGe, kLe, kEq, kNe };
enum Logic { kLogicNone, kAnd, kOr };

// A comparison gives 1 or 0. With kNone the right side passes through, which is how a plain sum
// such as 5+3 leaves EvalExpression as 8.
int32_t Apply(int32_t left, int32_t right, Compare c) {
  switch (c) {
    case kGt: return left > right;
    case kLt: return left < right;
    case kGe: return left >= right;
    case kLe: return left <= right;
    case kEq: return left == right;
    case kNe: return left != right;
    default: return right;
  }
}

// Only values above 0 count as true for the two operators, so -1&&1 gives 0. With kLogicNone the
// value replaces acc, so the first operand of a chain ignores acc's starting value.
int32_t Combine(int32_t acc, int32_t value, Logic op) {
  switch (op) {
    case kAnd: return acc > 0 && value > 0;
    case kOr: return acc > 0 || value > 0;
    default: return value;
  }
}

// Casting a float that int32_t cannot hold is undefined, so both ends saturate. The negated
// comparison also lets NaN into the first branch, where f != f turns it into 0.
int32_t FloatToInt(float f) {
  if (!(f > -2147483648.0f)) return f != f ? 0 : INT32_MIN;
  if (f >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(f);
}

}  // namespace

CMScript::CMScript() {
  // Reset zeroes the block depths but not the blocks themselves, so they get their first values
  // here.
  for (auto& thread : blocks_) {
    for (auto& b : thread) b = {0, -1};
  }
  Reset();
}

CMScript::~CMScript() { ReleaseLabels(); }

// Pointer and count are cleared together: a repeated call deletes null, which does nothing, and
// LabelOffset then finds no label defined.
void CMScript::ReleaseLabels() {
  delete[] labels_;
  labels_ = nullptr;
  labelCount_ = 0;
}

void CMScript::Reset() {
  opcode_ = -1;
  text_ = nullptr;
  ReleaseLabels();
  length_ = -1;
  thread_ = 0;
  for (int i = 0; i < kThreads; ++i) pc_[i] = blockDepth_[i] = threadState_[i] = statementStart_[i] = 0;
  for (auto& e : entries_) e = 0;
  ClearVariables();
}

void CMScript::ClearVariables() {
  std::memset(b_, 0, sizeof b_);
  std::memset(c_, 0, sizeof c_);
  std::memset(n_, 0, sizeof n_);
  std::memset(s_, 0, sizeof s_);
  for (auto& f : f_) f = 0.0f;
  std::memset(l_, 0, sizeof l_);
}

// Skips separators, then returns either one token or one line end; *pc moves past what was
// consumed. Line ends are results of their own because Interpret runs a command only when it meets
// one.
CMScript::TokenResult CMScript::NextToken(const char* text, int32_t* pc, int32_t length, char* out) {
  int32_t p = *pc;
  auto atEnd = [&] { return length >= 0 && p >= length; };
  out[0] = 0;
  if (atEnd()) return kTextEnd;
  for (;;) {
    char c = text[p];
    if (IsSeparator(c)) {
      ++p;
    } else if (c == '\r') {
      // A CR is always read as CR LF; a CR at the end stays within the text.
      *pc = length >= 0 && p + 2 > length ? length : p + 2;
      return kLineEnd;
    } else if (c == '\n') {
      *pc = p + 1;
      return kLineEnd;
    } else {
      break;
    }
    if (atEnd()) {
      *pc = p;
      return kTextEnd;
    }
  }
  int n = 0;
  // Characters past the limit are dropped while p still advances, so the next call starts after
  // the whole long token and not in its middle.
  auto put = [&](char c) {
    if (n < kTokenSize - 1) out[n++] = c;
  };
  // The quotes stay in the token: Interpret tells a string argument from an expression by the
  // first one. Blanks, commas and line breaks inside belong to the string.
  if (text[p] == '"') {
    put(text[p++]);
    while (!atEnd() && text[p] != '"') {
      char c = text[p++];
      // Only \r and \n are turned into one character. A backslash before a quote is kept as it is,
      // and the quote still closes the string.
      if (c == '\\' && !atEnd() && (text[p] == 'r' || text[p] == 'n')) c = text[p++] == 'r' ? '\r' : '\n';
      put(c);
    }
    if (!atEnd()) put(text[p++]);  // the closing quote; an unclosed string ends with the text
  } else {
    while (!atEnd()) {
      char c = text[p];
      if (IsSeparator(c) || c == '\r' || c == '\n') break;
      put(c);
      ++p;
    }
  }
  out[n] = 0;
  *pc = p;
  return kToken;
}

// The header is read by position: the second token must be the size and the fourth the label
// count. Positions of all threads return to 0, but variables, entries and block depths keep their
// values.
void CMScript::Load(const char* text, uint32_t size) {
  ReleaseLabels();
  text_ = text;
  // Stays 0 until both header numbers are read, so each early return below leaves a script that
  // Interpret stops on at once.
  length_ = 0;
  for (int i = 0; i < kThreads; ++i) pc_[i] = 0;
  if (!text) return;
  int32_t limit = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
  char token[kTokenSize];
  int32_t pc = 0;
  // The next real token, across line ends.
  auto next = [&](int32_t bound) {
    TokenResult r;
    while ((r = NextToken(text, &pc, bound, token)) == kLineEnd) {
    }
    return r == kToken;
  };
  int32_t fileSize = 0, labelNum = 0;
  if (!next(limit) || !next(limit) || !ParseDecimal(token, &fileSize)) return;
  int32_t length = fileSize < limit ? fileSize : limit;
  if (!next(length) || !next(length) || !ParseDecimal(token, &labelNum)) return;
  length_ = length;
  labelCount_ = labelNum < kMaxLabels ? labelNum : kMaxLabels;
  if (labelCount_ > 0) {
    labels_ = new int32_t[labelCount_];
    for (int32_t i = 0; i < labelCount_; ++i) labels_[i] = -1;  // undefined
  }
  // The scan goes on right behind the label count, in the middle of a line, so no label is
  // accepted before the next line end.
  bool lineStart = false;
  for (;;) {
    TokenResult r = NextToken(text, &pc, length_, token);
    if (r == kTextEnd) break;
    if (r == kLineEnd) {
      lineStart = true;
      continue;
    }
    int32_t k;
    // pc is already past the token here: "@7" at offset 100 is stored as 102. A jump therefore
    // does not meet the label itself, which would stop the thread. A later definition of the same
    // number overwrites the earlier one.
    if (lineStart && token[0] == '@' && ParseDecimal(token + 1, &k) && k < labelCount_) labels_[k] = pc;
    lineStart = false;
  }
}

int32_t CMScript::LabelOffset(int32_t label) const {
  if (label < 0 || label >= labelCount_ || labels_[label] < 0) return length_ < 0 ? 0 : length_;
  return labels_[label];
}

// Keeps the label's number, not its offset; JumpToEntry looks the offset up in the label table at
// the time of the jump.
void CMScript::SetEntry(int32_t k, int32_t label) {
  if (k >= 0 && k < kEntries) entries_[k] = label;
}

void CMScript::JumpToEntry(int32_t k) {
  if (k < 0 || k >= kEntries) return;
  pc_[thread_] = LabelOffset(entries_[k]);
  threadState_[thread_] = kEntered;
}

void CMScript::Interpret() {
  opcode_ = -1;
  int32_t& pc = pc_[thread_];
  if (!text_) {
    threadState_[thread_] = kStopped;
    return;
  }
  if (lineBudget_ == 0) return;
  bool atStart = true;
  char token[kTokenSize];
  for (;;) {
    if (atStart) statementStart_[thread_] = pc;
    TokenResult r = NextToken(text_, &pc, length_, token);
    if (r == kLineEnd) {
      // A bounded caller stops at a line end once its lines are spent.
      if (lineBudget_ > 0 && --lineBudget_ == 0) return;
      bool stop = false;
      if (opcode_ != -1) {
        // pc already stands on the next line, so a command can save it as a place to return to, or
        // overwrite it to jump.
        stop = ExecCommand() != 0;
        opcode_ = -1;
      }
      atStart = true;
      if (stop) return;
      continue;
    }
    if (r == kTextEnd) {
      threadState_[thread_] = kStopped;
      return;
    }
    if (std::strcmp(token, "FileSize") == 0 || std::strcmp(token, "LabelNum") == 0) continue;
    if (atStart) {
      char c = token[0];
      // Running into a label from above stops the thread; jumps land behind the label's token and
      // so do not come through here.
      if (c == '@') {
        threadState_[thread_] = kStopped;
        return;
      } else if (c == '{' && token[1] == 0) {
        PushBlock(kBlockPlain);
      } else if (c == '}' && token[1] == 0) {
        threadState_[thread_] = kRunning;
        PopBlock(0);
      } else if (c == '%') {
        // The name needs its own copy because the loop below reuses token for "=" and the
        // expression.
        char name[kTokenSize];
        std::strcpy(name, token + 1);
        // "= expr": the middle token is skipped unread.
        bool ok = true;
        for (int i = 0; i < 2 && ok; ++i) {
          while ((r = NextToken(text_, &pc, length_, token)) == kLineEnd) {
          }
          ok = r == kToken;
        }
        if (!ok) {
          threadState_[thread_] = kStopped;
          return;
        }
        int32_t pos = 0;
        SetVariable(name, EvalExpression(token, &pos));
      } else if (IsDigit(c)) {
        // From here to the line end each token is an argument. Other statements leave atStart
        // true, so another may follow them on the same line.
        argCount_ = 0;
        opcode_ = DecimalOrZero(token);
        atStart = false;
      }
      continue;
    }
    if (argCount_ >= kMaxArgs) continue;  // extra arguments are dropped
    if (token[0] == '"') {
      CopyString(argCount_, token);
    } else {
      int32_t pos = 0;
      // Both readings are stored and the command picks one: "1.5" gives the integer 1 and the
      // float 1.5.
      intArgs_[argCount_] = EvalExpression(token, &pos);
      floatArgs_[argCount_] = ParseFloat(token);
    }
    ++argCount_;
  }
}

// Terms gather in sum, a comparison moves sum to left, and a logic operator folds the finished
// comparison into acc. For 2+3>=5&&1, left is 5 and the new sum 5, so acc becomes 1, and 1&&1
// gives 1.
int32_t CMScript::EvalExpression(const char* t, int32_t* p) {
  int32_t sum = 0, left = -1, acc = -1;
  Compare cmp = kNone;
  Logic logic = kLogicNone;
  for (;;) {
    char c = t[*p];
    char d = c ? t[*p + 1] : 0;
    if (c == 0) break;
    if (c == ')') {
      ++*p;
      break;
    }
    if (c == '(') {
      ++*p;
      sum = Add(sum, EvalExpression(t, p));
    } else if (c == '-') {
      ++*p;
      sum = Sub(sum, EvalTerm(t, p));
    } else if (c == '+') {
      ++*p;
      sum = Add(sum, EvalTerm(t, p));
    } else if ((c == '>' || c == '<' || c == '!' || c == '=') && d == '=') {
      left = sum, sum = 0, *p += 2;
      cmp = c == '>' ? kGe : c == '<' ? kLe : c == '!' ? kNe : kEq;
    } else if (c == '>' || c == '<') {
      left = sum, sum = 0, *p += 1;
      cmp = c == '>' ? kGt : kLt;
    } else if ((c == '&' && d == '&') || (c == '|' && d == '|')) {
      // && and || have equal rank and fold from left to right: 1||0&&0 is (1||0)&&0, which is 0.
      acc = Combine(acc, Apply(left, sum, cmp), logic);
      sum = 0, cmp = kNone, *p += 2;
      logic = c == '&' ? kAnd : kOr;
    } else {
      // EvalTerm returns its empty product 1 when it stops at once, so the position, not the
      // value, shows whether a term was read.
      int32_t before = *p;
      int32_t term = EvalTerm(t, p);
      if (*p == before)
        ++*p;  // a character nothing reads (a lone '=', '!', '|') counts as 0
      else
        sum = Add(sum, term);
    }
  }
  return Combine(acc, Apply(left, sum, cmp), logic);
}

// Works from left to right with whole numbers: 6/4*2 is 1*2, so 2. The operator that ends the term
// is left unread for EvalExpression.
int32_t CMScript::EvalTerm(const char* t, int32_t* p) {
  int32_t product = 1;
  for (;;) {
    char c = t[*p];
    if (c == 0 || c == '+' || c == '-' || c == ')' || c == '!' || c == '<' || c == '>' || c == '=' || c == '|' ||
        (c == '&' && t[*p + 1] == '&'))
      break;
    if (c == '/') {
      ++*p;
      product = Div(product, EvalFactor(t, p));
    } else if (c == '*') {
      ++*p;
      product = Mul(product, EvalFactor(t, p));
    } else {
      int32_t before = *p;
      product = Mul(product, EvalFactor(t, p));
      if (*p == before) ++*p;  // a letter or other stray character: the factor 0
    }
  }
  return product;
}

int32_t CMScript::EvalFactor(const char* t, int32_t* p) {
  char c = t[*p];
  if (c == '(') {
    ++*p;
    return EvalExpression(t, p);
  }
  if (c == '%') {
    ++*p;
    char letter = t[*p];
    if (letter == 0) return 0;
    ++*p;
    int64_t index = 0;
    for (; IsDigit(t[*p]); ++*p) {
      if (index < INT32_MAX) index = index * 10 + (t[*p] - '0');
    }
    return GetVariable(letter, index > INT32_MAX ? INT32_MAX : static_cast<int32_t>(index));
  }
  int32_t q = *p;
  // One leading &, $ or @ is skipped, so "@12" reads as 12. That is why EvalTerm stops at "&&" but
  // not at a single '&'.
  if (c == '&' || c == '$' || c == '@') ++q;
  uint32_t value = 0;
  int32_t decimals = -1;  // digits after the point; -1 without a point
  bool any = false;
  // The point only starts the digit count: "2.75" collects 275 with two decimals, and 275 / 100
  // gives 2.
  for (; IsDigit(t[q]) || t[q] == '.'; ++q) {
    any = true;
    if (t[q] == '.') {
      if (decimals < 0) decimals = 0;
      continue;
    }
    value = value * 10 + static_cast<uint32_t>(t[q] - '0');
    if (decimals >= 0) ++decimals;
  }
  if (!any && q == *p) return 0;  // nothing consumed: the caller decides
  *p = q;
  if (decimals > 0) {
    // Ten to the tenth no longer fits the 32-bit scale, so ten or more decimals give 0.
    if (decimals >= 10) return 0;
    uint32_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    value /= scale;
  }
  return Wrap(value);
}

int32_t CMScript::GetVariable(char letter, int32_t index) const {
  if (index < 0) return 0;
  switch (letter) {
    case 'b': return index < 256 ? b_[index] : 0;
    case 'c': return index < 512 ? c_[index] : 0;
    case 'n': return index < 60 ? n_[index] : 0;
    case 's': return index < 16 ? s_[index] : 0;
    case 'f': return index < 32 ? FloatToInt(f_[index]) : 0;
    case 'l': return index < 16 ? l_[index] : 0;
    default: return 0;
  }
}

// Takes the name without its '%'. DecimalOrZero cannot give a negative index, so checking the
// upper bound is enough.
void CMScript::SetVariable(const char* name, int32_t value) {
  char letter = name[0];
  if (letter == 0) return;
  int32_t index = DecimalOrZero(name + 1);
  switch (letter) {
    case 'b':
      if (index < 256) b_[index] = value != 0;
      break;
    case 'c':
      // Only the low byte is kept, with its sign: 200 reads back as -56.
      if (index < 512) c_[index] = static_cast<int8_t>(value & 0xFF);
      break;
    case 'n':
      if (index < 60) n_[index] = static_cast<int16_t>(value & 0xFFFF);
      break;
    case 's':
      if (index < 16) s_[index] = static_cast<int16_t>(value & 0xFFFF);
      break;
    case 'f':
      if (index < 32) f_[index] = static_cast<float>(value);
      break;
    case 'l':
      if (index < 16) l_[index] = value;
      break;
    default: break;
  }
}

float CMScript::ParseFloat(const char* token) {
  char digits[kTokenSize];
  int n = 0;
  for (const char* s = token; *s && n < kTokenSize - 1; ++s) {
    if (IsDigit(*s) || *s == '.' || *s == '-') digits[n++] = *s;
  }
  digits[n] = 0;
  return static_cast<float>(std::strtod(digits, nullptr));
}

void CMScript::CopyString(int32_t slot, const char* token) {
  if (slot < 0 || slot >= kMaxArgs) return;
  char* out = stringArgs_[slot];
  const char* s = token[0] == '"' ? token + 1 : token;
  int n = 0;
  while (*s && *s != '"' && n < kTokenSize - 1) out[n++] = *s++;
  out[n] = 0;
}

void CMScript::PushBlockAt(int32_t kind, int32_t savedPc) {
  int32_t& depth = blockDepth_[thread_];
  if (depth >= kMaxBlocks) return;  // bounded: a runaway script cannot overrun the stack
  blocks_[thread_][depth++] = {kind, savedPc};
}

// Kind 0 means whatever block is on top. A plain block is just dropped; the other kinds also send
// the thread back to savedPc. A call first discards the blocks opened inside it.
void CMScript::PopBlock(int32_t kind) {
  int32_t& depth = blockDepth_[thread_];
  if (depth <= 0) return;  // an extra '}' is ignored
  if (kind == 0) kind = blocks_[thread_][depth - 1].kind;
  if (kind == kBlockPlain) {
    --depth;
    return;
  }
  if (kind == kBlockCall) UnwindToLoop();
  if (depth <= 0) return;
  pc_[thread_] = blocks_[thread_][--depth].savedPc;
}

// Stops at the innermost kBlockCall, which stays on the stack; loop and plain blocks above it are
// dropped. Without a call block the stack ends up empty.
void CMScript::UnwindToLoop() {
  int32_t& depth = blockDepth_[thread_];
  while (depth > 0 && blocks_[thread_][depth - 1].kind != kBlockCall) --depth;
}

// Counts raw characters, not tokens. With braceAhead the opening brace is still to come; without
// it pc is already inside, so the count starts at 1. "{ { } }" counts 1, 2, 1, 0 and ends behind
// the last brace.
void CMScript::SkipBlock(int32_t braceAhead) {
  if (!text_) return;
  int32_t& pc = pc_[thread_];
  int32_t count = braceAhead ? 0 : 1;
  bool inside = !braceAhead;
  while (pc < length_) {
    char c = text_[pc++];
    if (c == '{') {
      ++count;
      inside = true;
    } else if (c == '}') {
      --count;
    }
    if (inside && count <= 0) return;
  }
}

// Moves behind the next '{' without pushing a block; a caller that needs one must push it itself.
void CMScript::EnterBlock() {
  if (!text_) return;
  int32_t& pc = pc_[thread_];
  while (pc < length_) {
    if (text_[pc++] == '{') return;
  }
}
