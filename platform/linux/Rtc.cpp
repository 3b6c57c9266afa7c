// Local time from the host clock, or a fixed time for tests.
#include "platform/Rtc.h"

#include <chrono>
#include <ctime>
#include <mutex>

namespace rtc {
namespace {

std::mutex g_lock;
bool g_fixed = false;
DateTime g_fixedTime{};

}  // namespace

int GetCurrentClockLocalTime(DateTime* out) {
  {
    std::lock_guard<std::mutex> g(g_lock);
    if (g_fixed) {
      *out = g_fixedTime;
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
  g_fixed = time != nullptr;
  if (time) g_fixedTime = *time;
}

}  // namespace rtc
