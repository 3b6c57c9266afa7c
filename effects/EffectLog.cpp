/*
 * Formats the effects' printf-style messages and passes them, tagged "effects", to one
 * process-wide sink.
 */
#include "effects/EffectLog.h"

#include <cstdarg>

#include "core/LogLine.h"

namespace {
EffectLogSink g_sink = nullptr;
}  // namespace

void SetEffectLogSink(EffectLogSink sink) { g_sink = sink; }

void EffectLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteLogLine(g_sink, "effects", format, args);
  va_end(args);
}
