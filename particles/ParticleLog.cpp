#include "particles/ParticleLog.h"

#include <cstdarg>
#include <cstdio>

namespace {
ParticleLogSink g_sink = nullptr;
}  // namespace

void SetParticleLogSink(ParticleLogSink sink) { g_sink = sink; }

void ParticleLog(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (g_sink)
    g_sink(text);
  else
    std::fprintf(stderr, "vosk: %s\n", text);
}
