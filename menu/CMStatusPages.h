// Menu group 1, the status screen (pages 1 and 2 sharing one place and
// cross-fading on LEFT and RIGHT), and page 3, the condition summary beside
// the item pages of group 4.
#pragma once

#include <cstdint>

#include "menu/CMPanelPage.h"
#include "menu/MenuWinFrame.h"

struct CMSprite2D;

// 1 while page 2 is the status page in front.
extern uint8_t showingSecondPage;

// Width of a main-value gauge's part for `value` points of 200.
int32_t StatusGaugeWidth(int32_t value);
// Fill of spirit segment j (0..2), 32 pixels for each full 100 points.
int32_t SpiritSegmentFill(int32_t gauge, int32_t j);

class CMStatusPanel final : public CMMenuPanel {
 public:
  static constexpr int32_t kSprites0 = 44, kSprites1 = 3;
  ~CMStatusPanel() override;
  void Create(int32_t kind, float depth);
  void Release();
  void Layout(float x, float y, float width) override;
  void Show(bool visible, int32_t pictureOffset, int32_t layer) override;
  void SetColour(float r, float g, float b, float a) override;
  CMSprite2D* S(int32_t i) const { return i >= 0 && i < kSprites0 ? sprites_[i] : nullptr; }
  int32_t Kind() const { return kind_; }

 private:
  CMSprite2D* sprites_[kSprites0] = {};
  MenuWinFrame frame_, bars_[3], tab_;
  int32_t kind_ = 0;
};

class CMStatusPage final : public CMPanelPage<CMStatusPanel> {
 public:
  CMStatusPage();
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;
  void Refresh();
};

class CMStatusPage2 final : public CMPanelPage<CMStatusPanel> {
 public:
  CMStatusPage2();
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;
  void Refresh();
};

class CMConditionPanel final : public CMMenuPanel {
 public:
  static constexpr int32_t kSprites = 15;
  ~CMConditionPanel() override;
  void Create(float depth);
  void Release();
  void Layout(float x, float y, float width) override;
  void Show(bool visible, int32_t pictureOffset, int32_t layer) override;
  void SetColour(float r, float g, float b, float a) override;
  CMSprite2D* S(int32_t i) const { return i >= 0 && i < kSprites ? sprites_[i] : nullptr; }

 private:
  CMSprite2D* sprites_[kSprites] = {};
  MenuWinFrame frame_, bars_[3];
};

class CMConditionPage final : public CMPanelPage<CMConditionPanel> {
 public:
  CMConditionPage();
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;
  void Refresh();
};
