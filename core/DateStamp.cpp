// The current date stamp and its field getters.
#include "core/DateStamp.h"

#include "platform/Rtc.h"

namespace {

// Packs the local clock time into one 32-bit word and reads its fields back by shift and mask,
// with one table of shifts and widths serving both directions. The getters work on the caller's
// stamp or, given null, on the shared one, which setting and resetting change together with its
// unset flag.
DateStamp g_stamp = 0;
int32_t g_unset = 0;  // -1 unset, 0 set; 0 at start as the game has it

struct Field {
  uint32_t shift, bits;
};
constexpr Field kYear{0, 6}, kMonth{6, 4}, kDay{10, 5}, kHour{15, 5}, kMinute{20, 6}, kSecond{26, 6};

uint32_t Put(uint32_t v, Field f) { return (v & ((1u << f.bits) - 1)) << f.shift; }

uint32_t Get(const DateStamp* stamp, Field f) {
  if (!stamp) {
    if (g_unset) return 0;
    stamp = &g_stamp;
  }
  return (*stamp >> f.shift) & ((1u << f.bits) - 1);
}

}  // namespace

DateStamp PackDateStamp(const DateStampFields& f) {
  // The mask wraps years outside 2000..2063: 2064 gives 64, is stored as 0 and reads back as 2000.
  return Put(f.year - 2000, kYear) | Put(f.month, kMonth) | Put(f.day, kDay) | Put(f.hour, kHour) |
         Put(f.minute, kMinute) | Put(f.second, kSecond);
}

void ResetDateStamp() {
  g_stamp = 0;
  g_unset = -1;
}

int SetDateStampNow() {
  rtc::DateTime t{};
  rtc::GetCurrentClockLocalTime(&t);
  g_stamp = PackDateStamp({t.year, t.month, t.day, t.hour, t.minute, t.second});
  g_unset = 0;
  return 1;
}

void GetDateStamp(DateStamp* out) { *out = g_stamp; }

uint32_t GetDateStampYear(const DateStamp* stamp) {
  // Tested before Get, whose 0 for an unset stamp would otherwise come out as 2000.
  if (!stamp && g_unset) return 0;
  return Get(stamp, kYear) + 2000;
}
uint32_t GetDateStampMonth(const DateStamp* stamp) { return Get(stamp, kMonth); }
uint32_t GetDateStampDay(const DateStamp* stamp) { return Get(stamp, kDay); }
uint32_t GetDateStampHour(const DateStamp* stamp) { return Get(stamp, kHour); }
uint32_t GetDateStampMinute(const DateStamp* stamp) { return Get(stamp, kMinute); }
uint32_t GetDateStampSecond(const DateStamp* stamp) { return Get(stamp, kSecond); }
