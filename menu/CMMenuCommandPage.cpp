// The command menu page and its panel.
#include "menu/CMMenuCommandPage.h"

#include <algorithm>

#include "menu/CMMenuMng.h"
#include "menu/MenuSprites.h"
#include "ui/CMWindowButtonGuide.h"
#include "ui/CMWindowText.h"

using namespace menusprites;

namespace {

// Runs a small framed menu and reports which line was chosen. Setup picks the lines and width for
// a kind, SetLines fills the text widgets, and SetCursor hands cursor and count to the panel,
// which sizes its frame and places its bar from them. Update turns buttons into a new cursor or a
// result and, in mode 17, also passes focus and mode on through CMMenuMng. The count lives in both
// page and panel, so SetLines has to be followed by SetCursor with the same number.
constexpr float kDepth = 80.0f;
constexpr CMMenuCommandPage::Line kDefaultLines[4] = {{36, 0}, {36, 1}, {36, 0}, {36, 0}};

bool InCommandMode() {
  const int32_t mode = CMMenuMng::GetMode();
  return mode == 16 || mode == 17;
}

int32_t ShortWidth() {
  const int lang = UiLanguage();
  return lang == 0 ? 72 : lang == 2 || lang == 3 ? 87 : 86;
}

}  // namespace

// ---- Panel

CMMenuCommandPanel::CMMenuCommandPanel() : width_(ShortWidth()) {}

CMMenuCommandPanel::~CMMenuCommandPanel() { Release(); }

void CMMenuCommandPanel::Create(float depth) {
  CreateMenuWinFrame(&frame_, 2, depth);
  SetMenuWinFrameColour(&frame_, 1, 1, 1, 1);
  for (CMSprite2D** s : {&bar_, &twin_})
    *s = Rect(static_cast<float>(width_ - 12), 16, depth - 1, 1.999f, 1.999f, 1.999f, 0.5f);
  pulse = 0;
}

void CMMenuCommandPanel::Release() {
  ReleaseMenuWinFrame(&frame_);
  Free(bar_);
  Free(twin_);
}

void CMMenuCommandPanel::Layout(float x, float y, float) {
  // 16 per line plus 14 for the border: three lines give 62. The bar uses the same pitch, so
  // cursor 2 puts it at y + 39.
  LayoutMenuWinFrame(&frame_, x, y, static_cast<float>(width_), 16.0f * count_ + 14.0f);
  Place(bar_, x + 4, y + 7 + 16.0f * cursor_);
  // The pulse advances once per Layout call, so calling Layout twice in a frame would double its
  // speed.
  ++pulse;
}

void CMMenuCommandPanel::Show(bool visible, int32_t pictureOffset, int32_t layer) {
  ShowMenuWinFrame(&frame_, visible, pictureOffset, layer);
  menusprites::Show(bar_, visible, layer);
  menusprites::Show(twin_, false, layer);
}

void CMMenuCommandPanel::SetColour(float r, float g, float b, float a) {
  SetMenuWinFrameColour(&frame_, r, g, b, a);
  if (bar_) bar_->a = BarAlpha(a, pulse);
  if (twin_) twin_->a = a;
}

void CMMenuCommandPanel::SetWidth(int32_t w) {
  width_ = w;
  // The bar is 12 narrower than the frame, as in Create. The clamp stops a small width from
  // wrapping in uint16_t: 8 gives 0, not 65532. The frame itself follows only at the next Layout.
  for (CMSprite2D* s : {bar_, twin_})
    if (s) s->width = static_cast<uint16_t>(std::max(w - 12, 0));
}

void CMMenuCommandPanel::SetCursor(int32_t cursor, int32_t count) {
  cursor_ = static_cast<uint8_t>(cursor);
  count_ = static_cast<uint8_t>(count);
  pulse = 32;
}

// ---- Page

CMMenuCommandPage::CMMenuCommandPage() {
  // The manager reads layer right after the factory call to choose the root, so it must be set
  // during construction.
  layer = 1;
  RequestMove(UiLanguage() == 0 ? 196 : 186, 110);
  MakeRoot(5);
  CMWindow* root = Root();
  for (int32_t i = 0; i < 4; ++i) {
    // Rows at 5, 21, 37 and 53, the 16 pitch the panel uses for its bar.
    widgets[1 + i] = CreateMessageText(36, i, 8, 5 + 16 * i);
    if (root && widgets[1 + i]) root->AddChild(widgets[1 + i]);
  }
  SetLines(kDefaultLines, 4);
  if (root) root->SetVisible(false);
  panel = new CMMenuCommandPanel;
  panel->Create(kDepth);
  // Needs the panel to exist, because SetLines does not tell it the count. It also cuts the four
  // default lines to two visible ones.
  SetCursor(0, 2);
}

// newLines must hold at least n entries, up to 4. Labels past the count keep their old text and
// are hidden.
void CMMenuCommandPage::SetLines(const Line* newLines, int32_t n) {
  count = static_cast<uint8_t>(std::clamp(n, 0, 4));
  for (int32_t i = 0; i < count; ++i) lines[i] = newLines[i];
  for (int32_t i = 0; i < 4; ++i)
    if (auto* label = static_cast<CMWindowText*>(widgets[1 + i])) {
      if (i < count) SetMessageText(label, lines[i].group, lines[i].index);
      label->SetVisible(i < count);
    }
}

// Only the count is clamped; the caller keeps newCursor below n.
void CMMenuCommandPage::SetCursor(int32_t newCursor, int32_t n) {
  cursor = static_cast<uint8_t>(newCursor);
  count = static_cast<uint8_t>(std::clamp(n, 0, 4));
  if (panel) panel->SetCursor(cursor, count);
  for (int32_t i = 0; i < 4; ++i)
    if (widgets[1 + i]) widgets[1 + i]->SetVisible(i < count);
}

void CMMenuCommandPage::Setup(int32_t newKind) {
  result = -1;
  kind = newKind;
  const int lang = UiLanguage();
  // A kind other than 0, 1 or 2 leaves n at 0: no label shows and up and down do nothing.
  Line set[3] = {};
  int32_t n = 0, width = ShortWidth();
  if (newKind == 0) {
    set[0] = {36, 0}, set[1] = {36, 2}, n = 2;
  } else if (newKind == 1) {
    set[0] = {36, 0}, set[1] = {36, 1}, set[2] = {36, 2}, n = 3;
  } else if (newKind == 2) {
    set[0] = {36, 0}, set[1] = {36, 3}, set[2] = {36, 4}, n = 3;
    width = lang == 2 || lang == 3 ? 162 : 132;
    RequestMove(8, 64);
  }
  SetLines(set, n);
  SetCursor(0, n);
  if (panel) panel->SetWidth(width);
}

void CMMenuCommandPage::Update(uint16_t, uint16_t pressed, uint16_t repeat) {
  if (CMMenuMng::IsHelpOpen()) return;
  const int32_t mode = CMMenuMng::GetMode();
  if (!InCommandMode()) {
    pressed = repeat = 0;
  } else {
    SetButtonGuide(3, 1, -1, -1);
    if (!TakesInput()) pressed = repeat = 0;
  }
  bool changed = false;
  if (pressed & 0x20) {
    result = 0;
    PlaySoundEffect(370);
    if (mode == 17) CMMenuMng::SetFocus(5), CMMenuMng::SetMode(9);
  } else if (pressed & 0x40) {
    result = cursor;
    if (mode == 17) {
      if (cursor == 0) {
        CMMenuMng::SetFocus(5), CMMenuMng::SetMode(9);
      } else if (cursor == 1) {
        CMMenuMng::MoveFocus(15), CMMenuMng::SetMode(21);
      } else if (cursor == 2) {
        CMMenuMng::MoveFocus(15), CMMenuMng::SetMode(20);
      }
    }
    changed = true;
  } else if ((repeat & 0x08) && count > 0) {
    // Wraps: with three lines, up from 0 gives 2 and down from 2 gives 0. The count test keeps an
    // empty menu from storing -1 as 255.
    cursor = static_cast<uint8_t>(cursor == 0 ? count - 1 : cursor - 1);
    PlaySoundEffect(367);
    changed = true;
  } else if ((repeat & 0x02) && count > 0) {
    cursor = static_cast<uint8_t>(cursor + 1 >= count ? 0 : cursor + 1);
    PlaySoundEffect(367);
    changed = true;
  }
  // Called only after a change, because it restarts the pulse.
  if (changed) SetCursor(cursor, count);
  LayoutPanelAtRoot(panel, kDepth);
}

void CMMenuCommandPage::Show(uint8_t visible, int32_t style) {
  float alphaMax = 1.0f;
  if (!InCommandMode() || CMMenuMng::IsHelpOpen()) visible = 0, alphaMax = 0.5f;
  if (style == -1) style = 0;
  static constexpr float kWhite[3] = {1.0f, 1.0f, 1.0f};
  if (UpdateFade(this, Root(), panel, visible, style, 1, kWhite, alphaMax) == -1) {
    ApplyMove();
    SetCursor(cursor, count);
  }
}
