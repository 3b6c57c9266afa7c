// Where the effects' messages go: stderr, or a sink a tool or a test puts in
// its place.
#pragma once

using EffectLogSink = void (*)(const char* text);
// Null goes back to stderr.
void SetEffectLogSink(EffectLogSink sink);
void EffectLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
