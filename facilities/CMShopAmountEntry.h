// The money box every facility shows at the top right. For the storehouse it
// opens into a four- or five-digit entry for depositing or withdrawing money
// and shows what the carried and the stored money will be afterwards; in
// other modes it adds the iron carried or the money stored.
#pragma once

#include <cstdint>

#include "iface/CMSprite2D.h"

class CMFrameTimer;
class CMShopAmountEntry;
class CMShopInventory;
class CMWindowText;
struct VtgPacket;

class CMShopAmountPanel {
 public:
  static constexpr int32_t kTexts = 15;
  static constexpr int32_t kSprites = 32;

  explicit CMShopAmountPanel(CMShopAmountEntry* owner);
  virtual ~CMShopAmountPanel();
  CMShopAmountPanel(const CMShopAmountPanel&) = delete;
  CMShopAmountPanel& operator=(const CMShopAmountPanel&) = delete;

  virtual void Update();
  virtual void Draw(VtgPacket* packet);
  virtual void Layout();
  virtual void Relabel();
  virtual void ShowFrame(bool on);
  virtual void SetPosition(int32_t x, int32_t y);
  virtual void StartAnimation();
  virtual void Flash(int32_t direction);  // 1 up, 2 down, 3 left, 4 right
  virtual void StopFlash();

  float Progress() const { return progress_; }
  int32_t FlashDirection() const { return flash_; }
  CMWindowText* Text(int32_t i) const { return texts_[i]; }
  const CMSprite2D* Sprite(int32_t i) const { return sprites_[i]; }

 private:
  void LayoutBoxA(int32_t x, int32_t y, int32_t mode);
  void LayoutEntry(int32_t x, int32_t y, int32_t mode);
  bool Flashing() const;

  CMShopAmountEntry* owner_;
  CMWindowText* texts_[kTexts] = {};
  CMSprite2D* sprites_[kSprites] = {};
  int16_t x_ = 0, y_ = 0;
  float progress_ = 0.0f;
  float scale_ = 0.0f;
  int32_t flash_ = 0;
  CMFrameTimer* animation_;
  CMFrameTimer* flashTimer_;
};

class CMShopAmountEntry {
 public:
  enum Mode : int32_t { kMoney = 0, kMoneyAndIron = 1, kMoneyAndStored = 2, kDeposit = 3, kWithdraw = 4 };
  enum State : int32_t { kClosed = 0, kOpening = 1, kClosing = 2, kOpen = 3 };

  // The inventory is not owned.
  explicit CMShopAmountEntry(CMShopInventory* inventory);
  virtual ~CMShopAmountEntry();
  CMShopAmountEntry(const CMShopAmountEntry&) = delete;
  CMShopAmountEntry& operator=(const CMShopAmountEntry&) = delete;

  // 0, or 3 and 2 in the frame in which an opening or a closing ends.
  virtual int32_t Update();
  virtual void Draw(VtgPacket* packet);
  virtual int32_t GetResultMoney() const;
  virtual int32_t GetIron() const;
  virtual bool IsVisible() const { return visible_; }
  virtual void SetVisible(bool on);
  virtual void SetPosition(int32_t x, int32_t y);
  virtual void SetMode(int32_t mode);
  virtual void SetEditing(bool on) { editing_ = on; }
  virtual int32_t GetMode() const { return mode_; }
  virtual int32_t GetDigit(int32_t n) const { return n >= 1 && n <= 5 ? digits_[n - 1] : 0; }
  virtual int32_t GetStoredAfter() const;
  virtual int32_t GetAmount() const;
  virtual bool IsEditing() const { return editing_; }
  virtual int32_t GetDigitCursor() const { return cursor_; }
  virtual int32_t GetState() const { return state_; }
  virtual void Begin(bool on);
  virtual void Settle();
  virtual bool IsSettled() const { return settled_; }
  virtual int32_t GetDigitCount() const { return digitCount_; }
  virtual void SetDirty() { dirty_ = true; }

  int32_t GetMoney() const;  // carried
  const CMShopAmountPanel* Panel() const { return panel_; }

 private:
  void SetAmount(int32_t amount);
  int32_t UpLimit() const;
  bool HandleKeys();

  CMShopInventory* inventory_;
  CMShopAmountPanel* panel_ = nullptr;
  bool visible_ = false;
  int32_t mode_ = kMoney;
  int32_t digits_[5] = {};
  int32_t cursor_ = 1;
  bool editing_ = false;
  int32_t state_ = kClosed;
  CMFrameTimer* settle_;
  bool settled_ = false;
  int32_t digitCount_ = 5;
  bool dirty_ = true;
};
