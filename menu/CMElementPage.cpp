// The element page and its panel.
#include "menu/CMElementPage.h"

#include <algorithm>

#include "graphics/CMPictureList.h"
#include "iface/CMParticleMng.h"
#include "iface/CMSoundMng.h"
#include "iface/CMSprite2D.h"
#include "menu/CMHudImp.h"
#include "menu/CMMenuMng.h"
#include "menu/CMMenuStatus.h"
#include "menu/MenuSprites.h"
#include "rules/CTCharStatus.h"
#include "ui/CMWindowButtonGuide.h"
#include "ui/CMWindowPart.h"
#include "ui/CMWindowText.h"
#include "ui/UiLanguage.h"
#include "vtg/VtgTexCache.h"

namespace {

// The two tables undo each other, one turning a place in the list into an element and the other
// back: position 1 is element 3, and kPositionOf[3] is 1. Both must be changed together.
constexpr int32_t kElementAt[5] = {0, 3, 1, 4, 2};
constexpr int32_t kPositionOf[5] = {0, 2, 4, 1, 3};
constexpr float kPanelDepth = 90.0f;

constexpr CMSpriteUv kMarkUv = {100, 0, 111, 11};
constexpr CMSpriteUv kActiveMarkUv = {113, 0, 124, 11};
// Row icons and corner icons are indexed by position, the ring pictures by element, so kElementAt
// stands between the selected position and kRingUv.
constexpr CMSpriteUv kRowIconUv[5] = {{0, 0, 18, 18}, {20, 0, 38, 18}, {60, 0, 78, 18}, {80, 0, 98, 18}, {40, 0, 58, 18}};
constexpr CMSpriteUv kCornerUv[5] = {{1, 1, 14, 14}, {46, 1, 59, 14}, {61, 1, 74, 14}, {31, 1, 44, 14}, {16, 1, 29, 14}};
constexpr CMSpriteUv kRingUv[5] = {{0, 45, 23, 68}, {96, 45, 119, 68}, {24, 45, 47, 68}, {72, 45, 95, 68}, {48, 45, 71, 68}};
constexpr float kCornerOffset[5][2] = {{68, 8}, {120, 42}, {106, 107}, {28, 107}, {16, 42}};

using menusprites::Place;
using menusprites::Rect;
using menusprites::UvPicture;
using menusprites::WideGlyphs;

CMMenuStatus* Player() { return GetMenuStatus(); }

// The wheel is drawn whole, at the size of its picture.
void WheelSize(uint16_t* w, uint16_t* h) {
  *w = *h = 0;
  const uint32_t slot = CMPictureList::IndexOfTexture("gogyou");
  // An index at or past the texture count means the picture is not there, and the size stays 0 by
  // 0.
  if (slot >= CMPictureList::GetTextureCount()) return;
  const VtgTextureEntry* e = CMPictureList::GetTexture(slot);
  const VtgTexture* t = e ? e->texture.get() : nullptr;
  if (!t) return;
  *w = static_cast<uint16_t>(VtgTexture__GetLevelWidth(t, 0));
  *h = static_cast<uint16_t>(VtgTexture__GetLevelHeight(t, 0));
}

// Pulse brightness of a counter: brightest (1.5) when restarted at 32.
float Pulse(uint32_t counter) {
  // Folds the counter into a 64-step wave: 32 gives (32 + 16) / 32 = 1.5 and 0 gives 0.5, so a
  // restart at 32 flashes and then dims.
  uint32_t t = counter % 64;
  if (t > 31) t = 64 - t;
  return (static_cast<float>(t) + 16.0f) / 32.0f;
}

}  // namespace

int32_t ElementAtPosition(int32_t p) { return p >= 0 && p < 5 ? kElementAt[p] : 0; }
int32_t PositionOfElement(int32_t e) { return e >= 0 && e < 5 ? kPositionOf[e] : 0; }

// Each of the three cells stands for 100 points and is 20 units wide, so 5 points fill one unit.
// At 250 the fills are 20, 20 and 10; the clamp keeps values below 0 or above 300 inside the
// cells.
int32_t ProficiencyCellFill(int32_t proficiency, int32_t j) {
  return std::clamp(proficiency - 100 * j, 0, 100) / 5;
}

CMElementPanel::~CMElementPanel() { Release(); }

void CMElementPanel::Create(float depth) {
  width_ = WideGlyphs() ? 300.0f : 320.0f;
  CreateMenuWinFrame(&frame_, 2, depth);
  CreateMenuWinBar(&bar_, 2, depth - 1);
  for (int32_t p = 0; p < 5; ++p) {
    sprites_[kMarks + p] = UvPicture("pmenuicon", kMarkUv, 12, 12, depth - 3);
    sprites_[kIcons + p] = UvPicture("pmenuicon", kRowIconUv[p], 19, 19, depth - 3);
    for (int32_t j = 0; j < 3; ++j) {
      // Each row has three pairs, a grey back and a green fill on it. The fill starts with no
      // width and gets it from Layout.
      sprites_[kCells + 6 * p + 2 * j] = Rect(20, 8, depth - 3, 0.5f, 0.5f, 0.5f, 1);
      sprites_[kCells + 6 * p + 2 * j + 1] = Rect(0, 8, depth - 4, 0, 1, 0, 1);
    }
    sprites_[kCorners + p] = UvPicture("gage01", kCornerUv[p], 14, 14, depth);
  }
  if (CMSprite2D* wheel = CreateScreenSpriteByName("gogyou", 0, 0, depth + 3, 0)) {
    WheelSize(&wheel->width, &wheel->height);
    // The edges are inclusive, hence one less than the size; the test for 0 keeps an unknown size
    // from wrapping to 65535.
    wheel->uv = {0, 0, static_cast<uint16_t>(wheel->width ? wheel->width - 1 : 0),
                 static_cast<uint16_t>(wheel->height ? wheel->height - 1 : 0)};
    wheel->flags = (wheel->flags | kSpritePixelExact | kSpriteUvRect) & ~kSpriteVisible;
    sprites_[kWheel] = wheel;
  }
  sprites_[kRing] = UvPicture("gage01", kRingUv[0], 24, 24, depth - 3);
  sprites_[kBar] = Rect(width_ - 12, 18, depth - 2, 1, 1, 1, 0.8f);
  // The HUD counts as built while it holds a status: only a built one follows.
  if (const CMHudWorld& w = HudWorld(); hud::IsBuilt() && w.playerStatus)
    if (CTCharStatus* player = w.playerStatus()) hud::GetState().playerStatus = player;
  if (CMMenuStatus* s = Player()) {
    // The current element starts at full size, so opening the page does not show it growing.
    for (int32_t p = 0; p < 5; ++p) scale[p] = p == PositionOfElement(s->GetElement()) ? 2.0f : 1.0f;
  } else {
    std::fill(std::begin(scale), std::end(scale), 1.0f);
  }
  counterA = counterB = 0;
  SetButtonGuide(3, 1, -1, -1);
}

void CMElementPanel::Release() {
  ReleaseMenuWinFrame(&frame_);
  ReleaseMenuWinBar(&bar_);
  menusprites::FreeAll(sprites_);
}

void CMElementPanel::Layout(float x, float y, float) {
  CMMenuStatus* s = Player();
  const int32_t current = s ? s->GetElement() : 0;
  LayoutMenuWinFrame(&frame_, x, y, width_, 150.0f);
  LayoutMenuWinBar(&bar_, x + 2, y + 120, width_ - 9, 0);
  const float cellX = x + (WideGlyphs() ? 214.0f : 244.0f);
  for (int32_t p = 0; p < 5; ++p) {
    const int32_t e = kElementAt[p];
    if (CMSprite2D* mark = sprites_[kMarks + p]) {
      mark->uv = e == current ? kActiveMarkUv : kMarkUv;
      Place(mark, x + 10, y + 14 + 20.0f * p);
    }
    Place(sprites_[kIcons + p], x + 26, y + 11 + 20.0f * p);
    const int32_t v = s ? s->GetProficiency(e) : 0;
    for (int32_t j = 0; j < 3; ++j) {
      Place(sprites_[kCells + 6 * p + 2 * j], cellX + 22.0f * j, y + 17 + 20.0f * p);
      if (CMSprite2D* fill = sprites_[kCells + 6 * p + 2 * j + 1]) {
        Place(fill, cellX + 22.0f * j, y + 17 + 20.0f * p);
        fill->width = static_cast<uint16_t>(ProficiencyCellFill(v, j));
      }
    }
  }
  // Each call moves a scale by 0.1, so after a change the old icon shrinks from 2 to 1 while the
  // new one grows, over about ten calls.
  const int32_t grow = PositionOfElement(current);
  for (int32_t p = 0; p < 5; ++p)
    scale[p] = p == grow ? std::min(scale[p] + 0.1f, 2.0f) : std::max(scale[p] - 0.1f, 1.0f);
  Place(sprites_[kWheel], x - 144, y + 16);
  // The offsets name icon centres, so half of the 14 unit icon is taken off.
  const float ax = x - 144 - 7, ay = y + 16 - 7;
  for (int32_t p = 0; p < 5; ++p)
    if (CMSprite2D* c = sprites_[kCorners + p]) {
      Place(c, ax + kCornerOffset[p][0], ay + kCornerOffset[p][1]);
      c->scale = scale[p];
    }
  if (CMSprite2D* ring = sprites_[kRing]) {
    ring->uv = kRingUv[kElementAt[selected % 5]];
    // Centred on the corner icon of the selected position.
    Place(ring, ax + kCornerOffset[selected % 5][0] - 5, ay + kCornerOffset[selected % 5][1] - 5);
    ring->scale = scale[selected % 5];
  }
  Place(sprites_[kBar], x + 4, y + 12 + 20.0f * selected);
  ++counterA;
  ++counterB;
}

void CMElementPanel::Show(bool visible, int32_t pictureOffset, int32_t layer) {
  ShowMenuWinFrame(&frame_, visible, pictureOffset, layer);
  ShowMenuWinBar(&bar_, visible, pictureOffset, layer);
  for (CMSprite2D* s : sprites_)
    if (s) {
      s->layer = static_cast<uint8_t>(layer);
      if (visible)
        s->flags |= kSpriteVisible;
      else
        s->flags &= ~kSpriteVisible;
    }
}

void CMElementPanel::SetColour(float r, float g, float b, float a) {
  SetMenuWinFrameColour(&frame_, r, g, b, a);
  SetMenuWinBarColour(&bar_, r, g, b, a);
  menusprites::SetAlpha(sprites_, a);
  // These two override what SetAlpha has just set, so they must follow it. The ring swings between
  // 0.2 and 0.6 of a, the bar between 0.4 and 1.2.
  if (sprites_[kRing]) sprites_[kRing]->a = a * 0.4f * Pulse(counterB);
  if (sprites_[kBar]) sprites_[kBar]->a = a * 0.8f * Pulse(counterA);
}

// Here 255 is not a position but a signal that the element has changed: it restarts the ring's
// pulse and leaves selected alone. A new position restarts the bar's pulse; the same one again
// does nothing.
void CMElementPanel::SetSelected(int32_t p) {
  if (p == 255) {
    counterB = 32;
  } else if (p != selected) {
    counterA = 32;
    selected = static_cast<uint8_t>(p);
  }
}

CMElementPage::CMElementPage() {
  const bool wide = WideGlyphs();
  MakeRoot(12);
  CMWindow* r = Root();
  const int32_t rootY = wide ? 76 : 60;
  if (r) r->SetPosition(154, rootY);
  CMMenuStatus* s = Player();
  const int32_t x = wide ? 148 : 178;
  for (int32_t p = 0; p < 5; ++p) {
    widgets[1 + p] = CreateMessageText(27, p, 48, 12 + 20 * p);
    // The clamp keeps the message in the range 11 to 14, and a missing status shows 11.
    const int32_t level = s ? std::clamp<int32_t>(s->GetElementLevel(kElementAt[p]), 0, 3) : 0;
    widgets[6 + p] = CreateMessageText(25, 11 + level, x + 24, 12 + 20 * p);
  }
  // The page opens on the current element. The text in widget 11 belongs to the position under the
  // cursor, so Update replaces it on each move.
  cursor = static_cast<uint8_t>(PositionOfElement(s ? s->GetElement() : 0));
  widgets[11] = wide ? CreateMessageText(28, cursor, 32, 128) : CreateMessageText(28, cursor, 12, 125);
  AttachWidgets(12);
  RequestMove(154, rootY);
  panel = new CMElementPanel;
  panel->Create(kPanelDepth);
  panel->SetSelected(cursor);
}

void CMElementPage::Update(uint16_t, uint16_t pressed, uint16_t repeat) {
  if (CMMenuMng::IsHelpOpen()) return;
  if (!TakesInput()) pressed = repeat = 0;
  const int32_t before = cursor;
  // One action is taken per update, tested in this order: cancel, confirm, up, down.
  if (pressed & 0x20) {
    CMMenuMng::RequestGroup(0);
    PlaySoundEffect(370);
  } else if (pressed & 0x40) {
    CMMenuStatus* s = Player();
    const int32_t e = kElementAt[cursor % 5];
    // Confirming the element already in use does nothing, not even a sound.
    if (s && s->GetElement() != e) {
      s->ChangeElement(e, false);
      PlaySoundEffect(369);
      if (panel) panel->SetSelected(255);
    }
  } else if (repeat & 0x08) {
    // Moving past an end wraps to the other one, with sound 370 in place of 367.
    const bool wrap = cursor == 0;
    cursor = static_cast<uint8_t>(wrap ? 4 : cursor - 1);
    PlaySoundEffect(wrap ? 370 : 367);
  } else if (repeat & 0x02) {
    const bool wrap = cursor == 4;
    cursor = static_cast<uint8_t>(wrap ? 0 : cursor + 1);
    PlaySoundEffect(wrap ? 370 : 367);
  }
  // Covers moves alone: a changed element leaves the cursor where it is, and Layout reads the new
  // element by itself.
  if (cursor != before) {
    SetMessageText(TextWidget(11), 28, cursor);
    if (panel) panel->SetSelected(cursor);
  }
  ApplyMove();
  LayoutPanelAtRoot(panel, kPanelDepth);
}

void CMElementPage::Show(uint8_t visible, int32_t style) {
  const bool active = CMMenuMng::IsFocused(6) && !CMMenuMng::IsHelpOpen();
  // A style of -1 becomes 2 with focus and 3 without; open help counts as lost focus.
  if (style == -1) style = active ? 2 : 3;
  static constexpr float kBlue[3] = {0.0f, 0.0f, 0.5f};
  UpdateFade(this, Root(), panel, visible, style, 1, kBlue, 1.0f);
}
