// The subtitle tables of the subtitled movie player, read from the disc's
// text file (docs/movies.md): for a movie record and a text language, the
// entries {time in subtitle steps, kind}.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t kPsmfRecords = 16;
inline constexpr int32_t kPsmfTextLanguages = 5;   // British English, French, German, Italian, Spanish
inline constexpr size_t kPsmfMaxSubtitles = 1024;  // entries of one table

struct CMPsmfSubtitle {
  int32_t time = 0;  // steps: two per video frame shown, from the first picture
  int32_t kind = 0;  // 0 next line, 1 voice mode, anything else hides
};

struct CMPsmfSubtitleTables {
  std::vector<CMPsmfSubtitle> table[kPsmfRecords][kPsmfTextLanguages];
};

// Parses the text; false (with the line and why in *error) on anything it
// does not take, leaving *out empty.
bool ParsePsmfSubtitles(const char* text, size_t size, CMPsmfSubtitleTables* out, std::string* error);
