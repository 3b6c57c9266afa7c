// Where the particle system's messages go: stderr, or a sink a tool or a
// test puts in its place.
#pragma once

using ParticleLogSink = void (*)(const char* text);
// Null goes back to stderr.
void SetParticleLogSink(ParticleLogSink sink);
void ParticleLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
