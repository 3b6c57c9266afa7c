/*
 * Reads the subtitle text in one pass, line by line. Each line is cut at '#' and split into words;
 * a "record" line picks a table, and number pairs are appended to the table picked last. Entries
 * gather in a local set of tables, moved to the caller only once the last line has passed.
 */
#include "movie/CMPsmfSubtitles.h"

#include <cerrno>
#include <cstdlib>

namespace {

// A whole decimal number (optional minus) within [lo, hi].
bool Number(const std::string& word, long lo, long hi, int32_t* out) {
  // Eleven characters fit -2147483648, the longest int32_t; a zero-padded 000000000012 is
  // therefore refused.
  if (word.empty() || word.size() > 11) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(word.c_str(), &end, 10);
  // A word must be used up whole: "12x" leaves end at the x and fails.
  if (errno || !end || *end || v < lo || v > hi) return false;
  *out = int32_t(v);
  return true;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

}  // namespace

bool ParsePsmfSubtitles(const char* text, size_t size, CMPsmfSubtitleTables* out, std::string* error) {
  CMPsmfSubtitleTables t;
  std::vector<CMPsmfSubtitle>* current = nullptr;
  // Kept apart from the tables so that a record line without entries still counts as given.
  bool seen[kPsmfRecords][kPsmfTextLanguages] = {};
  size_t at = 0;
  int lineNo = 0;
  auto fail = [&](const char* why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    *out = CMPsmfSubtitleTables{};
    return false;
  };
  while (at < size) {
    size_t end = at;
    while (end < size && text[end] != '\n') ++end;
    std::string line(text + at, end - at);
    // Without a final newline this becomes size + 1, which still ends the loop.
    at = end + 1;
    ++lineNo;
    if (line.find('\0') != std::string::npos) return fail("a zero byte");
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    const std::vector<std::string> w = Words(line);
    if (w.empty()) continue;
    if (w[0] == "record") {
      int32_t record = 0, language = 0;
      if (w.size() != 4 || w[2] != "language" || !Number(w[1], 0, kPsmfRecords - 1, &record) ||
          !Number(w[3], 0, kPsmfTextLanguages - 1, &language))
        return fail("want \"record R language L\" (R 0..15, L 0..4)");
      if (seen[record][language]) return fail("the table is given twice");
      seen[record][language] = true;
      // Stays valid while entries are added, since the vectors themselves sit in a fixed array.
      current = &t.table[record][language];
      continue;
    }
    CMPsmfSubtitle s;
    if (w.size() != 2 || !Number(w[0], 0, INT32_MAX, &s.time) || !Number(w[1], 0, 255, &s.kind))
      return fail("want \"TIME KIND\" (TIME 0.., KIND 0..255)");
    if (!current) return fail("an entry before any \"record\" line");
    // Equal times pass: after 120, another 120 is taken and 119 fails.
    if (!current->empty() && s.time < current->back().time) return fail("times go back");
    if (current->size() >= kPsmfMaxSubtitles) return fail("more than 1024 entries in a table");
    current->push_back(s);
  }
  *out = std::move(t);
  return true;
}
