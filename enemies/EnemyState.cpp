#include "enemies/EnemyState.h"

#include <cstdarg>

#include "core/LogLine.h"
#include "core/Trace.h"
#include "iface/DefeatFlags.h"

namespace enemies {

namespace {
EnemyState g_state;
EnemyLogSink g_sink;
}  // namespace

EnemyState& GetEnemyState() { return g_state; }
void ResetEnemyState() { g_state = EnemyState{}; }

void ClearDefeatFlags() {
  for (uint32_t& w : g_state.defeat) w = 0;
}

int32_t TestAndSetDefeatFlag(int32_t n) {
  if (n < 0 || n >= kDefeatFlags) return 0;
  const int32_t old = TestDefeatFlag(n) ? 1 : 0;
  SetDefeatFlag(n, true);
  return old;
}

void SetEnemyLogSink(EnemyLogSink sink) { g_sink = std::move(sink); }

void EnemyLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteLogLine(g_sink, "enemies", format, args);
  va_end(args);
}

}  // namespace enemies

bool TestDefeatFlag(int32_t flag) {
  if (flag < 0 || flag >= enemies::kDefeatFlags) return false;
  return (enemies::g_state.defeat[flag >> 5] >> (flag & 31) & 1) != 0;
}

void SetDefeatFlag(int32_t flag, bool on) {
  if (flag < 0 || flag >= enemies::kDefeatFlags) return;
  uint32_t& w = enemies::g_state.defeat[flag >> 5];
  const uint32_t bit = 1u << (flag & 31);
  // Bit 0 is set by every pickup without a flag of its own (an enemy's
  // drop) and read by nothing: 0 names no placement, so it is no defeat.
  if (on && flag != 0 && !(w & bit) && TraceOn(TraceTopic::kSpawns))
    TraceLine(TraceTopic::kSpawns, "defeat=%d", int(flag));
  w = on ? (w | bit) : (w & ~bit);
}
