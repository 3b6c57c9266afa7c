// The event voice lists: the tokenizer, the two passes over the language
// list, the hold counts of the second list and the curve and mark scans.
#include "sound/CMEventLists.h"

#include <cstring>

namespace {

// Character classes of the tokenizer: 0 a token's, 1 skipped, 2 CR, 3 LF.
struct Classes {
  uint8_t of[256] = {};
  constexpr Classes() {
    of[static_cast<uint8_t>(' ')] = of[static_cast<uint8_t>('\t')] = of[static_cast<uint8_t>(',')] = 1;
    of[static_cast<uint8_t>('\r')] = 2;
    of[static_cast<uint8_t>('\n')] = 3;
  }
};
constexpr Classes kClasses;
uint8_t ClassOf(char c) { return kClasses.of[static_cast<uint8_t>(c)]; }

// A token in place in the text: what the tokenizer would copy, up to its
// buffer (the parser reads its tokens without copying them).
struct Span {
  const char* at;
  int32_t length;  // in the text, quotes included
  // The copied token's length: cut at the buffer, ended by a zero byte.
  size_t Copied() const {
    const size_t n = length < kEventTokenSize - 1 ? static_cast<size_t>(length) : kEventTokenSize - 1;
    const void* zero = std::memchr(at, 0, n);
    return zero ? static_cast<size_t>(static_cast<const char*>(zero) - at) : n;
  }
};

// Character i of a token, 0 past its end: a short line id compares and
// names its speaker with zeros, the same in both passes.
char At(const Span& t, size_t length, size_t i) { return i < length ? t.at[i] : '\0'; }

bool IsLineId(const Span& t) { return t.length >= 3 && t.at[0] == 'E' && t.at[1] == 'V' && t.at[2] == 'M'; }

// Characters 5, 6, 8 and 9 of a line id: the bank's two number pairs.
struct BankKey {
  char c[4];
  bool operator==(const BankKey&) const = default;
};
BankKey KeyOf(const Span& t) {
  const size_t n = t.Copied();
  return {{At(t, n, 4), At(t, n, 5), At(t, n, 7), At(t, n, 8)}};
}

int32_t SpeakerOf(const Span& t) {
  const size_t n = t.Copied();
  const char code[4] = {At(t, n, 10), At(t, n, 11), At(t, n, 12), '\0'};
  return SpeakerCodeToId(code);
}

// An optional sign and digits; the first other character ends the number
// (a quoted token is 0). The value is kept modulo 2^16, as the value array
// holds it.
inline int16_t DecimalOf(const Span& t) {
  const char* s = t.at;
  const char* end = t.at + (t.length < kEventTokenSize - 1 ? t.length : kEventTokenSize - 1);
  bool negative = false;
  if (s < end && (*s == '+' || *s == '-')) negative = *s++ == '-';
  uint32_t v = 0;
  for (; s < end && *s >= '0' && *s <= '9'; ++s) v = v * 10u + static_cast<uint32_t>(*s - '0');
  if (negative) v = 0u - v;
  return static_cast<int16_t>(static_cast<uint16_t>(v));
}

// Size -1: up to the terminator.
int32_t Bounded(const char* text, int32_t size) {
  if (size >= 0 || !text) return size < 0 ? 0 : size;
  const size_t n = std::strlen(text);
  return n > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(n);
}

// The tokenizer over a bounded text, leaving the token in place.
inline int32_t NextToken(const char* text, int32_t* position, int32_t size, Span* token) {
  int32_t p = *position < 0 ? 0 : *position;
  for (;; ++p) {
    if (p >= size) {
      *position = p;
      return kEventTextEnd;
    }
    const uint8_t k = ClassOf(text[p]);
    if (k == 1) continue;
    if (k == 2) {
      // Taken as the first half of CR LF: a lone CR swallows what follows.
      *position = p >= size - 1 ? size : p + 2;
      return kEventLineEnd;
    }
    if (k == 3) {
      *position = p + 1;
      return kEventLineEnd;
    }
    break;
  }
  const int32_t start = p;
  if (text[p] == '"') {
    // Up to the closing quote (an escape never hides one); an unclosed
    // quote runs to the text's end.
    const void* quote = ++p < size ? std::memchr(text + p, '"', static_cast<size_t>(size - p)) : nullptr;
    p = quote ? static_cast<int32_t>(static_cast<const char*>(quote) - text) + 1 : size;
  } else {
    while (p < size && ClassOf(text[p]) == 0) ++p;
  }
  *token = {text + start, p - start};
  *position = p;
  return kEventToken;
}

}  // namespace

int32_t ReadEventListToken(const char* text, int32_t* position, int32_t size, char* token) {
  token[0] = '\0';
  Span span{};
  const int32_t r = NextToken(text, position, Bounded(text, size), &span);
  if (r != kEventToken) return r;
  int32_t n = 0;
  auto put = [&](char c) {
    if (n < kEventTokenSize - 1) token[n++] = c;
  };
  if (span.at[0] == '"') {
    // Quotes kept, backslash-r and backslash-n turned into CR and LF.
    for (int32_t i = 0; i < span.length; ++i) {
      char c = span.at[i];
      if (c == '\\' && i + 1 < span.length && (span.at[i + 1] == 'r' || span.at[i + 1] == 'n'))
        c = span.at[++i] == 'r' ? '\r' : '\n';
      put(c);
    }
  } else {
    n = span.length < kEventTokenSize - 1 ? span.length : kEventTokenSize - 1;
    std::memcpy(token, span.at, static_cast<size_t>(n));
  }
  token[n] = '\0';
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
  size = Bounded(text, size);
  if (!text || size == 0) return;
  Span token{};
  // First pass: the sizes of the three arrays.
  size_t lines = 0, banks = 0, values = 0;
  BankKey previous{};
  int32_t at = 0, r;
  while ((r = NextToken(text, &at, size, &token)) != kEventTextEnd) {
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
  while ((r = NextToken(text, &at, size, &token)) != kEventTextEnd) {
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
  size = Bounded(text, size);
  if (!text || size == 0) return;
  Span token{};
  int32_t at = 0, r, line = -1;
  const int32_t count = GetLineCount();
  while ((r = NextToken(text, &at, size, &token)) != kEventTextEnd) {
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
