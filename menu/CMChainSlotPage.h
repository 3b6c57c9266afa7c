// Page 11 of the technique group: the six chain slots the HUD offers in
// play. A slot is picked and swapped or emptied, or filled from the chain
// list; slot 6 holds one of the two category-10 chains.
#pragma once

#include <cstdint>

#include "menu/CMPanelPage.h"
#include "menu/MenuPickBars.h"
#include "menu/MenuWinFrame.h"

struct CMSprite2D;

class CMChainSlotPanel final : public CMMenuPanel {
 public:
  ~CMChainSlotPanel() override { Release(); }
  void Create(float depth);
  void Release();
  void SetCursor(int32_t cursor, int32_t picked);
  void Layout(float x, float y, float depth) override;
  void Show(bool visible, int32_t pictureOffset, int32_t layer) override;
  void SetColour(float r, float g, float b, float a) override;
  CMSprite2D* Cursor() const { return pickBars_.cursor; }
  CMSprite2D* PickMark() const { return pickBars_.pick; }
  float FrameHeight() const { return height_; }

  int32_t pulse = 0;
  uint8_t cursor = 0, picked = 255;

 private:
  MenuWinFrame frame_, bars_[6], tab_;
  MenuPickBars pickBars_;
  float height_ = 0.0f;
};

class CMChainSlotPage final : public CMPanelPage<CMChainSlotPanel> {
 public:
  enum : int32_t { kTitle = 1, kNumbers = 2, kNames = 8, kWidgets = 14 };
  CMChainSlotPage();
  void ReadSlots();
  void Refresh(int32_t cursor, int32_t picked);
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;

  uint8_t cursor = 0;
  uint8_t picked = 255;
  struct Slot {
    int8_t chain;
    uint8_t steps;
  } slots[6] = {};

 private:
  void Confirm();
};
