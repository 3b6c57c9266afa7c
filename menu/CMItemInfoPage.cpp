// The item information page and its panel.
#include "menu/CMItemPages.h"
#include "menu/CMMenuMng.h"
#include "menu/CMMenuStatus.h"
#include "menu/MenuSprites.h"
#include "ui/CMWindowText.h"

using namespace menusprites;

// ---- Panel

CMItemInfoPanel::~CMItemInfoPanel() { Release(); }

void CMItemInfoPanel::Create(float depth) {
  CreateMenuWinFrame(&name_, 2, depth);
  CreateMenuWinFrame(&description_, 2, depth - 1);
  CreateMenuWinBar(&bar_, 1, depth - 1);
  SetColour(1, 1, 1, 1);
}

void CMItemInfoPanel::Release() {
  ReleaseMenuWinFrame(&name_);
  ReleaseMenuWinFrame(&description_);
  ReleaseMenuWinBar(&bar_);
}

// The width argument is ignored: both frames take fixed widths that depend only on WideGlyphs().
// The description starts at y + 21 under a name frame 24 high, so the two overlap by 3.
void CMItemInfoPanel::Layout(float x, float y, float) {
  const bool wide = WideGlyphs();
  LayoutMenuWinFrame(&name_, x, y, wide ? 249.0f : 269.0f, 24);
  LayoutMenuWinBar(&bar_, x + 166, y + 2, 0, 20);
  LayoutMenuWinFrame(&description_, x, y + 21, wide ? 349.0f : 448.0f, 30);
}

void CMItemInfoPanel::Show(bool visible, int32_t pictureOffset, int32_t layer) {
  ShowMenuWinFrame(&name_, visible, pictureOffset, layer);
  ShowMenuWinFrame(&description_, visible, pictureOffset, layer);
  ShowMenuWinBar(&bar_, visible, pictureOffset, layer);
}

void CMItemInfoPanel::SetColour(float r, float g, float b, float a) {
  SetMenuWinFrameColour(&name_, r, g, b, a);
  SetMenuWinFrameColour(&description_, r, g, b, a);
  SetMenuWinBarColour(&bar_, r, g, b, a);
}

// ---- Page

CMItemInfoPage::CMItemInfoPage() {
  MakeRoot(4);
  CMWindow* root = Root();
  if (root) root->SetPosition(8, 200);
  CMMenuStatus* s = GetMenuStatus();
  const int32_t item = s ? s->GetPouchItem(0) : 0;
  // Names are numbered from item 1 and descriptions by the item itself, since text 0 of group 24
  // is the mark label in widgets[2]. Item 5 therefore reads name 4 and description 5.
  widgets[1] = CreateMessageText(23, item > 0 ? item - 1 : 0, 8, 4);
  widgets[2] = CreateMessageText(24, 0, 180, 4);
  widgets[3] = CreateMessageText(24, item, 8, 27);
  if (widgets[2]) widgets[2]->SetVisible(s && s->GetPouchQuickMark(0) != 0);
  AttachWidgets(4);
  panel = new CMItemInfoPanel;
  panel->Create(90);
}

// Records the entry even when it is empty, so that Update does not rebuild again on every frame
// while the selection stays there.
void CMItemInfoPage::ShowEntry(int32_t e) {
  shownEntry = static_cast<uint8_t>(e);
  CMMenuStatus* s = GetMenuStatus();
  const int32_t item = s ? s->GetPouchItem(e) : 0;
  auto* name = static_cast<CMWindowText*>(widgets[1]);
  auto* description = static_cast<CMWindowText*>(widgets[3]);
  // An empty entry keeps its old texts and is only hidden below; item - 1 would otherwise ask for
  // text -1.
  if (item != 0) {
    if (name) SetMessageText(name, 23, item - 1);
    if (description) SetMessageText(description, 24, item);
  }
  if (name) name->SetVisible(item != 0);
  if (description) description->SetVisible(item != 0);
  if (widgets[2]) widgets[2]->SetVisible(s && s->GetPouchQuickMark(e) != 0);
}

void CMItemInfoPage::Update(uint16_t, uint16_t, uint16_t) {
  const uint8_t selected = GetItemMenuSelection().selectedEntry;
  // The request is tested first, so it is polled on each update whatever the selection does. It is
  // needed besides the comparison because a swap or a merge can change what the same entry number
  // holds.
  if (CMMenuMng::TakeRequest(10) || selected != shownEntry) ShowEntry(selected);
  LayoutPanelAtRoot(panel, 90);
}

void CMItemInfoPage::Show(uint8_t visible, int32_t style) {
  if (style == -1) style = 0;
  static constexpr float kBlack[3] = {0.0f, 0.0f, 0.0f};
  // On -1 the page is rebuilt from shownEntry, not from the current selection; Update catches up
  // when the two differ.
  if (UpdateFade(this, Root(), panel, visible, style, 1, kBlack, CMMenuMng::IsHelpOpen() ? 0.5f : 1.0f) == -1)
    ShowEntry(shownEntry);
}
