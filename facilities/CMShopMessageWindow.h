// The shopkeeper's talk: a typewriter message window in the decorative
// frame along the bottom of the screen, with an optional box at its left
// that shows the picture of the item being talked about. It reports when a
// message has finished, which moves most facility states on.
#pragma once

#include <cstdint>

#include "iface/CMSprite2D.h"
#include "menu/MenuWinFrame.h"

class CMFrameTimer;
class CMWindowMessage;
struct VtgPacket;

class CMShopMessageWindow {
 public:
  enum State : int32_t { kIdle = 0, kTyping = 1, kDone = 2 };
  static constexpr int32_t kBoxSprites = 10;

  CMShopMessageWindow();
  virtual ~CMShopMessageWindow();
  CMShopMessageWindow(const CMShopMessageWindow&) = delete;
  CMShopMessageWindow& operator=(const CMShopMessageWindow&) = delete;

  virtual void Update();
  virtual void Draw(VtgPacket* packet);
  virtual void Show(bool on);
  virtual void Talk(int32_t group, int32_t index, bool typeSound, bool nextCursor);
  virtual void TalkNumber(int32_t group, int32_t index, int32_t a, bool typeSound, bool nextCursor);
  virtual void TalkNumbers2(int32_t group, int32_t index, int32_t a, int32_t b, bool typeSound, bool nextCursor);
  virtual void TalkNumbers3(int32_t group, int32_t index, int32_t a, int32_t b, int32_t c, bool typeSound,
                            bool nextCursor);
  virtual void Clear();
  virtual bool IsDone() const { return state_ == kDone; }
  virtual void ShowPageNow();
  virtual void SetItemIcon(int32_t item);  // 0 (or no item id) keeps the picture
  virtual void ShowItemIcon(bool on);
  virtual void SetSpeed(int32_t framesPerCharacter);
  virtual void ApplySpeedSetting();

  int32_t GetState() const { return state_; }
  int32_t GetX() const { return x_; }
  int32_t GetY() const { return y_; }
  const MenuWinFrame& Frame() const { return frame_; }
  CMWindowMessage* Message() const { return message_; }
  const CMSprite2D* BoxSprite(int32_t i) const { return box_[i]; }

 private:
  void TalkFormatted(int32_t group, int32_t index, const int32_t* numbers, int32_t count, bool typeSound,
                     bool nextCursor);
  void PlaceText();

  int32_t x_ = 0, y_ = 0;
  MenuWinFrame frame_;
  CMWindowMessage* message_ = nullptr;
  CMFrameTimer* doneTimer_;
  int32_t state_ = kIdle;
  CMSprite2D* box_[kBoxSprites] = {};
  bool boxShown_ = false;
  bool visible_ = false;
};
