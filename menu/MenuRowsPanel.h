// The base of the two technique list panels: their sprites, the last one the
// cursor bar over the Rows rows of a list page, which follows the cursor's
// row and pulses on it.
#pragma once

#include <cstdint>

#include "iface/CMSprite2D.h"
#include "menu/CMMenuPage.h"
#include "menu/CMTechniqueMenu.h"
#include "menu/MenuSprites.h"

template <int32_t N, int32_t Rows>
class MenuRowsPanel : public CMMenuPanel {
 public:
  static constexpr int32_t kSprites = N;
  static constexpr int32_t kCursorBar = N - 1;
  CMSprite2D* S(int32_t i) const { return i >= 0 && i < N ? sprites_[i] : nullptr; }

  int32_t pulse = 0;
  uint8_t cursor = 0, rows = 0;  // a cursor past the rows shows no row

 protected:
  bool OnRow() const { return cursor < Rows; }
  // A fresh fill of n rows with the cursor at c; the pulse starts over.
  void SetRows(int32_t n, int32_t c) {
    pulse = 32;
    rows = static_cast<uint8_t>(n);
    cursor = static_cast<uint8_t>(c);
  }
  // Ends a layout: the bar at (x, top + pitch x the row) while on a row.
  void PlaceCursorBar(float x, float top, float pitch) {
    if (CMSprite2D* bar = sprites_[kCursorBar])
      if (OnRow()) bar->x = x, bar->y = top + pitch * cursor;
    ++pulse;
  }
  // Every sprite hidden on the layer; Show then shows what the rows hold.
  void HideSprites(int32_t layer) { techmenu::HideSprites(sprites_, N, layer); }
  void ShowCursorBar() { techmenu::ShowCursorBar(sprites_[kCursorBar], OnRow()); }
  // Every sprite at alpha a, the bar pulsing under it.
  void FadeSprites(float a) {
    menusprites::SetAlpha(sprites_, a);
    if (CMSprite2D* bar = sprites_[kCursorBar]) bar->a = techmenu::CursorBarAlpha(a, OnRow(), pulse);
  }

  CMSprite2D* sprites_[N] = {};
};
