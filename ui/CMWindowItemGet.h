// The item notice: pickups of items, money and iron queue up and are shown one
// after another on a fixed cycle at the top of the screen, each with its icon;
// older lines move up and fade. The Japanese, Chinese and Korean editions
// stack the lines in a translucent box; the others slide one line at a time.
#pragma once

#include <cstdint>

#include "ui/CMWindow.h"
#include "ui/CMWindowRep.h"

class CMWindowText;
class CTCharStatus;

class CMWindowItemGetRep : public CMWindowRep {
 public:
  static constexpr int32_t kLines = 4;
  static constexpr int32_t kQueueSize = 16;

  // One line: its text window (owned; not in any window tree) and its icon.
  struct Line {
    uint8_t active = 0;
    uint8_t hasIcon = 0;
    uint16_t index = 0;  // fixed: the line's icon slot
    CMWindowText* text = nullptr;
    VtgVector corner1 = {};
    VtgVector corner2 = {};
    VtgVector uv1 = {0.0f, 0.0f, 1.0f, 0.0f};
    VtgVector uv2 = {32.0f, 32.0f, 1.0f, 0.0f};
    VtgColor color = {1.0f, 1.0f, 1.0f, 1.0f};
  };
  struct Notice {
    uint32_t id;
    uint32_t count;
  };

  CMWindowItemGetRep();
  ~CMWindowItemGetRep() override;

  void Update() override;
  // The box and the icons at screen coordinates, the texts in the parent's
  // draw state; the window's own position, colour and animations are not
  // applied.
  void Draw(VtgPacket* packet) override;
  // The oldest notice goes when 16 are waiting.
  void Add(uint32_t id, uint32_t count);

  // The icon's picture name for an item id; false for ids without an icon.
  static bool IconName(uint32_t id, CTCharStatus* status, char* out, uint32_t size);

  // Read by tests.
  int32_t GetBoxLevel() const { return boxLevel_; }
  int32_t GetTimer() const { return timer_; }
  int32_t GetQueued() const { return queued_; }
  const Notice& GetQueue(int32_t i) const { return queue_[i]; }
  // Entry 0 is the newest line, entry 3 the oldest.
  const Line* GetLine(int32_t entry) const { return order_[entry]; }
  uint32_t GetIconSlot(int32_t i) const { return iconSlots_[i]; }

 private:
  void StartCycle();

  int32_t boxLevel_ = 0;
  int32_t timer_ = 0;
  int32_t queued_ = 0;
  int language_ = 0;
  CTCharStatus* status_ = nullptr;
  uint32_t iconSlots_[kLines] = {};  // the state block reads them: lives in the representation pool
  Line* order_[kLines] = {};
  Line lines_[kLines];
  Notice queue_[kQueueSize] = {};
  VtgVector boxCorners_[4] = {};  // top left, top right, bottom left, bottom right
  VtgColor boxColors_[4] = {};
};

class CMWindowItemGet : public CMWindow {
 public:
  CMWindowItemGet();
  void Add(uint32_t id, uint32_t count) {
    if (rep_) Rep()->Add(id, count);
  }
  CMWindowItemGetRep* Rep() const { return static_cast<CMWindowItemGetRep*>(rep_); }
};
