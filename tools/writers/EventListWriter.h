// The event voice lists' writer: a per-language list (six text lines per
// voice line) and the hold list "sdata/evelist2.txt", from voice line records
// or from the manifest of vosktool evelist build (docs/sound-banks.md).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace writers {

struct EventListLine {
  std::string id;  // "EVM_aa_bb_ccc": the bank's two number pairs and the speaker code
  // (step, value) pairs; a curve not ending in a 0 value gets the terminator
  // (its last step, 0). Empty: no curve.
  std::vector<int32_t> expression, mouth, detail;
  std::vector<int32_t> marks;  // lip-sync steps where the message turns a page
  int32_t mouthEnd = -1;       // -1: none
  int32_t hold = 0;
};

// The language list, CR LF line ends; false with a message for a line id not
// of the form above, an odd curve, a 0 value inside a curve or a number
// outside 16 bits.
bool WriteEventList(const std::vector<EventListLine>& lines, std::string* out, std::string* error);
// "sdata/evelist2.txt": each line's id and hold count, one text line each.
std::string WriteEventHolds(const std::vector<EventListLine>& lines);

// Manifest lines: "line ID" starts a voice line; "expression", "mouth",
// "detail" and "marks" take numbers, "end" and "hold" one; "#" starts a
// comment. A problem names its line.
bool ReadEventListManifest(const std::string& text, std::vector<EventListLine>* lines, std::string* error);

}  // namespace writers
