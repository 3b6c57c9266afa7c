// Page 6, the only page of menu group 2: the player picks the active element
// of the five on a list beside the five-element wheel.
#pragma once

#include <cstdint>

#include "menu/CMPanelPage.h"
#include "menu/MenuWinFrame.h"

struct CMSprite2D;

// Rows, wheel corners and cursor positions all run in this element order.
int32_t ElementAtPosition(int32_t p);
int32_t PositionOfElement(int32_t e);
// Fill of proficiency cell j (0..2), 20 pixels for each full 100 points.
int32_t ProficiencyCellFill(int32_t proficiency, int32_t j);

class CMElementPanel final : public CMMenuPanel {
 public:
  static constexpr int32_t kSprites = 48;
  enum : int32_t { kMarks = 0, kIcons = 5, kCells = 10, kWheel = 40, kCorners = 41, kRing = 46, kBar = 47 };
  ~CMElementPanel() override;
  void Create(float depth);
  void Release();
  void Layout(float x, float y, float depth) override;
  void Show(bool visible, int32_t pictureOffset, int32_t layer) override;
  void SetColour(float r, float g, float b, float a) override;
  void SetSelected(int32_t p);
  CMSprite2D* S(int32_t i) const { return i >= 0 && i < kSprites ? sprites_[i] : nullptr; }

  uint32_t counterA = 0, counterB = 0;
  float scale[5] = {};
  uint8_t selected = 0;

 private:
  CMSprite2D* sprites_[kSprites] = {};
  MenuWinFrame frame_;
  MenuWinFrame bar_;
  float width_ = 300.0f;
};

class CMElementPage final : public CMPanelPage<CMElementPanel> {
 public:
  CMElementPage();
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;

  uint8_t cursor = 0;
};
