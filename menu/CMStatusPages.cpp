// The status screen's two pages, the condition summary and their panels.
#include "menu/CMStatusPages.h"

#include <algorithm>

#include "core/CMMessageArg.h"
#include "iface/CMParticleMng.h"
#include "iface/CMSoundMng.h"
#include "iface/CMSprite2D.h"
#include "menu/CMMenuMng.h"
#include "menu/CMMenuStatus.h"
#include "menu/MenuSprites.h"
#include "rules/CMSaveBlock.h"
#include "rules/CTCharStatus.h"  // the defeat counter
#include "ui/CMWindowText.h"
#include "ui/UiLanguage.h"

// Builds and refreshes the status screen's two pages and the condition summary, with the frames,
// gauges and icons behind them. Each constructor creates the labels with starting values and then
// the panel; Refresh rewrites the labels from the player's status and lays the panel out at the
// root. Show runs the fade and calls Refresh when that returns -1. This flag tells which status
// page is in front, 0 for the first and 1 for the second. Both pages test it for input and
// display, so it has to change together with the focus.
uint8_t showingSecondPage = 0;

namespace {

constexpr float kPanelDepth = 90.0f;
// The element shown on each row; row 1, for example, shows element 3. Level labels, icons and
// proficiency bars all use this order and so stay on matching rows.
constexpr int32_t kRowElement[5] = {0, 3, 1, 4, 2};
constexpr uint8_t kWarning[4] = {255, 0, 240, 255};
constexpr uint8_t kBonus[4] = {30, 220, 240, 255};
constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
constexpr CMSpriteUv kIconUv = {100, 0, 111, 11};
constexpr CMSpriteUv kCurrentIconUv = {113, 0, 124, 11};
constexpr CMSpriteUv kAbilityUv = {100, 13, 111, 25};

using menusprites::FreeAll;
using menusprites::WideGlyphs;

CMMenuStatus* Player() { return GetMenuStatus(); }

// The sprite is made at 0, 0 and gets its place from a panel's Layout. A failed creation gives
// null, which Place accepts.
CMSprite2D* Rect(float w, float h, float depth, float r, float g, float b) {
  CMSprite2D* s = CreateScreenRectSprite(0, 0, w, h, depth, 0);
  if (s) s->r = r, s->g = g, s->b = b;
  return s;
}

CMSprite2D* Icon(const CMSpriteUv& uv, int32_t w, int32_t h, float depth) {
  CMSprite2D* s = CreateScreenSprite(FindScreenSpriteTexture("pmenuicon"), depth);
  if (!s) return nullptr;
  s->flags |= kSpritePixelExact | kSpriteUvRect;
  s->uv = uv;
  s->width = static_cast<uint16_t>(w);
  s->height = static_cast<uint16_t>(h);
  return s;
}

// A negative width keeps the sprite's own width, so 0 remains usable for an empty bar.
void Place(CMSprite2D* s, float x, float y, int32_t width = -1) {
  if (!s) return;
  s->x = x, s->y = y;
  if (width >= 0) s->width = static_cast<uint16_t>(width);
}

void ShowSprite(CMSprite2D* s, bool on, int32_t layer) { menusprites::Show(s, on, layer); }

// The three gauges {background, base, bonus} from sprite 0.
void MakeGauges(CMSprite2D** sprites) {
  // The three parts of a gauge get the depths 87, 86 and 85. Base and bonus start with no width,
  // and LayoutGauges sizes them.
  for (int32_t i = 0; i < 3; ++i) {
    sprites[3 * i] = Rect(64, 8, 87, 0.5f, 0.5f, 0.5f);
    sprites[3 * i + 1] = Rect(0, 8, 86, 0, 1, 0);
    sprites[3 * i + 2] = Rect(0, 8, 85, 0, 180.0f / 255.0f, 1);
  }
}

void LayoutGauges(CMSprite2D** sprites, CMMenuStatus* s, float x, float y) {
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t base = s ? s->GetStat(i, 1) : 0;
    // The second argument of GetStat is a set of bits: 1 alone asks for the base value, 2 | 1 for
    // the total.
    const int32_t total = s ? s->GetStat(i, 2 | 1) : 0;
    const int32_t baseWidth = StatusGaugeWidth(base);
    const float gy = y + 14.0f * i;
    Place(sprites[3 * i], x, gy);
    Place(sprites[3 * i + 1], x, gy, baseWidth);
    // The bonus bar starts where the base bar ends. A base of 50 and a total of 80 give 16 pixels
    // and then 64 * 30 / 200 = 9. A total below the base gives a bonus bar without width.
    Place(sprites[3 * i + 2], x + baseWidth, gy, StatusGaugeWidth(std::max(total - base, 0)));
  }
}

void SetNumbers(CMWindowText* t, int32_t group, int32_t index, int32_t a, int32_t b) {
  const CMMessageArg args[2] = {CMMessageArg::Number(a), CMMessageArg::Number(b)};
  if (t) SetFormattedMessageText(t, group, index, args, 2);
}

void SetValue(CMWindowText* t, int32_t group, int32_t index, int32_t v) {
  const CMMessageArg arg = CMMessageArg::Number(v, 3);
  if (t) SetFormattedMessageText(t, group, index, &arg, 1);
}

CMWindowText* Formatted(int32_t group, int32_t index, int32_t v, uint8_t digits, int32_t x, int32_t y) {
  const CMMessageArg arg = CMMessageArg::Number(v, digits);
  return CreateFormattedMessageText(group, index, &arg, 1, x, y);
}

void Colour(CMWindow* w, const uint8_t* rgba) {
  if (w) w->SetColor(rgba);
}

bool Lowered(CMMenuStatus* s, int32_t i) { return s && s->HasStatDown() && s->GetStatDownStat() == i; }

int32_t MainValue(CMMenuStatus* s, int32_t i) { return s ? s->GetStat(i, 3) : 0; }

// Covers the slots from from up to, but not including, to. Empty slots are skipped, since the
// pages leave some of them null with wide glyphs.
void AddAll(CMWindow** widgets, int32_t from, int32_t to) {
  CMWindow* root = widgets[0];
  for (int32_t i = from; i < to; ++i)
    if (root && widgets[i]) root->AddChild(widgets[i]);
}

// Lays a condition list out from the first widget's y: rows that hold
// stand 16 pixels apart, the others are hidden.
struct ListEntry {
  int32_t first, count;  // widgets
  bool holds;
};
// The top y is read from the first widget. That widget is either set to this same y or left alone,
// so the list does not drift when it is laid out again. xs needs one position for each widget of
// the longest entry that holds.
void LayoutList(CMWindow** widgets, const ListEntry* entries, int32_t n, const int32_t* xs, int32_t valueDy) {
  float y = widgets[entries[0].first] ? widgets[entries[0].first]->GetY() : 0.0f;
  for (int32_t e = 0; e < n; ++e) {
    for (int32_t k = 0; k < entries[e].count; ++k)
      if (CMWindow* w = widgets[entries[e].first + k]) w->SetVisible(false);
    if (!entries[e].holds) continue;
    for (int32_t k = 0; k < entries[e].count; ++k)
      if (CMWindow* w = widgets[entries[e].first + k]) {
        w->SetPosition(xs[k], static_cast<int32_t>(y) + (k == 2 ? valueDy : 0));
        w->SetVisible(true);
      }
    y += 16.0f;
  }
}

}  // namespace

// The full 64 pixels stand for 200, so 50 gives 16. Values outside 0 to 200 are clamped.
int32_t StatusGaugeWidth(int32_t value) { return 64 * std::clamp(value, 0, 200) / 200; }

// Each segment stands for 100 points. With a gauge of 250, segments 0 and 1 are full at 32 pixels
// and segment 2 gets 50 * 32 / 100 = 16. A negative gauge counts as 0.
int32_t SpiritSegmentFill(int32_t gauge, int32_t j) {
  int32_t v = std::max(gauge, 0);
  for (int32_t k = 0; k < j; ++k) v = v >= 100 ? v - 100 : 0;
  return v >= 100 ? 32 : v * 32 / 100;
}

// ---- CMStatusPanel

CMStatusPanel::~CMStatusPanel() { Release(); }

// Kind 0 serves the first page: sprites 0 to 8 are the stat gauges, 9 to 13 the element icons, and
// 14 to 43 the background and fill of the 15 proficiency segments in turn. Any other kind gets two
// bars and the ability icons. Layout and Show read kind_ to know which parts exist, so Create has
// to run before them.
void CMStatusPanel::Create(int32_t kind, float depth) {
  kind_ = kind;
  CreateMenuWinFrame(&frame_, 2, depth);
  if (kind == 0) {
    CreateMenuWinBar(&bars_[0], 2, 89);
    CreateMenuWinBar(&bars_[1], 2, 87);
    CreateMenuWinBar(&bars_[2], 1, 88);
    CreateMenuWinTab(&tab_, 1, 89);
    MakeGauges(sprites_);
    CMMenuStatus* s = Player();
    for (int32_t k = 0; k < 5; ++k)
      sprites_[9 + k] = Icon(s && s->GetElement() == kRowElement[k] ? kCurrentIconUv : kIconUv, 12, 12, 87);
    for (int32_t c = 0; c < 15; ++c) {
      sprites_[14 + 2 * c] = Rect(20, 8, 87, 0.5f, 0.5f, 0.5f);
      sprites_[15 + 2 * c] = Rect(0, 8, 86, 0, 1, 0);
    }
  } else {
    CreateMenuWinBar(&bars_[0], 1, 89);
    CreateMenuWinBar(&bars_[1], 2, 88);
    for (int32_t i = 0; i < kSprites1; ++i) sprites_[i] = Icon(kAbilityUv, 12, 13, 87);
  }
}

void CMStatusPanel::Release() {
  ReleaseMenuWinFrame(&frame_);
  for (MenuWinFrame& b : bars_) ReleaseMenuWinBar(&b);
  ReleaseMenuWinTab(&tab_);
  FreeAll(sprites_);
}

void CMStatusPanel::Layout(float x, float y, float) {
  const bool wide = WideGlyphs();
  // Wide glyphs get the narrower frame, with the dividing bar and the gauges moved left to match.
  const float w = wide ? 370.0f : 460.0f, split = wide ? 170.0f : 210.0f, g = wide ? 96.0f : 136.0f;
  CMMenuStatus* s = Player();
  if (kind_ == 0) {
    LayoutMenuWinFrame(&frame_, x, y, w, 180);
    LayoutMenuWinBar(&bars_[0], x + 2, y + 22, w - 10, 0);
    LayoutMenuWinBar(&bars_[1], x + 2, y + 77, split - 1, 0);
    LayoutMenuWinBar(&bars_[2], x + split, y + 24, 0, 154);
    LayoutMenuWinTab(&tab_, x, y - 19, 260, 20);
    LayoutGauges(sprites_, s, x + g, y + 34);
    for (int32_t k = 0; k < 5; ++k) {
      const int32_t e = kRowElement[k];
      if (CMSprite2D* icon = sprites_[9 + k]) {
        // Chosen again at each layout, so a change of element after Create still moves the
        // highlighted icon.
        icon->uv = s && s->GetElement() == e ? kCurrentIconUv : kIconUv;
        Place(icon, x + 10, y + 100 + 14.0f * k);
      }
      const int32_t p = s ? s->GetProficiency(e) : 0;
      for (int32_t j = 0; j < 3; ++j) {
        const int32_t c = 3 * k + j;
        const float cx = x + g + 22.0f * j, cy = y + 102 + 14.0f * k;
        Place(sprites_[14 + 2 * c], cx, cy);
        // A segment covers 100 points in 20 pixels, so a proficiency of 150 gives the widths 20,
        // 10 and 0.
        Place(sprites_[15 + 2 * c], cx, cy, std::clamp(p - 100 * j, 0, 100) / 5);
      }
    }
  } else {
    LayoutMenuWinFrame(&frame_, x, y, w, 160);
    LayoutMenuWinBar(&bars_[0], x + split, y + 2, 0, 155);
    LayoutMenuWinBar(&bars_[1], x + 2, y + 100, split - 1, 0);
    Place(sprites_[0], x + 10, y + 26);
    Place(sprites_[1], x + 10, y + 58);
    Place(sprites_[2], x + 10, y + 106);
  }
}

void CMStatusPanel::Show(bool visible, int32_t pictureOffset, int32_t layer) {
  ShowMenuWinFrame(&frame_, visible, pictureOffset, layer);
  ShowMenuWinBar(&bars_[0], visible, pictureOffset, layer);
  ShowMenuWinBar(&bars_[1], visible, pictureOffset, layer);
  if (kind_ == 0) {
    ShowMenuWinBar(&bars_[2], visible, pictureOffset, layer);
    ShowMenuWinTab(&tab_, visible, pictureOffset, layer);
    for (CMSprite2D* sp : sprites_) ShowSprite(sp, visible, layer);
  } else {
    CMMenuStatus* s = Player();
    // An icon needs its ability as well as a visible page; without a status object it stays
    // hidden.
    ShowSprite(sprites_[0], visible && s && s->HasAbility0(), layer);
    ShowSprite(sprites_[1], visible && s && s->HasAbility1(), layer);
    // The third icon is created and placed like the others but kept hidden whatever the status
    // says.
    ShowSprite(sprites_[2], false, layer);
  }
}

void CMStatusPanel::SetColour(float r, float g, float b, float a) {
  SetMenuWinFrameColour(&frame_, r, g, b, a);
  for (MenuWinFrame& bar : bars_) SetMenuWinBarColour(&bar, r, g, b, a);
  SetMenuWinTabColour(&tab_, r, g, b, a);
  // The sprites take the alpha alone, so gauges and icons keep their own colours when the frame's
  // colour changes.
  menusprites::SetAlpha(sprites_, a);
}

// ---- Page 1

namespace {

// Input counts only for the page in front, and only while help is closed. toOther is the button
// mask that leads to the other page, and other is that page's number. Because 0x20 is tested
// first, it wins when both are pressed together.
void StatusPageInput(CMMenuPage* page, uint16_t pressed, uint8_t mine, uint16_t toOther, int32_t other) {
  if (CMMenuMng::IsHelpOpen() || showingSecondPage != mine || !page->TakesInput()) return;
  if (pressed & 0x20) {
    CMMenuMng::RequestGroup(0);
    PlaySoundEffect(370);
  } else if (pressed & toOther) {
    // Flag and focus change in the same step, since StatusPageShow counts a page as active only
    // when both point to it.
    showingSecondPage = static_cast<uint8_t>(1 - mine);
    CMMenuMng::SetFocus(other);
    PlaySoundEffect(375);
  }
}

// Returns UpdateFade's result for the page at its place in front (mine).
int32_t StatusPageShow(CMMenuPage* page, CMMenuPanel* panel, int32_t id, uint8_t mine, uint8_t visible,
                       int32_t style) {
  const bool active = CMMenuMng::IsFocused(id) && showingSecondPage == mine && !CMMenuMng::IsHelpOpen();
  // Without a given style, the active page fades with style 3 and the other one with style 2.
  if (style == -1) style = active ? 3 : 2;
  static constexpr float kBlue[3] = {0.0f, 0.0f, 0.5f};
  // A page that is not active is asked to hide whatever visible says, and its alpha limit drops to
  // 0.5.
  return CMMenuPage::UpdateFade(page, page->Root(), panel, active ? visible : 0, style, 1, kBlue,
                                active ? 1.0f : 0.5f);
}

}  // namespace

CMStatusPage::CMStatusPage() {
  // Building the page puts the first page in front again, whichever one was there before.
  showingSecondPage = 0;
  const bool wide = WideGlyphs();
  // Refresh relies on these slots: 1 and 2 level and HP, 3 to 5 the stats, 7 to 16 name and level
  // of each element, 18 to 27 the first condition list, 28 to 39 the second, 40 the page counter
  // and 41 to 43 the separate stat values. The last three stay null with wide glyphs.
  MakeRoot(44);
  const int32_t rootX = wide ? 47 : 7;
  if (CMWindow* r = Root()) r->SetPosition(rootX, 70);
  CMMenuStatus* s = Player();
  {
    const CMMessageArg a[2] = {CMMessageArg::Number(s ? s->GetLevel() : 0),
                               CMMessageArg::Number(s ? s->GetExpToNextLevel() : 0)};
    widgets[1] = CreateFormattedMessageText(25, 0, a, 2, 8, -16);
    const CMMessageArg b[2] = {CMMessageArg::Number(s ? s->GetHp() : 0), CMMessageArg::Number(s ? s->GetMaxHp() : 0)};
    widgets[2] = CreateFormattedMessageText(25, 1, b, 2, 8, 5);
  }
  for (int32_t i = 0; i < 3; ++i) {
    widgets[3 + i] = Formatted(25, 2 + i, MainValue(s, i), 3, wide ? 24 : 8, 28 + 14 * i);
    if (Lowered(s, i)) Colour(widgets[3 + i], kWarning);
    if (!wide) {
      widgets[41 + i] = Formatted(25, 55, MainValue(s, i), 3, 108, 28 + 14 * i);
      if (Lowered(s, i)) Colour(widgets[41 + i], kWarning);
    }
  }
  widgets[6] = CreateMessageText(25, 5, 8, 82);
  for (int32_t k = 0; k < 5; ++k) {
    widgets[7 + 2 * k] = CreateMessageText(25, 6 + k, 24, 98 + 14 * k);
    // The clamp keeps the message index within 11 to 14, one text for each level from 0 to 3.
    const int32_t level = s ? std::clamp<int32_t>(s->GetElementLevel(kRowElement[k]), 0, 3) : 0;
    widgets[8 + 2 * k] = CreateMessageText(25, 11 + level, wide ? 48 : 88, 98 + 14 * k);
  }
  widgets[17] = CreateMessageText(25, 15, wide ? 177 : 217, 26);
  // First list: widgets 18.. (bullet + name for the two ailments, a name for the rest).
  int32_t w = 18;
  // Entry e of a list named by line at x; the first two are ailments.
  auto condition = [&](int32_t e, int32_t line, int32_t x) {
    // Ailments get a bullet and a name 16 pixels to its right, both in the warning colour; other
    // entries are a name alone. The colour is returned so that a value label can match its name.
    const uint8_t* colour = e < 2 ? kWarning : kBonus;
    if (e < 2) {
      widgets[w] = CreateMessageText(25, 16, x, 42);
      Colour(widgets[w++], colour);
    }
    widgets[w] = CreateMessageText(25, line, e < 2 ? x + 16 : x, 42);
    Colour(widgets[w++], colour);
    return colour;
  };
  const int32_t x1 = wide ? 193 : 217;
  // Two entries of two widgets and six of one widget fill slots 18 to 27.
  for (int32_t e = 0; e < 8; ++e) condition(e, 17 + e, x1);
  // Second list: widgets 28..39.
  const int32_t x2 = wide ? 273 : 343, vx = wide ? 289 : 407;
  for (int32_t e = 0; e < 7; ++e) {
    const uint8_t* colour = condition(e, 25 + e, x2);
    // The three stat bonuses add a value after the name. The list so takes 4 + 5 + 3 = 12 slots,
    // 28 to 39, and the values land on 33, 35 and 37, where Refresh looks for them.
    if (e >= 2 && e <= 4) {
      widgets[w] = Formatted(25, 57, s ? MainValue(s, e - 2) - s->GetStat(e - 2, 1) : 0, 0, vx, 42);
      if (auto* t = TextWidget(w)) t->SetFont(2);
      Colour(widgets[w++], colour);
    }
  }
  widgets[40] = CreatePageCounter(26, 0, 1, 2, wide ? 316 : 406);
  AddAll(widgets, 1, 44);
  // The entries of each list were all created at y 42 on top of each other, so they stay hidden
  // until Refresh gives those that hold a row of their own.
  for (int32_t i = 18; i < 40; ++i)
    if (widgets[i]) widgets[i]->SetVisible(false);
  RequestMove(rootX, 70);
  panel = new CMStatusPanel;
  panel->Create(0, kPanelDepth);
}

void CMStatusPage::Refresh() {
  const bool wide = WideGlyphs();
  CMMenuStatus* s = Player();
  SetNumbers(TextWidget(1), 25, 0, s ? s->GetLevel() : 0, s ? s->GetExpToNextLevel() : 0);
  SetNumbers(TextWidget(2), 25, 1, s ? s->GetHp() : 0, s ? s->GetMaxHp() : 0);
  for (int32_t i = 0; i < 3; ++i) SetValue(TextWidget(3 + i), 25, 2 + i, MainValue(s, i));
  for (int32_t k = 0; k < 5; ++k) {
    const int32_t level = s ? std::clamp<int32_t>(s->GetElementLevel(kRowElement[k]), 0, 3) : 0;
    if (auto* t = TextWidget(8 + 2 * k)) SetMessageText(t, 25, 11 + level);
  }
  // Each entry gives the first slot, the number of widgets and whether the condition holds. The
  // order must match the constructor's; the last entry does not hold, so its label stays hidden.
  const ListEntry first[8] = {{18, 2, s && s->HasAilmentA()},       {20, 2, s && s->HasStatDown()},
                              {22, 1, s && s->HasTimer98()},    {23, 1, s && s->HasTimer100()},
                              {24, 1, s && s->HasBuffTimer96()}, {25, 1, s && s->WearsItem54()},
                              {26, 1, s && s->WearsItem57()},    {27, 1, false}};
  const int32_t x1 = wide ? 193 : 217;
  const int32_t xs1[2] = {x1, x1 + 16}, xs1Name[1] = {x1};
  // Rows of one widget stand at the bullet's x.
  LayoutList(widgets, first, 2, xs1, 0);
  {
    // The rest of the list continues below the rows placed so far.
    float y = widgets[18] ? widgets[18]->GetY() : 0.0f;
    // LayoutList leaves slot 18 at the top y, so the rows it used are counted again here. If just
    // one of the two ailments holds, the first name below goes to y + 16.
    for (int32_t e = 0; e < 2; ++e) y += first[e].holds ? 16.0f : 0.0f;
    for (int32_t e = 2; e < 8; ++e) {
      CMWindow* wdg = widgets[first[e].first];
      if (!wdg) continue;
      wdg->SetVisible(false);
      if (!first[e].holds) continue;
      wdg->SetPosition(xs1Name[0], static_cast<int32_t>(y));
      wdg->SetVisible(true);
      y += 16.0f;
    }
  }
  const int32_t x2 = wide ? 273 : 343, vx = wide ? 289 : 407;
  // A stat's bonus row appears for a buff or for an accessory bonus, even when the difference
  // shown next to it is 0.
  auto bonus = [&](int32_t i) { return s && (s->HasStatBuff(i) || s->GetAccessoryBonus(i) != 0); };
  // Writes the value labels in slots 33, 35 and 37. A total below the base is shown as 0 instead
  // of a negative number.
  for (int32_t i = 0; i < 3; ++i)
    SetValue(TextWidget(33 + 2 * i), 25, 57, s ? std::max(MainValue(s, i) - s->GetStat(i, 1), 0) : 0);
  // Each row carries its own x positions, because the value beside a bonus stands elsewhere than
  // the name beside a bullet.
  struct Row {
    int32_t first, count;
    bool holds;
    int32_t xs[3];
  };
  const Row second[7] = {{28, 2, s && s->HasAilmentB(), {x2, x2 + 16, 0}},
                         {30, 2, s && s->HasAilmentC(), {x2, x2 + 16, 0}},
                         {32, 2, bonus(0), {x2, vx, 0}},
                         {34, 2, bonus(1), {x2, vx, 0}},
                         {36, 2, bonus(2), {x2, vx, 0}},
                         {38, 1, s && s->WearsItem55(), {x2, 0, 0}},
                         {39, 1, s && s->WearsItem56(), {x2, 0, 0}}};
  // Slot 28 belongs to the first row, which is placed at this y or not moved at all, so the top of
  // the list stays put over repeated refreshes.
  float y = widgets[28] ? widgets[28]->GetY() : 0.0f;
  for (int32_t e = 0; e < 7; ++e) {
    const Row& r = second[e];
    for (int32_t k = 0; k < r.count; ++k)
      if (CMWindow* wdg = widgets[r.first + k]) wdg->SetVisible(false);
    if (!r.holds) continue;
    for (int32_t k = 0; k < r.count; ++k)
      if (CMWindow* wdg = widgets[r.first + k]) {
        // With wide glyphs the value begins only 16 pixels right of where the name begins, and it
        // is set 6 pixels lower; otherwise it stands 64 pixels to the right on the same line.
        const bool value = e >= 2 && e <= 4 && k == 1;
        wdg->SetPosition(r.xs[k], static_cast<int32_t>(y) + (value && wide ? 6 : 0));
        wdg->SetVisible(true);
      }
    y += 16.0f;
  }
  if (!wide)
    for (int32_t i = 0; i < 3; ++i) SetValue(TextWidget(41 + i), 25, 55, MainValue(s, i));
  // The pending move is applied before the panel is laid out at the root, so frame and labels end
  // up together.
  ApplyMove();
  LayoutPanelAtRoot(panel, 90);
}

// 0x04 leads on to page 2; the second page answers to 0x01 for the way back.
void CMStatusPage::Update(uint16_t, uint16_t pressed, uint16_t) { StatusPageInput(this, pressed, 0, 0x04, 2); }

void CMStatusPage::Show(uint8_t visible, int32_t style) {
  if (StatusPageShow(this, panel, 1, 0, visible, style) == -1) Refresh();
}

// ---- Page 2

CMStatusPage2::CMStatusPage2() {
  const int32_t lang = UiLanguage();
  const bool wide = WideGlyphs();
  MakeRoot(23);
  const int32_t rootX = wide ? 47 : 7;
  if (CMWindow* r = Root()) r->SetPosition(rootX, 74);
  // Selects the column in the x tables below: languages 0, 2 and 3 have one each, and the others
  // share the last.
  const int32_t li = lang == 0 ? 0 : lang == 2 ? 1 : lang == 3 ? 2 : 3;
  static constexpr int32_t kX3[4] = {40, 24, 8, 8}, kX4[4] = {24, 8, -8, -8}, kX5[4] = {40, 24, 8, 8};
  widgets[1] = CreateMessageText(25, 32, 8, 6);
  widgets[2] = CreateMessageText(25, 33, 24, 24);
  widgets[3] = CreateMessageText(25, 34, kX3[li], 40);
  widgets[4] = CreateMessageText(25, 35, kX4[li], 56);
  widgets[5] = CreateMessageText(25, 36, kX5[li], 56);
  widgets[6] = CreateMessageText(25, 37, 40, 88);
  widgets[7] = CreateMessageText(25, 38, 88, 88);
  widgets[8] = CreateMessageText(25, 39, 40, 104);
  widgets[9] = CreateMessageText(25, 40, 88, 104);
  CMMenuStatus* s = Player();
  widgets[10] = CreateMessageText(25, 41, 8, 104);
  widgets[11] = Formatted(25, 42, s ? s->GetMoney() : 0, 0, 72, 104);
  widgets[12] = CreateMessageText(25, 43, 8, 120);
  widgets[13] = Formatted(25, 44, s ? s->GetIron() : 0, 0, 72, 120);
  const int32_t lx = wide ? 180 : 220, vx = wide ? 292 : 352;
  widgets[14] = CreateMessageText(25, 45, lx, 8);
  widgets[15] = Formatted(25, 46, static_cast<int32_t>(GetDefeatCounter()), 0, vx, 8);
  widgets[16] = CreateMessageText(25, 47, lx, 24);
  // Starts at 0 until Refresh fills in the collection percentage.
  widgets[17] = Formatted(25, 48, 0, 0, vx, 24);
  widgets[18] = CreateMessageText(25, 49, lx, 40);
  widgets[19] = CreateMessageText(25, 50, vx, 40);
  widgets[20] = CreateMessageText(25, 51, lx, 56);
  widgets[21] = CreateMessageText(25, 52, vx, 56);
  widgets[22] = CreatePageCounter(26, 1, 2, 2, wide ? 316 : 406);
  AddAll(widgets, 1, 23);
  // Slots 2, 3 and 5 depend on ability 0, while 4 and 6 to 9 are hidden in any case. Refresh does
  // not touch their visibility, so it is settled here.
  const bool ability = s && s->HasAbility0();
  for (int32_t i : {2, 3, 5})
    if (widgets[i]) widgets[i]->SetVisible(ability);
  for (int32_t i : {4, 6, 7, 8, 9})
    if (widgets[i]) widgets[i]->SetVisible(false);
  RequestMove(rootX, 74);
  panel = new CMStatusPanel;
  panel->Create(1, kPanelDepth);
}

void CMStatusPage2::Refresh() {
  CMMenuStatus* s = Player();
  // Without a status object, money, iron and percentage read 0. The defeat count and the two play
  // times come from other sources and are shown regardless.
  const CMMessageArg money = CMMessageArg::Number(s ? s->GetMoney() : 0),
                     iron = CMMessageArg::Number(s ? s->GetIron() : 0),
                     defeats = CMMessageArg::Number(static_cast<int32_t>(GetDefeatCounter())),
                     percent = CMMessageArg::Number(s ? s->GetCollectionPercent() : 0);
  SetFormattedMessageText(TextWidget(11), 25, 42, &money, 1);
  SetFormattedMessageText(TextWidget(13), 25, 44, &iron, 1);
  SetFormattedMessageText(TextWidget(15), 25, 46, &defeats, 1);
  SetFormattedMessageText(TextWidget(17), 25, 48, &percent, 1);
  SetPlayTimeText(TextWidget(19), static_cast<int32_t>(GetPlayTime(0)));
  SetPlayTimeText(TextWidget(21), static_cast<int32_t>(GetPlayTime(1)));
  ApplyMove();
  LayoutPanelAtRoot(panel, 90);
}

void CMStatusPage2::Update(uint16_t, uint16_t pressed, uint16_t) { StatusPageInput(this, pressed, 1, 0x01, 1); }

void CMStatusPage2::Show(uint8_t visible, int32_t style) {
  if (StatusPageShow(this, panel, 2, 1, visible, style) == -1) Refresh();
}

// ---- Page 3

CMConditionPanel::~CMConditionPanel() { Release(); }

// Sprites 0 to 8 are the three stat gauges; 9 to 14 are the background and fill of the three
// spirit segments in turn.
void CMConditionPanel::Create(float depth) {
  CreateMenuWinFrame(&frame_, 2, depth);
  CreateMenuWinBar(&bars_[0], 2, 89);
  CreateMenuWinBar(&bars_[1], 2, 87);
  CreateMenuWinBar(&bars_[2], 1, 88);
  MakeGauges(sprites_);
  for (int32_t j = 0; j < 3; ++j) {
    sprites_[9 + 2 * j] = Rect(32, 8, 87, 0.5f, 0.5f, 0.5f);
    sprites_[10 + 2 * j] = Rect(0, 8, 86, 0, 1, 0);
  }
}

void CMConditionPanel::Release() {
  ReleaseMenuWinFrame(&frame_);
  for (MenuWinFrame& b : bars_) ReleaseMenuWinBar(&b);
  FreeAll(sprites_);
}

void CMConditionPanel::Layout(float x, float y, float) {
  const bool wide = WideGlyphs();
  const float w = wide ? 249.0f : 269.0f, g = wide ? 76.0f : 96.0f, c = wide ? 48.0f : 63.0f;
  CMMenuStatus* s = Player();
  LayoutMenuWinFrame(&frame_, x, y, w, 120);
  LayoutMenuWinBar(&bars_[0], x + 2, y + 40, w - 10, 0);
  LayoutMenuWinBar(&bars_[1], x + 2, y + 64, 166, 0);
  LayoutMenuWinBar(&bars_[2], x + 166, y + 42, 0, 76);
  LayoutGauges(sprites_, s, x + g, y + 76);
  for (int32_t j = 0; j < 3; ++j) {
    // Segments 32 pixels wide at steps of 34 leave a gap of 2 pixels between them.
    Place(sprites_[9 + 2 * j], x + c + 34.0f * j, y + 50);
    Place(sprites_[10 + 2 * j], x + c + 34.0f * j, y + 50, SpiritSegmentFill(s ? s->GetSpiritGauge() : 0, j));
  }
}

void CMConditionPanel::Show(bool visible, int32_t pictureOffset, int32_t layer) {
  ShowMenuWinFrame(&frame_, visible, pictureOffset, layer);
  for (MenuWinFrame& b : bars_) ShowMenuWinBar(&b, visible, pictureOffset, layer);
  for (CMSprite2D* s : sprites_) ShowSprite(s, visible, layer);
}

void CMConditionPanel::SetColour(float r, float g, float b, float a) {
  SetMenuWinFrameColour(&frame_, r, g, b, a);
  for (MenuWinFrame& bar : bars_) SetMenuWinBarColour(&bar, r, g, b, a);
  menusprites::SetAlpha(sprites_, a);
}

CMConditionPage::CMConditionPage() {
  const bool wide = WideGlyphs();
  // Slots 1 and 2 hold HP and a fixed text, 3 to 5 the stats, 6 to 13 four pairs of bullet and
  // name, and 14 to 16 the separate stat values, which stay null with wide glyphs.
  MakeRoot(17);
  if (CMWindow* r = Root()) r->SetPosition(8, 60);
  CMMenuStatus* s = Player();
  const CMMessageArg hp[2] = {CMMessageArg::Number(s ? s->GetHp() : 0), CMMessageArg::Number(s ? s->GetMaxHp() : 0)};
  widgets[1] = CreateFormattedMessageText(25, 1, hp, 2, 8, 4);
  widgets[2] = CreateMessageText(25, 53, 8, 44);
  for (int32_t i = 0; i < 3; ++i) {
    widgets[3 + i] = Formatted(25, 54 + i, MainValue(s, i), 3, 8, 70 + 14 * i);
    if (!wide) widgets[14 + i] = Formatted(25, 55, MainValue(s, i), 3, 70, 70 + 14 * i);
  }
  // Message indexes of the condition names. Their order has to match holds in Refresh, which pairs
  // the two by position.
  static constexpr int32_t kNames[4] = {17, 18, 25, 26};
  const int32_t bx = wide ? 180 : 170;
  for (int32_t c = 0; c < 4; ++c) {
    widgets[6 + 2 * c] = CreateMessageText(25, 16, bx, 48);
    widgets[7 + 2 * c] = CreateMessageText(25, kNames[c], bx + 16, 48);
    Colour(widgets[6 + 2 * c], kWarning);
    Colour(widgets[7 + 2 * c], kWarning);
  }
  AddAll(widgets, 1, 17);
  for (int32_t i = 6; i < 14; ++i)
    if (widgets[i]) widgets[i]->SetVisible(false);
  RequestMove(8, 60);
  panel = new CMConditionPanel;
  panel->Create(kPanelDepth);
}

void CMConditionPage::Refresh() {
  const bool wide = WideGlyphs();
  CMMenuStatus* s = Player();
  SetNumbers(TextWidget(1), 25, 1, s ? s->GetHp() : 0, s ? s->GetMaxHp() : 0);
  for (int32_t i = 0; i < 3; ++i) {
    SetValue(TextWidget(3 + i), 25, 2 + i, MainValue(s, i));
    // The colour is set in both cases, so a stat that is no longer lowered turns white again.
    Colour(widgets[3 + i], Lowered(s, i) ? kWarning : kWhite);
    if (!wide) {
      SetValue(TextWidget(14 + i), 25, 55, MainValue(s, i));
      Colour(widgets[14 + i], Lowered(s, i) ? kWarning : kWhite);
    }
  }
  const bool holds[4] = {s && s->HasAilmentA(), s && s->HasStatDown(), s && s->HasAilmentB(), s && s->HasAilmentC()};
  const int32_t bx = wide ? 180 : 170;
  // Slot 6 is placed at this y or not moved, so the list keeps its top. The fallback of 48 is the
  // y the constructor gave the labels.
  int32_t y = widgets[6] ? static_cast<int32_t>(widgets[6]->GetY()) : 48;
  for (int32_t c = 0; c < 4; ++c) {
    CMWindow* bullet = widgets[6 + 2 * c];
    CMWindow* name = widgets[7 + 2 * c];
    if (bullet) bullet->SetVisible(false);
    if (name) name->SetVisible(false);
    // Conditions that do not hold take no row. Starting at 48, if only the second and fourth hold
    // they stand at 48 and 64.
    if (!holds[c]) continue;
    if (bullet) bullet->SetPosition(bx, y), bullet->SetVisible(true);
    if (name) name->SetPosition(bx + 16, y), name->SetVisible(true);
    y += 16;
  }
  ApplyMove();
  LayoutPanelAtRoot(panel, 90);
}

void CMConditionPage::Update(uint16_t, uint16_t, uint16_t) {
  // With help open the test stops before TakeRequest, so a request for this page is not taken
  // until help is closed.
  if (!CMMenuMng::IsHelpOpen() && CMMenuMng::TakeRequest(3)) Refresh();
}

void CMConditionPage::Show(uint8_t visible, int32_t style) {
  // The summary is dimmed to half while help is open instead of being hidden.
  const float alphaMax = CMMenuMng::IsHelpOpen() ? 0.5f : 1.0f;
  if (style == -1) style = 0;
  if (!CMMenuMng::IsFocused(3)) {
    const int32_t mode = CMMenuMng::GetMode();
    // In modes other than these the summary stays visible even though another page has the focus.
    if (mode == 1 || mode == 2 || mode == 3 || mode == 5 || mode == 6) visible = 0;
  }
  static constexpr float kBlack[3] = {0.0f, 0.0f, 0.0f};
  if (UpdateFade(this, Root(), panel, visible, style, 1, kBlack, alphaMax) == -1) Refresh();
}
