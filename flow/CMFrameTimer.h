// A frame timer: counts logic steps up to a limit given in 60ths of a second
// and reports, for exactly one step, that the limit was reached.
#pragma once

#include <cstdint>

class CMFrameTimer {
 public:
  virtual ~CMFrameTimer() = default;
  // While running, count + 1: fired when it equals the limit, stopped on the
  // step after.
  virtual void Tick();
  // The limit is time / 2 frames of the 30 Hz loop, at least 1.
  virtual void Start(int32_t time);
  virtual uint8_t IsFired() { return fired_; }
  virtual void Stop();
  virtual int32_t GetCount() { return count_; }
  virtual uint8_t IsRunning() { return running_; }
  virtual int32_t GetLimit() { return limit_; }

 private:
  int32_t count_ = 0;
  int32_t limit_ = 0;
  uint8_t running_ = 0;
  uint8_t fired_ = 0;
};
