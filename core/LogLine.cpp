/*
 * Formats into a fixed buffer first, so the sink and stderr get the same text.
 */
#include "core/LogLine.h"

#include <cstdio>

void WriteLogLine(const LogLineSink& sink, const char* prefix, const char* format, va_list args) {
  char text[256];
  std::vsnprintf(text, sizeof text, format, args);
  if (sink)
    sink(text);
  else
    std::fprintf(stderr, "%s: %s\n", prefix, text);
}
