// The versus set-up's shared steps: the field and time limit the creating
// player chooses, the banner that ends the set-up and the guide line.
#include "adhoc/CMVersusPages.h"

#include <cmath>
#include <cstring>

#include "adhoc/CMAdhoc.h"
#include "adhoc/CMAdhocLink.h"
#include "adhoc/CMVersusPages_local.h"
#include "adhoc/NetNotice.h"
#include "adhoc/VersusValues.h"
#include "core/CMPadMng.h"
#include "core/Trace.h"
#include "flow/CMMenuLinks.h"
#include "iface/CMParticleMng.h"
#include "iface/CMSoundMng.h"
#include "iface/CMSprite2D.h"
#include "menu/CMHudImp.h"
#include "menu/CMMenuMng.h"
#include "menu/CMMenuPageTable.h"
#include "rules/CMSaveBlock.h"
#include "rules/CMVersusRecords.h"
#include "rules/CTChainList.h"
#include "rules/CTCharStatus.h"
#include "rules/TechniqueTable.h"
#include "ui/CMWindow.h"
#include "ui/CMWindowButtonGuide.h"
#include "ui/CMWindowText.h"
#include "ui/UiLanguage.h"

using namespace versus;
using namespace versuspages;
// Page 27.
CMVersusFieldPanel::CMVersusFieldPanel(float depth)
    : CMFrameTabPanel(depth, kBlue, depth - 2), depth_(static_cast<int32_t>(depth)) {
  for (int32_t k = 0; k < kVersusStageCount; ++k) {
    // The digit goes in name[6], after the six characters of "field0", and name[7] keeps the zero
    // fill as terminator: k = 0 gives "field01". A single digit allows nine pictures at most.
    char name[8] = "field0";
    name[6] = static_cast<char>('1' + k);
    pictures_[k] = menusprites::UvPicture(name, CMSpriteUv{0, 0, 170, 98}, 171, 99, depth - 3);
  }
}
CMVersusFieldPanel::~CMVersusFieldPanel() {
  FreeAll(pictures_);
}
// Clearing step_ matters for dir 0: Layout then leaves the ring where it stands, even between two
// pictures, so a shrinking ring stops turning. For other values Layout sets the step again.
void CMVersusFieldPanel::SetTurn(int32_t dir, int32_t radius) {
  dir_ = static_cast<int8_t>(dir), radius_ = radius, step_ = 0, counter_ = 32;
}
// Puts five pictures on a ring seen from the front: the sine gives the sideways place, the cosine
// the nearness, which decides draw depth, brightness and front_. The angle moves after the
// placing, so a step shows on the next call.
void CMVersusFieldPanel::Layout(float x, float y, float) {
  float near[5];
  int32_t order[5];
  for (int32_t k = 0; k < 5; ++k) {
    // angle_ is in degrees, and 1.25664 radians are 72 of them, a fifth of the ring. At angle_ 0
    // picture 4 stands at 360 degrees, in front; at 72 it is picture 3.
    const float a = static_cast<float>(angle_) * 0.0174533f + 1.25664f * static_cast<float>(k + 1);
    Place(pictures_[k], x - 85 + static_cast<float>(radius_) * std::sin(a), y - 49);
    near[k] = 0.334f * std::cos(a);
    // Nearest first by insertion; equal nearness keeps the lower index first.
    int32_t j = k;
    while (j > 0 && near[order[j - 1]] < near[k]) order[j] = order[j - 1], --j;
    order[j] = k;
  }
  front_ = order[0];
  for (int32_t i = 0; i < 5; ++i) {
    CMSprite2D* s = pictures_[order[i]];
    if (!s) continue;
    // Nearness runs from -0.334 to 0.334, so brightness runs from about 0.67 to 0.83; the front
    // picture is then set to 1 and to a depth below the others.
    const float c = 1.0f - (1.0f - near[order[i]]) / 4.0f;
    s->depth = static_cast<float>(depth_ + i), s->r = s->g = s->b = c;
  }
  if (CMSprite2D* f = pictures_[front_]) f->depth = static_cast<float>(depth_ - 3), f->r = f->g = f->b = 1;
  // A turn runs on by itself, 9 degrees a call and 8 calls a picture, until the angle is a
  // multiple of 72 and a picture stands in the middle. dir_ lasts one call, so a held direction
  // must come anew through SetTurn.
  if (dir_ > 0)
    step_ = 9;
  else if (dir_ < 0)
    step_ = -9;
  else if (angle_ % 72 == 0)
    step_ = 0;
  angle_ += step_;
  dir_ = 0;
  // Keeps the angle within -359 to 359: 351 + 9 = 360 becomes 0. The remainder test above holds
  // for negative angles too, as -144 % 72 is 0.
  if (angle_ > 359) angle_ -= 360;
  if (angle_ < -359) angle_ += 360;
  LayoutMenuWinFrame(&frame_, x - 91, y - 55, 186, 130);
  LayoutMenuWinTab(&tab_, x - 91, y - 72, 148, 17);
  ++counter_;
}
void CMVersusFieldPanel::Show(bool visible, int32_t pictureOffset, int32_t layer) {
  CMFrameTabPanel::Show(visible, pictureOffset, layer);
  for (CMSprite2D* s : pictures_) menusprites::Show(s, visible, layer);
}
void CMVersusFieldPanel::SetColour(float r, float g, float b, float a) {
  CMFrameTabPanel::SetColour(r, g, b, a);
  menusprites::SetAlpha(pictures_, a);
}

CMVersusFieldPage::CMVersusFieldPage() {
  MakeRoot(3);
  CMWindow* root = Root();
  PlaceRoot(this, 240, 136);
  widgets[1] = AddText(root, 99, 0, -85, -71);
  widgets[2] = AddText(root, 99, 1, Narrow() ? -69 : -85, 49);
  if (root) root->SetVisible(false);
  panel = new CMVersusFieldPanel(90);
  panel->SetTurn(0, 100);
}

CMWindowText* CMVersusFieldPage::Name() const { return TextWidget(2); }

// The pad arguments go unused: SharedPad gives the creator's input on both consoles, so both make
// the same turns and the same choice. Without focus the layout at the end still runs, so a turn
// begun earlier finishes.
void CMVersusFieldPage::Update(uint16_t, uint16_t, uint16_t) {
  if (CMMenuMng::IsHelpOpen()) return;
  const bool live = TakesInput() && CMMenuMng::IsFocused(27);
  // SharedPad stays empty until the exchange has a result, so the exchange is started as soon as
  // the page has focus and takes input; clearing the flag prevents a second start.
  if (live && startPending) {
    startPending = 0;
    CMAdhocLink::StartExchange();
  }
  const CMPadGroup* pad = live ? SharedPad() : nullptr;
  const uint16_t held = pad ? pad->current : 0, pressed = pad ? pad->pressed : 0;
  const int32_t mode = Mode();
  int32_t turn = 0;
  bool turned = false, shrank = false;
  if (mode == kModeFinal) {
    PlaceRoot(this, 236, 88);
  } else {
    if (mode == kModeField) {
      if (pressed & kPadConfirm) {
        CMMenuMng::SetMode(kModeFieldChosen);
        PlaySoundEffect(369);
        if (uint8_t* p = GetVersusProfile()) p[versus::kField] = field;
      } else if (held & kPadLeft) {
        turn = -1, turned = true;
      } else if (held & kPadRight) {
        turn = 1, turned = true;
      }
    }
    // Mode() is read again because the confirm above may have changed it. A radius of 100 closes
    // in 13 steps of 8, down to 4 and then -4, which is put at 1 before focus and mode pass to the
    // time page.
    if (Mode() == kModeFieldChosen) {
      if (radius >= 2) {
        radius -= 8, shrank = true;
      }
      if (radius < 2) {
        radius = 1;
        CMMenuMng::MoveFocus(28);
        CMMenuMng::SetMode(kModeTime);
      }
    }
    if (turned || shrank) panel->SetTurn(turn, radius);
  }
  LayoutPanelAtRoot(panel, 0);
  // The field follows the front picture, not the buttons, so the name and sound change in mid-turn
  // as each picture comes forward.
  if (panel->Front() != field) {
    PlaySoundEffect(375);
    field = static_cast<uint8_t>(panel->Front());
    SetMessageText(Name(), 99, kVersusStageTable[field].nameIndex);
  }
}

void CMVersusFieldPage::Show(uint8_t visible, int32_t style) {
  const bool in = ModeIn(kModeField, kModeFieldChosen) || Mode() == kModeFinal;
  UpdateFade(this, Root(), panel, visible && in, style == -1 ? 3 : style, 1, kFieldColour, 1.0f);
}

// Page 28.
CMVersusTimeLimitPanel::CMVersusTimeLimitPanel(float depth, int32_t width)
    : CMFrameTabPanel(depth, kWhite, depth), width_(width) {
  bar_ = Rect(static_cast<float>(width - 12), 16, depth - 1, 1.999f, 1.999f, 1.999f, 0.5f);
}
CMVersusTimeLimitPanel::~CMVersusTimeLimitPanel() { Free(bar_); }
// The height follows the rows: 4 give 78, the single row left after the choice gives 30. The bar
// belongs to the open list, so with one row it is neither moved nor shown.
void CMVersusTimeLimitPanel::Layout(float x, float y, float) {
  LayoutMenuWinFrame(&frame_, x, y, static_cast<float>(width_), 16.0f * rows_ + 14);
  LayoutMenuWinTab(&tab_, x, y - 17, static_cast<float>(4 * width_ / 5 + (Narrow() ? 0 : 12)), 17);
  if (rows_ == 4) Place(bar_, x + 4, y + 7 + 16.0f * cursor_);
  ++counter_;
}
void CMVersusTimeLimitPanel::Show(bool visible, int32_t pictureOffset, int32_t layer) {
  CMFrameTabPanel::Show(visible, pictureOffset, layer);
  menusprites::Show(bar_, visible && rows_ == 4, layer);
}
void CMVersusTimeLimitPanel::SetColour(float r, float g, float b, float a) {
  CMFrameTabPanel::SetColour(r, g, b, a);
  if (bar_) bar_->a = menusprites::BarAlpha(a, counter_);
}

CMVersusTimeLimitPage::CMVersusTimeLimitPage() {
  width = Narrow() ? 112 : 132;
  // Half the width off 240 centres the panel on a 480 wide screen: 132 gives 174.
  finalX = 240 - width / 2;
  MakeRoot(6);
  CMWindow* root = Root();
  const int32_t x = (Narrow() ? 240 : 230) - width / 2;
  PlaceRoot(this, x, 64);
  widgets[1] = AddText(root, 100, 0, 8, -16);
  // Entry 0 is the heading and entries 1 to 4 the choices, 16 apart to match the bar's step. Entry
  // k sits in widget 1 + k, which Row relies on.
  for (int32_t k = 1; k <= 4; ++k) widgets[1 + k] = AddText(root, 100, k, 8, 5 + 16 * (k - 1));
  if (root) root->SetVisible(false);
  panel = new CMVersusTimeLimitPanel(90, width);
  panel->SetState(0, 4);
}

CMWindowText* CMVersusTimeLimitPage::Row(int32_t k) const {
  return k >= 1 && k <= 4 ? TextWidget(1 + k) : nullptr;
}

// Reads the shared pad, as the field page does, so the cursor moves alike on both consoles. The
// final view and the pause ignore buttons, and cancel has an empty branch: a frame with cancel
// pressed takes neither confirm nor a direction.
void CMVersusTimeLimitPage::Update(uint16_t, uint16_t, uint16_t) {
  if (CMMenuMng::IsHelpOpen()) return;
  const CMPadGroup* pad = TakesInput() && CMMenuMng::IsFocused(28) ? SharedPad() : nullptr;
  const uint16_t pressed = pad ? pad->pressed : 0, repeat = pad ? pad->repeat : 0;
  const int32_t mode = Mode();
  if (mode == kModeFinal) {
    PlaceRoot(this, finalX, 222);
  } else if (mode == kModeTimeChosen) {
    if (countdown > 0) --countdown;
    // The final view begins in the same update that brings the count to 0, without another press.
    if (countdown == 0) CMMenuMng::SetMode(kModeFinal);
  } else if (pressed & kPadCancel) {
  } else if (mode == kModeTime && (pressed & kPadConfirm)) {
    CMMenuMng::SetMode(kModeTimeChosen);
    countdown = kTimePauseFrames;
    // The list folds to one row: the first line takes the chosen text, entry cursor + 1 since
    // entry 0 is the heading, and the other three are hidden.
    SetMessageText(Row(1), 100, cursor + 1);
    for (int32_t k = 2; k <= 4; ++k) SetShown(Row(k), false);
    PlaySoundEffect(369);
    if (uint8_t* p = GetVersusProfile()) p[versus::kTime] = cursor;
    panel->SetState(cursor, 1);
  } else if (mode == kModeTime && (repeat & (kPadUp | kPadDown))) {
    // Adding 3 modulo 4 is one step up without going negative: 0 becomes 3. Down from 3 gives 0,
    // and up wins if both are pressed.
    cursor = static_cast<uint8_t>(repeat & kPadUp ? (cursor + 3) % 4 : (cursor + 1) % 4);
    PlaySoundEffect(367);
    panel->SetState(cursor, 4);
  }
  LayoutPanelAtRoot(panel, 0);
}

void CMVersusTimeLimitPage::Show(uint8_t visible, int32_t style) {
  const bool final = Mode() == kModeFinal;
  const float alpha = CMMenuMng::IsFocused(28) || final ? 1.0f : 0.5f;
  UpdateFade(this, Root(), panel, visible && (ModeIn(kModeTime, kModeTimeChosen) || final), style == -1 ? 3 : style, 1,
             kFieldColour, alpha);
}

// Page 29.
CMVersusBannerPanel::CMVersusBannerPanel(float depth) {
  for (int32_t k = 0; k < 2; ++k)
    if (CMSprite2D* s = CreateScreenSpriteByName(k == 0 ? "taisen02" : "taisen03", 0, 0, depth, 0)) {
      s->flags &= ~kSpriteVisible;
      sprites_[k] = s;
    }
  sprites_[2] = menusprites::UvPicture("taisen01", CMSpriteUv{0, 110, 33, 127}, 34, 18, depth - 4);
  sprites_[3] = menusprites::UvPicture("taisen01", CMSpriteUv{39, 110, 74, 127}, 36, 18, depth - 4);
  sprites_[4] = menusprites::UvPicture("taisen01", CMSpriteUv{0, 20, 93, 46}, 94, 27, depth - 3);
  sprites_[5] = menusprites::UvPicture("taisen01", CMSpriteUv{0, 47, 93, 72}, 94, 26, depth - 3);
}
CMVersusBannerPanel::~CMVersusBannerPanel() {
  FreeAll(sprites_);
}
// Ignores the position passed in; the banner's places are fixed. Before the final view sprites 2
// and 3 share one place, which works because Show then lets only one through: 2 on the creating
// console, 3 on the joining one.
void CMVersusBannerPanel::Layout(float, float, float) {
  Place(sprites_[0], 0, 0);
  if (sprites_[1]) Place(sprites_[1], 480.0f - sprites_[1]->width, 0);
  const int lang = UiLanguage();
  if (Mode() == kModeFinal) {
    Place(sprites_[2], 8, 8);
    Place(sprites_[3], 332, 8);
    if (Narrow()) {
      Place(sprites_[4], 40, 4);
      Place(sprites_[5], 364, 4);
    } else {
      Place(sprites_[4], 2, 24);
      Place(sprites_[5], lang >= 4 && lang <= 8 ? 332 : 326, 24);
      for (int32_t k : {4, 5})
        if (sprites_[k]) sprites_[k]->width = 140;
    }
  } else {
    Place(sprites_[2], 440, 216);
    Place(sprites_[3], 440, 216);
    Place(sprites_[4], 8, 8);
    Place(sprites_[5], 332, 8);
  }
  ++counter_;
}
void CMVersusBannerPanel::Show(bool visible, int32_t, int32_t layer) {
  const bool final = Mode() == kModeFinal;
  const int32_t own = CMAdhocLink::IsHost() ? 2 : 3;
  for (int32_t k = 0; k < 6; ++k) menusprites::Show(sprites_[k], visible && (final || k == own), layer);
}
void CMVersusBannerPanel::SetColour(float, float, float, float a) {
  menusprites::SetAlpha(sprites_, a);
}

CMVersusBannerPage::CMVersusBannerPage() {
  MakeRoot(3);
  CMWindow* root = Root();
  PlaceRoot(this, 0, 0);
  // Copying 32 bytes into 17 zeroed units leaves the last one 0, so a name of 16 units still ends.
  uint16_t own[17] = {}, other[17] = {};
  if (const uint8_t* block = GetSaveBlock()) std::memcpy(own, block, 32);
  if (const uint16_t* n = GetVersusProfileName()) std::memcpy(other, n, 32);
  const bool host = CMAdhocLink::IsHost();
  const bool narrow = Narrow();
  for (int32_t side = 0; side < 2; ++side) {
    CMWindowText* t = AddText(root, 20, 0, side == 0 ? (narrow ? 46 : 11) : (narrow ? 370 : 335), narrow ? 8 : 28);
    // The left name is the creator's on both consoles: the creating one puts its own name on side
    // 0, the joining one on side 1.
    const uint16_t* name = (side == 0) == host ? own : other;
    if (t && name[0]) t->SetText(name);
    SetShown(t, false);
    widgets[1 + side] = t;
  }
  if (root) root->SetVisible(false);
  panel = new CMVersusBannerPanel(110);
}

CMWindowText* CMVersusBannerPage::LeftName() const { return TextWidget(1); }
CMWindowText* CMVersusBannerPage::RightName() const { return TextWidget(2); }

// Uses this console's own buttons, not the shared pad, so either player can break off with start.
// The branches go by urgency: notice 5, 10 or 14 holds up the rest, the final count included; then
// come a missing session, start and the final view.
void CMVersusBannerPage::Update(uint16_t, uint16_t pressed, uint16_t) {
  if (CMMenuMng::IsHelpOpen()) return;
  if (NoticeShowing()) pressed = 0;
  const int32_t mode = Mode();
  const bool technique = CMMenuMng::GetCurrentGroup() == 11;
  if (!technique) {
    if (!CMAdhoc::Exists())
      Guide(0, 10);
    else if (mode == kModeFieldChosen || mode == kModeTimeChosen || mode == kModeFinal ||
             (!CMAdhocLink::IsHost() && (mode == kModeField || mode == kModeTime)))
      Guide(16, -1);
    else
      Guide(16, 0);
  }
  const int32_t code = GetNetNotices().Code();
  if (code == 5 || code == 10 || code == 14) {
  } else if (!CMAdhoc::Exists()) {
    CMMenuMng::RequestGroup(0);
    CMMenuMng::ClearFlags(92);
    Guide(0, 10);
  } else if ((pressed & kPadStart) && !technique) {
    if (!CMAdhocLink::IsTerminated()) {
      CMAdhocLink::Disconnect();
      CMMenuMng::ClearFlags(92);
    }
    // Code 5 was ruled out above, so finding it here means it was posted since; it is kept rather
    // than replaced by 14.
    if (GetNetNotices().Code() != 5) GetNetNotices().SetNetNotice(14, 240);
  } else if (mode == kModeFinal) {
    if (firstFrame) {
      firstFrame = 0;
      SetShown(LeftName(), true);
      SetShown(RightName(), true);
    }
    if (countdown > 0) {
      --countdown;
    } else if (countdown == 0) {
      countdown = -1;  // once, though the fade-out still updates the page
      const uint8_t* p = Profile();
      // Without a profile both read as 0. A field outside the stage table is traced with area -1
      // instead of being looked up.
      const int32_t field = p ? p[versus::kField] : 0, time = p ? p[versus::kTime] : 0;
      TraceLine(TraceTopic::kAdhoc, "field=%d time=%d area=%d", field, time,
                field < kVersusStageCount ? kVersusStageTable[field].areaId : -1);
      CMMenuMng::RequestGroup(0);
      CMMenuMng::SetFlags(kMenuFlagVersusRunning);
      CMAdhocLink::ResetRecords();
    }
  }
  panel->Layout(0, 0, 0);
}

void CMVersusBannerPage::Show(uint8_t visible, int32_t style) {
  const bool in = ModeIn(kModeElements, kModeFinal) || CMMenuMng::TestFlags(kMenuFlagReturnToGroup10);
  UpdateFade(this, Root(), panel, visible && in, style == -1 ? 3 : style, 1, kBlack, 1.0f);
}

// Page 30.
CMVersusGuidePanel::CMVersusGuidePanel(float depth) : CMFrameTabPanel(depth, kBlue) {
  // The chain panels of the set-up read the player through it.
  const CMHudWorld& w = HudWorld();
  g_guidePlayer = w.playerStatus ? w.playerStatus() : GetPlayerStatus();
}
// Cleared so that VersusPlayer does not hand out a player kept from a page that is gone; it then
// falls back on the HUD world.
CMVersusGuidePanel::~CMVersusGuidePanel() { g_guidePlayer = nullptr; }
void CMVersusGuidePanel::Layout(float x, float y, float) {
  LayoutMenuWinFrame(&frame_, x, y, 300, 32);
  ++counter_;
}

CMVersusGuidePage::CMVersusGuidePage() {
  MakeRoot(2);
  CMWindow* root = Root();
  PlaceRoot(this, 90, 218);
  widgets[1] = AddText(root, 101, 0, 14, 6);
  if (root) root->SetVisible(false);
  panel = new CMVersusGuidePanel(90);
  LayoutPanelAtRoot(panel, 0);
}

CMWindowText* CMVersusGuidePage::Line() const { return TextWidget(1); }

void CMVersusGuidePage::Update(uint16_t, uint16_t, uint16_t) {
  if (CMMenuMng::IsHelpOpen()) return;
  const int32_t mode = Mode();
  int32_t e = 0;
  // The creator sees entry 3 until the exchange has its result of 0, then 1 for the field and 2
  // for the time. A joining console keeps entry 0, as it only follows.
  if (CMAdhocLink::IsHost()) {
    if (mode == kModeField)
      e = CMAdhocLink::GetResult() == 0 ? 1 : 3;
    else if (mode == kModeFieldChosen)
      e = 1;
    else if (mode == kModeTime || mode == kModeTimeChosen)
      e = 2;
  }
  // The text is set only on a change; firstFrame forces the first one, when entry may already
  // equal e.
  if (e != entry || firstFrame) {
    entry = e, firstFrame = 0;
    SetMessageText(Line(), 101, entry);
  }
  LayoutPanelAtRoot(panel, 0);
}

void CMVersusGuidePage::Show(uint8_t visible, int32_t style) {
  const bool in = ModeIn(kModeField, kModeTimeChosen);
  const bool open = in && !CMMenuMng::IsHelpOpen();
  const float* colour = kBlack;
  // Only the default style reacts to help being open, by turning to style 2 and black. A style
  // given by the caller is kept and goes with black.
  if (style == -1) {
    style = open ? 3 : 2;
    colour = open ? kBlue : kBlack;
  }
  UpdateFade(this, Root(), panel, visible && in, style, 1, colour, open ? 1.0f : 0.5f);
}
