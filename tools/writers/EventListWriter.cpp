// The event voice lists' writer and its manifest.
#include "tools/writers/EventListWriter.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace writers {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length test comes first and keeps the indexing in range. The three characters of the speaker
// code may be anything.
bool IsLineId(const std::string& id) {
  return id.size() == 13 && id.compare(0, 4, "EVM_") == 0 && IsDigit(id[4]) && IsDigit(id[5]) && id[6] == '_' &&
         IsDigit(id[7]) && IsDigit(id[8]) && id[9] == '_';
}

bool Fits(int32_t v) { return v >= -32768 && v <= 32767; }

// Checks all the pairs before adding any text, so a refused curve leaves text unchanged. An empty
// curve is valid and adds nothing.
bool PutCurve(const char* what, const std::vector<int32_t>& pairs, std::string* text, std::string* error) {
  if (pairs.size() % 2) return *error = std::string(what) + ": pairs of step and value", false;
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (!Fits(pairs[i]))
      return *error = std::string(what) + ": " + std::to_string(pairs[i]) + " is past 16 bits", false;
    // Odd positions hold the values, so a step of 0 is fine and only a value of 0 before the last
    // pair is refused.
    if (i % 2 && pairs[i] == 0 && i + 1 != pairs.size())
      return *error = std::string(what) + ": a 0 value ends the curve, only last", false;
  }
  for (size_t i = 0; i < pairs.size(); ++i)
    *text += (text->empty() || text->back() == '\n' ? "" : " ") + std::to_string(pairs[i]);
  // Closes an open curve by repeating its last step with value 0: the pairs 0 100 8 50 become "0
  // 100 8 50 8 0".
  if (!pairs.empty() && pairs.back() != 0) *text += " " + std::to_string(pairs[pairs.size() - 2]) + " 0";
  return true;
}

}  // namespace

// Each entry takes six lines: the id with its expression curve, mouth, detail, marks, mouth end
// and hold. An empty curve or mark list still gets its blank line, which keeps the later ones in
// their places. The text reaches out only once every entry has passed.
bool WriteEventList(const std::vector<EventListLine>& lines, std::string* out, std::string* error) {
  std::string text;
  for (const EventListLine& l : lines) {
    const std::string where = l.id + " ";
    if (!IsLineId(l.id)) return *error = "\"" + l.id + "\" is not a line id of the form EVM_01_01_sui", false;
    text += l.id;
    std::string curve;
    if (!PutCurve("expression", l.expression, &curve, error)) return *error = where + *error, false;
    if (!curve.empty()) text += " " + curve;
    text += "\r\n";
    for (const auto* c : {&l.mouth, &l.detail}) {
      curve.clear();
      if (!PutCurve(c == &l.mouth ? "mouth" : "detail", *c, &curve, error)) return *error = where + *error, false;
      text += curve + "\r\n";
    }
    std::string marks;
    for (int32_t m : l.marks) {
      if (!Fits(m)) return *error = where + "marks: " + std::to_string(m) + " is past 16 bits", false;
      marks += (marks.empty() ? "" : " ") + std::to_string(m);
    }
    if (!Fits(l.mouthEnd) || !Fits(l.hold)) return *error = where + "end and hold fit 16 bits", false;
    text += marks + "\r\n" + std::to_string(l.mouthEnd) + "\r\n" + std::to_string(l.hold) + "\r\n";
  }
  *out = std::move(text);
  return true;
}

// Writes ids and holds as given; the checks on them are made in WriteEventList and
// ReadEventListManifest.
std::string WriteEventHolds(const std::vector<EventListLine>& lines) {
  std::string text;
  for (const EventListLine& l : lines) text += l.id + " " + std::to_string(l.hold) + "\r\n";
  return text;
}

// Replaces what lines held. Each row after a "line" row fills the entry it started; repeating a
// key overwrites the earlier numbers, and keys left out keep their defaults. On failure the
// entries read so far remain.
bool ReadEventListManifest(const std::string& text, std::vector<EventListLine>* lines, std::string* error) {
  lines->clear();
  std::istringstream in(text);
  std::string row;
  for (int number = 1; std::getline(in, row); ++number) {
    const std::string at = "line " + std::to_string(number) + ": ";
    if (const size_t hash = row.find('#'); hash != std::string::npos) row.erase(hash);
    std::istringstream words(row);
    std::string key;
    if (!(words >> key)) continue;
    if (key == "line") {
      EventListLine l;
      std::string rest;
      if (!(words >> l.id) || (words >> rest)) return *error = at + "line takes one id", false;
      if (!IsLineId(l.id)) return *error = at + "\"" + l.id + "\" is not a line id of the form EVM_01_01_sui", false;
      lines->push_back(std::move(l));
      continue;
    }
    if (lines->empty()) return *error = at + "\"" + key + "\" before the first line", false;
    EventListLine& l = lines->back();
    std::vector<int32_t> numbers;
    for (std::string w; words >> w;) {
      char* end = nullptr;
      // strtol sets errno on overflow but does not clear it, so an old value would look like an
      // error.
      errno = 0;
      const long v = std::strtol(w.c_str(), &end, 10);
      // The comparison with the cast catches what Fits alone would miss where long has 64 bits:
      // 4294967297 narrows to 1, which fits, but differs from v.
      if (*end || errno || !Fits(static_cast<int32_t>(v)) || v != static_cast<int32_t>(v))
        return *error = at + "\"" + w + "\" is not a 16-bit number", false;
      numbers.push_back(static_cast<int32_t>(v));
    }
    if (key == "expression" || key == "mouth" || key == "detail") {
      std::string curve, problem;
      // Run only for its checks, so that a problem is reported with its manifest line. The text is
      // discarded and the numbers are kept as given; the terminator is added when the list is
      // written.
      if (!PutCurve(key.c_str(), numbers, &curve, &problem)) return *error = at + problem, false;
      (key == "expression" ? l.expression : key == "mouth" ? l.mouth : l.detail) = numbers;
    } else if (key == "marks") {
      l.marks = numbers;
    } else if (key == "end" || key == "hold") {
      if (numbers.size() != 1) return *error = at + key + " takes one number", false;
      (key == "end" ? l.mouthEnd : l.hold) = numbers[0];
    } else {
      return *error = at + "unknown \"" + key + "\"", false;
    }
  }
  return true;
}

}  // namespace writers
