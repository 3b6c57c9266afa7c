#include "effects/EffectLog.h"

#include <cstdarg>
#include <cstdio>

namespace {
EffectLogSink g_sink = nullptr;
}  // namespace

void SetEffectLogSink(EffectLogSink sink) { g_sink = sink; }

void EffectLog(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (g_sink)
    g_sink(text);
  else
    std::fprintf(stderr, "effects: %s\n", text);
}
