// The list panel and its three layouts.
#include "menu/MenuListPanel.h"

#include "iface/CMParticleMng.h"
#include "iface/CMSprite2D.h"
#include "menu/MenuSprites.h"
#include "ui/UiLanguage.h"

float MenuPulseScale(int32_t counter) { return 0.5f * menusprites::Pulse(counter); }

void CMMenuListPanel::Create(float depth) {
  CreateMenuWinFrame(&frame_, 2, depth);
  SetMenuWinFrameColour(&frame_, 1.0f, 1.0f, 1.0f, 1.0f);
  for (CMSprite2D*& bar : bars_) {
    // The bar is 12 narrower than the frame, so a 124 wide frame gets a 112 wide bar, one depth
    // step from it.
    bar = CreateScreenRectSprite(0.0f, 0.0f, static_cast<float>(geometry_.width - 12), 16.0f, depth - 1.0f, 0.0f);
    if (!bar) continue;
    bar->r = bar->g = bar->b = 1.999f;
    bar->a = 0.5f;
    bar->flags &= ~kSpriteVisible;
  }
  pulse_ = 0;
}

void CMMenuListPanel::SetLine(int32_t line, int32_t count) {
  // Both are stored as bytes, so they must lie in 0 to 255.
  line_ = static_cast<uint8_t>(line), count_ = static_cast<uint8_t>(count);
  // A new line starts the pulse halfway through its 64 step cycle.
  pulse_ = 32;
}

void CMMenuListPanel::Layout(float x, float y, float) {
  LayoutMenuWinFrame(&frame_, x + geometry_.frameX, y + geometry_.frameY, static_cast<float>(geometry_.width),
                     static_cast<float>(geometry_.height));
  if (CMSprite2D* bar = bars_[0]) {
    bar->x = x + geometry_.barX;
    bar->y = y + geometry_.barY + 16.0f * static_cast<float>(line_);
    bar->width = static_cast<uint16_t>(geometry_.width - 12);
    bar->height = 16;
  }
  // Advanced here and read by SetColour, so the pulse stands still while no layout runs.
  ++pulse_;
}

void CMMenuListPanel::Show(bool visible, int32_t pictureOffset, int32_t layer) {
  ShowMenuWinFrame(&frame_, visible, pictureOffset, layer);
  menusprites::Show(bars_[0], visible, layer);
  menusprites::Show(bars_[1], false, layer);
}

void CMMenuListPanel::SetColour(float r, float g, float b, float a) {
  SetMenuWinFrameColour(&frame_, r, g, b, a);
  if (bars_[0]) bars_[0]->a = a * MenuPulseScale(pulse_);
  if (bars_[1]) bars_[1]->a = a;
}

void CMMenuListPanel::Release() {
  ReleaseMenuWinFrame(&frame_);
  // The sprite is given up by clearing its alive flag, not deleted. The null pointer lets Release
  // run again from the destructor.
  for (CMSprite2D*& bar : bars_)
    if (bar) bar->flags &= ~kSpriteAlive, bar = nullptr;
}

namespace {

int32_t Language() { return UiLanguage(); }

}  // namespace

// In each of the three layouts the bar starts 4 right of and 7 below the frame's corner, so frameX
// and barX, or frameY and barY, must change together.
CMSystemMenuPanel::CMSystemMenuPanel() : CMMenuListPanel({0, 0, Language() == 3 ? 140 : 124, 94, 4, 7}) {}

CMQuitConfirmPanel::CMQuitConfirmPanel()
    : CMMenuListPanel({100, 60, Language() == 0 || Language() == 2 ? 140 : 204, 46, 104, 67}) {}

CMOptionsPanel::CMOptionsPanel() : CMMenuListPanel({130, 0, IsEastAsianLanguage(Language()) ? 268 : 308, 108, 134, 7}) {}
