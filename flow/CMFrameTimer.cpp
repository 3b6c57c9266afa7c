// The frame timer.
#include "flow/CMFrameTimer.h"

void CMFrameTimer::Start(int32_t time) {
  count_ = 0;
  // Halves the time and drops the fraction: 5 gives 2 frames, while 1 gives 0, which the next line
  // raises to 1.
  auto frames = static_cast<int32_t>(time * 30.0 / 60.0);
  limit_ = frames < 1 ? 1 : frames;
  running_ = 1;
  fired_ = 0;
}

void CMFrameTimer::Tick() {
  if (!running_) return;
  ++count_;
  if (count_ == limit_)
    fired_ = 1;
  else if (count_ > limit_)
    Stop();
}

void CMFrameTimer::Stop() {
  fired_ = 0;
  count_ = 0;
  running_ = 0;
}
