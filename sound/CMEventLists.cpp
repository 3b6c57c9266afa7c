// The event voice lists: the tokenizer, the two passes over the language
// list, the hold counts of the second list and the curve and mark scans.
#include "sound/CMEventLists.h"

#include <cstring>

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n'; }

// Character i of a token, 0 past its end: a short line id compares and
// names its speaker with zeros, the same in both passes.
char At(const char* token, size_t length, size_t i) { return i < length ? token[i] : '\0'; }

bool IsLineId(const char* token) { return std::strncmp(token, "EVM", 3) == 0; }

// Characters 5, 6, 8 and 9 of a line id: the bank's two number pairs.
struct BankKey {
  char c[4];
  bool operator==(const BankKey&) const = default;
};
BankKey KeyOf(const char* token) {
  const size_t n = std::strlen(token);
  return {{At(token, n, 4), At(token, n, 5), At(token, n, 7), At(token, n, 8)}};
}

int32_t SpeakerOf(const char* token) {
  const size_t n = std::strlen(token);
  const char code[4] = {At(token, n, 10), At(token, n, 11), At(token, n, 12), '\0'};
  return SpeakerCodeToId(code);
}

// An optional sign and digits; the first other character ends the number.
// The value is kept modulo 2^16, as the value array holds it.
int16_t DecimalOf(const char* token) {
  const char* s = token;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  uint32_t v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) v = v * 10u + static_cast<uint32_t>(*s - '0');
  if (negative) v = 0u - v;
  return static_cast<int16_t>(static_cast<uint16_t>(v));
}

}  // namespace

int32_t ReadEventListToken(const char* text, int32_t* position, int32_t size, char* token) {
  token[0] = '\0';
  if (size < 0) {
    const size_t n = std::strlen(text);
    size = n > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(n);
  }
  int32_t p = *position < 0 ? 0 : *position;
  for (;; ++p) {
    if (p >= size) {
      *position = p;
      return kEventTextEnd;
    }
    const char c = text[p];
    if (c == ' ' || c == '\t' || c == ',') continue;
    if (c == '\r') {
      // Taken as the first half of CR LF: a lone CR swallows what follows.
      *position = p >= size - 1 ? size : p + 2;
      return kEventLineEnd;
    }
    if (c == '\n') {
      *position = p + 1;
      return kEventLineEnd;
    }
    break;
  }
  int32_t n = 0;
  auto put = [&](char c) {
    if (n < kEventTokenSize - 1) token[n++] = c;
  };
  if (text[p] == '"') {
    // Quotes are kept; an unclosed quote runs to the text's end.
    put(text[p++]);
    while (p < size) {
      char c = text[p++];
      if (c == '"') {
        put(c);
        break;
      }
      if (c == '\\' && p < size && (text[p] == 'r' || text[p] == 'n')) c = text[p++] == 'r' ? '\r' : '\n';
      put(c);
    }
  } else {
    for (; p < size && !IsSeparator(text[p]); ++p) put(text[p]);
  }
  token[n] = '\0';
  *position = p;
  return kEventToken;
}

int32_t SpeakerCodeToId(const char* code) {
  static const struct {
    char code[4];
    int32_t id;
  } kSpeakers[] = {{"sin", 23}, {"sui", 24}, {"yui", 25}, {"sou", 26}, {"gnm", 27}, {"eig", 28},
                   {"enr", 29}, {"gnr", 30}, {"den", 31}, {"rii", 32}, {"hou", 33}, {"sei", 34},
                   {"rei", 35}, {"uzo", 36}, {"mzo", 37}, {"syu", 38}, {"kai", 39}, {"jok", 40},
                   {"gin", 41}, {"gik", 42}, {"ruy", 43}, {"sen", 108}};
  for (const auto& s : kSpeakers)
    if (std::strncmp(code, s.code, 3) == 0) return s.id;
  return kUnknownSpeaker;
}

void CMEventLists::Clear() {
  values_.clear();
  bankFirst_.clear();
  lines_.clear();
}

void CMEventLists::Parse(const char* text, int32_t size) {
  Clear();
  if (!text || size == 0) return;
  char token[kEventTokenSize];
  // First pass: the sizes of the three arrays.
  size_t lines = 0, banks = 0, values = 0;
  BankKey previous{};
  int32_t at = 0, r;
  while ((r = ReadEventListToken(text, &at, size, token)) != kEventTextEnd) {
    if (r != kEventToken) continue;
    if (!IsLineId(token)) {
      ++values;
      continue;
    }
    const BankKey key = KeyOf(token);
    if (lines++ == 0 || !(key == previous)) ++banks;
    previous = key;
  }
  if (lines == 0) return;
  values_.reserve(values);
  bankFirst_.assign(banks, 0);
  lines_.assign(lines, EventLine{});

  // Second pass: the field state says what a value of the current text line is.
  int32_t state = 0, line = -1, bank = -1, marks = 0;
  at = 0;
  while ((r = ReadEventListToken(text, &at, size, token)) != kEventTextEnd) {
    if (r == kEventLineEnd) {
      if (state == 3) marks = 0;
      if (state == 4 && line >= 0) lines_[line].markCount = marks;
      if (state != 0) state = state == 6 ? 0 : state + 1;
      continue;
    }
    if (IsLineId(token)) {
      if (line + 1 >= static_cast<int32_t>(lines_.size())) break;  // the passes count alike
      const BankKey key = KeyOf(token);
      if (line < 0 || !(key == previous)) {
        if (bank + 1 >= static_cast<int32_t>(bankFirst_.size())) break;
        bankFirst_[++bank] = line + 1;
      }
      previous = key;
      EventLine& e = lines_[++line];
      e.expression = e.mouth = e.detail = -1;
      e.speaker = SpeakerOf(token);
      state = 1;
      continue;
    }
    if (line < 0 || values_.size() >= values) continue;
    const int16_t value = DecimalOf(token);
    const int32_t index = static_cast<int32_t>(values_.size());
    values_.push_back(value);
    EventLine& e = lines_[line];
    switch (state) {
      case 1:
        if (e.expression < 0) e.expression = index;
        break;
      case 2:
        if (e.mouth < 0) e.mouth = index;
        break;
      case 3:
        if (e.detail < 0) e.detail = index;
        break;
      case 4:
        if (e.marks < 0) e.marks = index;
        ++marks;
        break;
      case 5:
        e.mouthEnd = value;
        break;
      case 6:
        e.hold = value;
        break;
      default:
        break;
    }
  }
}

void CMEventLists::ParseHolds(const char* text, int32_t size) {
  if (!text || size == 0) return;
  char token[kEventTokenSize];
  int32_t at = 0, r, line = -1;
  const int32_t count = GetLineCount();
  while ((r = ReadEventListToken(text, &at, size, token)) != kEventTextEnd) {
    if (r != kEventToken) continue;
    if (IsLineId(token)) {
      if (line < count) ++line;
    } else if (line >= 0 && line < count) {
      lines_[line].hold = DecimalOf(token);
    }
  }
}

int32_t CMEventLists::GetBankLineCount(int32_t bank) const {
  if (bank < 0 || bank >= GetBankCount()) return 0;
  const int32_t end = bank + 1 < GetBankCount() ? bankFirst_[bank + 1] : GetLineCount();
  return end - bankFirst_[bank];
}

const EventLine* CMEventLists::Find(int32_t bank, int32_t line) const {
  if (line < 0 || line >= GetBankLineCount(bank)) return nullptr;
  return &lines_[bankFirst_[bank] + line];
}

const EventLine* CMEventLists::GetLine(int32_t record) const {
  return record >= 0 && record < GetLineCount() ? &lines_[record] : nullptr;
}

int32_t CMEventLists::ScanCurve(int32_t start, int32_t counter, bool* ended) const {
  *ended = false;
  int32_t last = 0;
  if (start < 0) return 0;
  const size_t count = values_.size();
  for (int32_t k = 0; k < kMaxPairs; ++k) {
    const size_t i = static_cast<size_t>(start) + 2u * static_cast<size_t>(k);
    // A curve the text left unterminated ends with the values.
    if (i + 1 >= count || values_[i + 1] == 0) {
      *ended = true;
      return last;
    }
    if (values_[i] > counter) return last;
    last = values_[i + 1];
  }
  return last;
}

bool CMEventLists::IsMarked(const EventLine& line, int32_t counter) const {
  if (line.marks < 0) return false;
  const size_t count = values_.size();
  for (int32_t k = 0; k < line.markCount; ++k) {
    const size_t i = static_cast<size_t>(line.marks) + static_cast<size_t>(k);
    if (i >= count) break;
    const int64_t mark = values_[i];
    if (mark == counter || mark == static_cast<int64_t>(counter) + 1) return true;
  }
  return false;
}
