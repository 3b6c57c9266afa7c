// The frame-and-tab panel base.
#include "menu/CMFrameTabPanel.h"

// Builds and drives a style 2 window frame with an optional tab. hasTab_ records which constructor
// ran, and the destructor, show and colour calls test it, so a panel made without a tab leaves
// tab_ untouched.
CMFrameTabPanel::CMFrameTabPanel(float depth, Tint frameTint) : hasTab_(false) {
  CreateMenuWinFrame(&frame_, 2, depth);
  SetMenuWinFrameColour(&frame_, frameTint.r, frameTint.g, frameTint.b, 1);
}

CMFrameTabPanel::CMFrameTabPanel(float depth, Tint frameTint, float tabDepth) : CMFrameTabPanel(depth, frameTint) {
  hasTab_ = true;
  CreateMenuWinTab(&tab_, 2, tabDepth);
  SetMenuWinTabColour(&tab_, kBlue.r, kBlue.g, kBlue.b, 1);
}

CMFrameTabPanel::~CMFrameTabPanel() {
  ReleaseMenuWinFrame(&frame_);
  if (hasTab_) ReleaseMenuWinTab(&tab_);
}

void CMFrameTabPanel::ShowPieces(bool frame, bool tab, int32_t pictureOffset, int32_t layer) {
  ShowMenuWinFrame(&frame_, frame, pictureOffset, layer);
  if (hasTab_) ShowMenuWinTab(&tab_, tab, pictureOffset, layer);
}

void CMFrameTabPanel::Show(bool visible, int32_t pictureOffset, int32_t layer) {
  ShowPieces(visible, visible, pictureOffset, layer);
}

// Replaces both starting tints, so frame and tab end up the same colour.
void CMFrameTabPanel::SetColour(float r, float g, float b, float a) {
  SetMenuWinFrameColour(&frame_, r, g, b, a);
  if (hasTab_) SetMenuWinTabColour(&tab_, r, g, b, a);
}
