// The two bars of the chain record and chain slot panels: the cursor bar,
// pulsing while on a row, and over it the red bar of the picked row. Both
// are made hidden, one row wide, just in front of the panel's frame.
#pragma once

#include <cstdint>

#include "iface/CMParticleMng.h"
#include "iface/CMSprite2D.h"
#include "menu/CMTechniqueMenu.h"
#include "menu/MenuSprites.h"

struct MenuPickBars {
  void Create(float width, float frameDepth) {
    cursor = CreateScreenRectSprite(0, 0, width, 22, frameDepth - 3, 0);
    pick = CreateScreenRectSprite(0, 0, width, 22, frameDepth - 2, 0);
    if (cursor) cursor->a = 0.8f, cursor->flags &= ~kSpriteVisible;
    if (pick) pick->g = pick->b = 0.0f, pick->a = 0.8f, pick->flags &= ~kSpriteVisible;
  }
  void Release() {
    menusprites::Free(cursor);
    menusprites::Free(pick);
  }
  void Show(int32_t layer, bool cursorOn, bool pickOn) {
    if (cursor) cursor->layer = static_cast<uint8_t>(layer), menusprites::SetVisible(cursor, cursorOn);
    if (pick) pick->layer = static_cast<uint8_t>(layer), menusprites::SetVisible(pick, pickOn);
  }
  void SetColour(float a, bool onRow, int32_t pulse) {
    if (pick) pick->a = a * 0.8f;
    if (cursor) cursor->a = techmenu::CursorBarAlpha(a, onRow, pulse);
  }

  CMSprite2D* cursor = nullptr;
  CMSprite2D* pick = nullptr;
};
