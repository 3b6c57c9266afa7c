// The world map's information box and its panel.
#include "menu/CMWorldMapInfoPage.h"

#include "menu/CMMenuMng.h"
#include "menu/CMWorldMapPage.h"
#include "rules/CMSaveBlock.h"
#include "ui/CMWindowPart.h"
#include "ui/CMWindowText.h"
#include "ui/UiLanguage.h"

namespace {
constexpr float kPanelDepth = 90.0f;
constexpr int32_t kFirstGroup = 63;
}  // namespace

// A group's pages lie back to back, so page 2 begins right after page 1's lines. State 0x82
// selects page 2: with 3 lines its indices run from 3 to 5, with 10 lines from 10 to 19.
int32_t WorldMapInfoMessageIndex(int32_t state, int32_t lines, int32_t line) {
  const int32_t page = state & 0x7F;
  return lines * ((page > 0 ? page : 1) - 1) + line;
}

CMWorldMapInfoPage::CMWorldMapInfoPage() {
  const bool japanese = UiLanguage() == 0;
  // Set before MakeRoot, because the widget count depends on it and Line checks its index against
  // it. The text lines take slots 1 to lines_.
  lines_ = japanese ? 3 : 10;
  MakeRoot(1 + lines_);
  CMWindow* root = Root();
  if (root) root->SetPosition(344, japanese ? 160 : 56);
  for (int32_t i = 0; i < lines_; ++i) {
    CMWindowText* line = CreateMessageText(kFirstGroup, i, 8, 5 + 16 * i);
    widgets[1 + i] = line;
    if (root && line) root->AddChild(line);
  }
  if (root) root->SetVisible(false);
  panel = new CMFramePanel(2, kPanelDepth, 0.0f, 0.0f, 132.0f, 174.0f);
}

CMWorldMapInfoPage::~CMWorldMapInfoPage() { delete panel; }

CMWindowText* CMWorldMapInfoPage::Line(int32_t i) const {
  return widgets && i >= 0 && i < lines_ ? static_cast<CMWindowText*>(widgets[1 + i]) : nullptr;
}

void CMWorldMapInfoPage::Refresh(int32_t p) {
  // Stored before the early returns, so Update does not refresh again for the same point. Points
  // outside the table, such as 255, leave the old text in place.
  shownPoint = p;
  if (p < 0 || p >= kWorldMapPoints) return;
  const int32_t state = GetMapPointState(p);
  if (!(state & 0x80)) return;  // the lines keep their text while the box fades out
  for (int32_t i = 0; i < lines_; ++i)
    if (CMWindowText* line = Line(i)) SetMessageText(line, kFirstGroup + p, WorldMapInfoMessageIndex(state, lines_, i));
}

void CMWorldMapInfoPage::Update(uint16_t, uint16_t, uint16_t) {
  if (CMMenuMng::IsHelpOpen()) return;
  const auto* map = static_cast<const CMWorldMapPage*>(CMMenuPage::Find(16));
  // Without page 16 the selection counts as 255, which Show turns into a fade out.
  const int32_t p = map ? CMWorldMapPage::GetSelectedPoint(map) : 255;
  if (p != shownPoint) Refresh(p);
  LayoutPanelAtRoot(panel, 0.0f);
}

void CMWorldMapInfoPage::Show(uint8_t visible, int32_t style) {
  if (style == -1) style = 0;
  static constexpr float kBlack[3] = {0.0f, 0.0f, 0.0f};
  const bool on = visible && shownPoint != 255 && !CMMenuMng::IsHelpOpen();
  UpdateFade(this, Root(), panel, on ? 1 : 0, style, 1, kBlack, 1.0f);
}
