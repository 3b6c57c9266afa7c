/*
 * Builds, shows, fades and releases a window frame with a cursor box just above it, as a base for
 * other panels. The box's alpha follows pulse_, which is reset on creation but not advanced here,
 * so a derived panel has to count it up.
 */
#include "menu/MenuCursorBoxPanel.h"

#include "iface/CMParticleMng.h"
#include "iface/CMSprite2D.h"
#include "menu/MenuListPanel.h"
#include "menu/MenuSprites.h"

void MenuCursorBoxPanel::CreateFrameAndBox(float depth, float boxWidth) {
  CreateMenuWinFrame(&frame_, 2, depth);
  SetMenuWinFrameColour(&frame_, 1.0f, 1.0f, 1.0f, 1.0f);
  box_ = CreateScreenRectSprite(0.0f, 0.0f, boxWidth, 16.0f, depth - 1.0f, 0.0f);
  if (box_) {
    box_->r = box_->g = box_->b = 1.999f;
    box_->a = 0.5f;
    box_->flags &= ~kSpriteVisible;
  }
  pulse_ = 0;
}

void MenuCursorBoxPanel::ShowFrameAndBox(bool visible, bool boxShown, int32_t pictureOffset, int32_t layer) {
  ShowMenuWinFrame(&frame_, visible, pictureOffset, layer);
  menusprites::Show(box_, visible && boxShown, layer);
}

void MenuCursorBoxPanel::SetColour(float r, float g, float b, float a) {
  SetMenuWinFrameColour(&frame_, r, g, b, a);
  if (box_) box_->a = a * MenuPulseScale(pulse_);
}

void MenuCursorBoxPanel::Release() {
  ReleaseMenuWinFrame(&frame_);
  // Dropping the pointer makes a second Release harmless.
  if (box_) box_->flags &= ~kSpriteAlive, box_ = nullptr;
}
