// The event voice lists: the face data of every event voice line (speaker,
// expression, mouth and detail curves, page marks, mouth end and hold), parsed
// from the per-language list and "sdata/evelist2.txt", and the lookups the
// sound manager answers with while a line plays.
//
// Both files are disc data: the tokenizer stops at its 256-byte buffer and at
// the text's end, a short line id reads 0 past its end, and every curve or
// mark scan stops at the end of the values, so a damaged list gives wrong
// faces, never a read outside the arrays.
#pragma once

#include <cstdint>
#include <vector>

// One voice line; the values are the initial ones of a new record.
struct EventLine {
  int32_t expression = -1;  // curve starts: indices into the values, -1 none
  int32_t mouth = -1;
  int32_t detail = -1;
  int32_t marks = -1;  // page-mark list start, -1 none
  int32_t markCount = 0;
  int32_t hold = 0;       // lip-sync steps the last mouth value is held
  int32_t mouthEnd = -1;  // lip-sync step the mouth stops after, -1 none
  int32_t speaker = 256;  // 256: unknown speaker
};
static_assert(sizeof(EventLine) == 32);

inline constexpr int32_t kEventTokenSize = 256;
inline constexpr int32_t kUnknownSpeaker = 256;

enum EventListToken : int32_t { kEventToken = 0, kEventLineEnd = 1, kEventTextEnd = 2 };

// The next token of text[*position, size) into token (kEventTokenSize bytes,
// always terminated; a longer token is cut and the rest skipped). size -1:
// the text ends at its first zero byte.
int32_t ReadEventListToken(const char* text, int32_t* position, int32_t size, char* token);
// The speaker id of a three-letter code (the first three characters).
int32_t SpeakerCodeToId(const char* code);

class CMEventLists {
 public:
  static constexpr int32_t kMaxPairs = 800;  // a curve scan looks at no more pairs

  // Replaces the lists with the language list's; an empty text gives none.
  // Both texts are bounded by size (-1: by their terminator).
  void Parse(const char* text, int32_t size);
  // Sets hold counts from "sdata/evelist2.txt"'s text.
  void ParseHolds(const char* text, int32_t size);
  void Clear();

  bool IsEmpty() const { return lines_.empty(); }
  int32_t GetBankCount() const { return static_cast<int32_t>(bankFirst_.size()); }
  int32_t GetLineCount() const { return static_cast<int32_t>(lines_.size()); }
  int32_t GetValueCount() const { return static_cast<int32_t>(values_.size()); }
  // Lines of a bank; 0 outside the lists.
  int32_t GetBankLineCount(int32_t bank) const;
  // Line `line` of bank `bank`, null outside the bank or the lists.
  const EventLine* Find(int32_t bank, int32_t line) const;
  const EventLine* GetLine(int32_t record) const;
  const int16_t* GetValues() const { return values_.data(); }

  // The curve from `start` at lip-sync step `counter`: the value of the last
  // pair at or before it. *ended is set when the scan reached the curve's end
  // (its 0 terminator, or the end of the values): the caller stops its counter.
  int32_t ScanCurve(int32_t start, int32_t counter, bool* ended) const;
  // A page mark of the line at counter or counter + 1.
  bool IsMarked(const EventLine& line, int32_t counter) const;

 private:
  std::vector<int16_t> values_;
  std::vector<int32_t> bankFirst_;
  std::vector<EventLine> lines_;
};
