/*
 * Formats printf-style messages and passes them, with the current sink, to WriteLogLine; the sink
 * starts as null.
 */
#include "particles/ParticleLog.h"

#include <cstdarg>

#include "core/LogLine.h"

namespace {
ParticleLogSink g_sink = nullptr;
}  // namespace

void SetParticleLogSink(ParticleLogSink sink) { g_sink = sink; }

void ParticleLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteLogLine(g_sink, "vosk", format, args);
  va_end(args);
}
