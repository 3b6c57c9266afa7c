// Local time from the host clock, the vblank-driven virtual clock, or a fixed
// time for tests.
#include "platform/Rtc.h"

#include <chrono>
#include <ctime>
#include <mutex>

#include "platform/Time.h"

namespace rtc {
namespace {

// Fills a DateTime from one of three sources, tried in order: the fixed time, the virtual clock,
// then the host's local time. The two setters choose the source under the same lock the reader
// takes.
std::mutex g_lock;
bool g_fixed = false;
bool g_virtual = false;
DateTime g_fixedTime{};

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(int64_t z, DateTime* out) {
  // Moves day 0 to 0000-03-01, so a leap day falls at the end of its counted year. Day 10957
  // becomes 730425: era 4, yoe 399, doy 306, mp 10, which gives 2000-01-01.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the counted year that began the March before, hence the added
  // 1.
  out->year = static_cast<uint16_t>(yoe + era * 400 + (month <= 2));
  out->month = static_cast<uint16_t>(month);
  out->day = static_cast<uint16_t>(doy - (153 * mp + 2) / 5 + 1);
}

void VirtualTime(DateTime* out) {
  constexpr int64_t kDaysTo2000 = 10957;
  // Sixty vblanks last 1.001 seconds, so a count of 60 gives 1001000 us: second 1, microsecond
  // 1000. Multiplying before dividing keeps the fraction from building up as drift.
  const uint64_t us = static_cast<uint64_t>(hosttime::GetVcount()) * 1001000u / 60u;
  const uint64_t seconds = us / 1000000u;
  CivilFromDays(kDaysTo2000 + static_cast<int64_t>(seconds / 86400u), out);
  const uint64_t inDay = seconds % 86400u;
  out->hour = static_cast<uint16_t>(inDay / 3600u);
  out->minute = static_cast<uint16_t>(inDay / 60u % 60u);
  out->second = static_cast<uint16_t>(inDay % 60u);
  out->microsecond = static_cast<uint32_t>(us % 1000000u);
}

}  // namespace

int GetCurrentClockLocalTime(DateTime* out) {
  {
    std::lock_guard<std::mutex> g(g_lock);
    if (g_fixed) {
      *out = g_fixedTime;
      return 0;
    }
    if (g_virtual) {
      VirtualTime(out);
      return 0;
    }
  }
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
  out->year = static_cast<uint16_t>(tm.tm_year + 1900);
  out->month = static_cast<uint16_t>(tm.tm_mon + 1);
  out->day = static_cast<uint16_t>(tm.tm_mday);
  out->hour = static_cast<uint16_t>(tm.tm_hour);
  out->minute = static_cast<uint16_t>(tm.tm_min);
  out->second = static_cast<uint16_t>(tm.tm_sec);
  out->microsecond = static_cast<uint32_t>(us);
  return 0;
}

void SetFixedTime(const DateTime* time) {
  std::lock_guard<std::mutex> g(g_lock);
  // Null drops the fixed time and uncovers the virtual or host clock, whichever g_virtual selects.
  g_fixed = time != nullptr;
  if (time) g_fixedTime = *time;
}

void SetVirtualClock(bool on) {
  std::lock_guard<std::mutex> g(g_lock);
  g_virtual = on;
}

}  // namespace rtc
