// The network notice: one code at a time that tells the player why the
// connection changed, with its frames left. The session and the link post
// codes; page 41 counts them down and shows them. Program-wide in the game
// (GetNetNotices), one per console in tests.
#pragma once

#include <cstdint>
#include <vector>

class NetNotices {
 public:
  // The menu's current group (a notice other than 16 is refused while group
  // 13 shows) and the caption picture that gives way to a notice.
  int32_t (*currentGroup)() = nullptr;
  void (*hideTelop)() = nullptr;

  // frames < 0: until replaced; code 0 clears. 0, or 16 when refused.
  uint8_t SetNetNotice(int32_t code, int32_t frames);
  int32_t Code() const { return code_; }
  int32_t Frames() const { return frames_; }
  bool Showing() const { return code_ != 0; }
  // Once a frame (page 41's count): the code whose time ran out this frame,
  // else 0. Seen one frame after the count reached 0.
  int32_t Tick();
  void Reset();
  // Raised by the session for the fatal platform codes: code 14 then closes
  // the menu when it ends.
  bool errorClose = false;
  // Set by the exchange's quit: code 14 closes the menu when it ends.
  bool closeFlag = false;
  // Every code taken, in order; print each when log is set.
  const std::vector<int32_t>& History() const { return history_; }
  bool log = false;

 private:
  int32_t code_ = 0, frames_ = -1;
  std::vector<int32_t> history_;
};

NetNotices& GetNetNotices();
