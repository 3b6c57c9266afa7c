// Page 12 of the technique group: the steps of one chain in a strip of up to
// ten cells across the bottom, each with its technique's element icon and a
// fill telling whether it is filled, can be filled or cannot. Focused, the
// player fills ordinary chains and arranges free-form ones; otherwise it
// follows the preview model, or shows the record under the record page's
// cursor.
#pragma once

#include <cstdint>

#include "menu/CMPanelPage.h"

struct CMSprite2D;

struct ChainStepCell {
  uint8_t id, state;  // state 0 filled, 1 free copy, 2 all copies in chains, 255 none
};

class CMChainStepPanel final : public CMMenuPanel {
 public:
  static constexpr int32_t kSprites = 50;
  enum : int32_t { kTitleRects = 0, kCells = 2, kCursorCorners = 42, kPickCorners = 46 };
  ~CMChainStepPanel() override { Release(); }
  void Create(float depth);
  void Release();
  void Fill(const ChainStepCell* cells, int32_t count, int32_t cursor, int32_t picked);
  void Layout(float x, float y, float depth) override;
  void Show(bool visible, int32_t pictureOffset, int32_t layer) override;
  void SetColour(float r, float g, float b, float a) override;
  CMSprite2D* S(int32_t i) const { return i >= 0 && i < kSprites ? sprites_[i] : nullptr; }

  int32_t pulse = 0;
  const ChainStepCell* cells = nullptr;
  uint8_t cursor = 255, picked = 255, count = 0;

 private:
  CMSprite2D* sprites_[kSprites] = {};
  float titleWidth_ = 112.0f;
  int32_t iconPicture_ = -1;
};

class CMChainStepPage final : public CMPanelPage<CMChainStepPanel> {
 public:
  enum : int32_t { kTitle = 1, kLabels = 2, kWidgets = 12 };
  CMChainStepPage();
  // n: chain + 1; -1 the record under the record page's cursor.
  void ReadCells(int32_t n);
  void Refresh(int32_t n);
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;

  uint8_t focusEntered = 0;
  uint8_t cursor = 0;
  uint8_t picked = 255;
  uint8_t chainPlusOne = 1;
  uint8_t stepCount = 0;
  ChainStepCell cells[10] = {};
  ChainStepCell savedCells[10] = {};

 private:
  int32_t Chain() const { return chainPlusOne >= 1 && chainPlusOne <= 60 ? chainPlusOne - 1 : -1; }
  int32_t TableStep(int32_t k) const;
  void PlaceOrRemove();
  void Arrange();
  void ToTechniques();
  void Back();
  void FillPanel();
};
