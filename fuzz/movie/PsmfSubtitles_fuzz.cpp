// The subtitle file from the disc: parsing stays within the text, and what
// parses keeps its bounds (times rising, kinds and table sizes in range).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "movie/CMPsmfSubtitles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CMPsmfSubtitleTables t;
  std::string error;
  if (!ParsePsmfSubtitles(reinterpret_cast<const char*>(data), size, &t, &error)) return 0;
  for (const auto& record : t.table)
    for (const auto& table : record) {
      if (table.size() > kPsmfMaxSubtitles) std::abort();
      for (size_t i = 0; i < table.size(); ++i)
        if (table[i].time < 0 || table[i].kind < 0 || table[i].kind > 255 || (i && table[i].time < table[i - 1].time))
          std::abort();
    }
  return 0;
}
