/*
 * Keeps one notice code with its frame count: SetNetNotice replaces both, and Tick counts down and
 * hands an ended code back once. Code 16 passes both refusals.
 */
#include "adhoc/NetNotice.h"

#include <cstdio>


uint8_t NetNotices::SetNetNotice(int32_t code, int32_t frames) {
  // A repeated code does not restart its time: 14 posted again keeps the frames it has left.
  if (code == code_ && code != 16) return 0;
  if (code != 16 && currentGroup && currentGroup() == 13) return 16;
  if (code != 0 && hideTelop) hideTelop();
  code_ = code, frames_ = frames;
  if (code) {
    history_.push_back(code);
    if (log) std::printf("notice %d\n", code), std::fflush(stdout);
  }
  return 0;
}

int32_t NetNotices::Tick() {
  if (frames_ > 0) {
    --frames_;
    return 0;
  }
  if (frames_ < 0 || code_ == 0) return 0;
  const int32_t ended = code_;
  code_ = 0;
  return ended;
}

void NetNotices::Reset() {
  code_ = 0, frames_ = -1, errorClose = false, closeFlag = false;
  history_.clear();
}

NetNotices& GetNetNotices() {
  static NetNotices notices;
  return notices;
}
