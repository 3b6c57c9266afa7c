// The packed local date-time stamp kept in save data: from bit 0 up, year - 2000
// (6 bits), month (4), day (5), hour (5), minute (6), second (6).
#pragma once

#include <cstdint>

using DateStamp = uint32_t;

struct DateStampFields {
  uint32_t year;  // full year, 2000..2063
  uint32_t month, day, hour, minute, second;
};
DateStamp PackDateStamp(const DateStampFields& f);  // each field masked to its width

void ResetDateStamp();     // stamp 0, unset
int SetDateStampNow();     // the local time; returns 1
void GetDateStamp(DateStamp* out);

// The field of the given stamp; with null the current stamp when set, else 0.
uint32_t GetDateStampYear(const DateStamp* stamp);  // year + 2000
uint32_t GetDateStampMonth(const DateStamp* stamp);
uint32_t GetDateStampDay(const DateStamp* stamp);
uint32_t GetDateStampHour(const DateStamp* stamp);
uint32_t GetDateStampMinute(const DateStamp* stamp);
uint32_t GetDateStampSecond(const DateStamp* stamp);
