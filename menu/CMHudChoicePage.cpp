// The question box: a waku frame with two answer lines, the highlighted one
// pulsing; up and down choose, confirm takes it.
#include "menu/CMHudChoicePage.h"

#include "core/CMPadMng.h"
#include "core/CMSystemConfig.h"
#include "core/PowerState.h"
#include "iface/CMSoundMng.h"
#include "menu/CMHudImp.h"
#include "menu/MenuSprites.h"
#include "ui/CMWindow.h"
#include "ui/CMWindowText.h"
#include "ui/UiLanguage.h"

namespace {

// Runs a two-line question box that fades in and out and returns the confirmed line. UpdateChoice
// is the per-frame step: it reads the pad, moves the frame with the root window, pulses the
// highlighted line and then steps the fade through Show. Want only sets the target and restarts
// the counter. Input counts only while shown equals target, so a box in mid-fade cannot be
// answered.
constexpr int32_t kFadeFrames = 8;


bool SingleAnswer() { return GetSystemConfig() && GetSystemConfig()->GetRomKind() == 1; }

void SetColour(CMWindow* w, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  const uint8_t rgba[4] = {r, g, b, a};
  if (w) w->SetColor(rgba);
}

}  // namespace

CMHudChoicePage::CMHudChoicePage() {
  MakeRoot(3);
  width = UiLanguage() == 0 ? 200 : 264;
  // Centres the box on x 240: width 200 starts at 140, width 264 at 108.
  RequestMove(240 - width / 2, 192);
  if (CMWindow* root = Root()) root->SetPosition(moveX, moveY);
  const bool single = SingleAnswer();
  // The frame is 48 high and lines are 16 apart, so one answer sits at 16 and two sit at 8 and 24.
  const int32_t y0 = single ? 16 : 8;
  for (int32_t i = 0; i < 2; ++i) {
    CMWindowText* line = CreateMessageText(9, i, 8, y0 + 16 * i);
    widgets[1 + i] = line;
    if (!line) continue;
    line->SetWidth(static_cast<uint16_t>(width - 16));
    line->SetAlign(CMTextRep::kCentre);
    if (CMWindow* root = Root()) root->AddChild(line);
  }
  if (single && widgets[2]) widgets[2]->SetVisible(false);
  if (CMWindow* root = Root()) root->SetVisible(false);
  frame = new MenuWinFrame;
  CreateWakuFrame(frame, 90.0f);
}

CMHudChoicePage::~CMHudChoicePage() {
  ReleaseWakuFrame(frame);
  delete frame;
}

void CMHudChoicePage::Update(uint16_t, uint16_t, uint16_t) {}

void CMHudChoicePage::RefreshColours(CMHudChoicePage* page) {
  if (!page || !page->widgets) return;
  for (int32_t i = 0; i < 2; ++i) {
    const uint8_t v = i == page->cursor ? 255 : 127;
    SetColour(page->widgets[1 + i], v, v, v, 255);
  }
}

void CMHudChoicePage::Want(bool visible) {
  const int32_t want = visible ? 1 : 0;
  // UpdateChoice passes the current target back in each frame, so an unchanged target must not
  // restart the fade.
  if (want != target) target = want, fadeLength = fadeCounter = kFadeFrames;
}

void CMHudChoicePage::Show(uint8_t visible, int32_t) {
  Want(visible != 0);
  CMWindow* root = Root();
  if (visible) {
    ShowWakuFrame(frame, true);
    if (root) root->SetVisible(true);
  }
  if (shown == target) {
    if (shown == 1) {
      SetWakuFrameColour(frame, 1, 1, 1, 1);
      if (root) root->SetVisible(true);
      SetColour(root, 255, 255, 255, 255);
    } else {
      SetWakuFrameColour(frame, 0, 0, 0, 0);
      ShowWakuFrame(frame, false);
      if (root) root->SetVisible(false);
    }
    return;
  }
  if (fadeCounter == fadeLength) RefreshColours(this);
  if (fadeCounter > 0) --fadeCounter;
  // The counter drops before this, so a fade in runs from 0.125 to 1 over 8 calls. The call after
  // a fade out takes the settled branch above, which hides the pieces.
  float a = 1.0f - static_cast<float>(fadeCounter) / static_cast<float>(fadeLength);
  if (target == 0) a = 1.0f - a;
  SetWakuFrameColour(frame, 1, 1, 1, a);
  SetColour(root, 255, 255, 255, static_cast<uint8_t>(255.0f * a));
  if (fadeCounter == 0) shown = target;
}

int32_t CMHudChoicePage::UpdateChoice(CMHudChoicePage* page) {
  if (!page) return 0;
  int32_t answer = 0;
  const CMPadState* pad = GetPadState(0);
  const bool steady = page->shown == page->target;
  if (pad && g_powerState.suspendState.load() == 0 && steady && HudWorld().playMode() == 4) {
    const bool shown = page->shown == 1;
    auto se = [shown](int32_t id) {
      if (shown) PlaySoundEffect(id);
    };
    const uint16_t repeat = pad->directions.repeat;
    // Adding 1 keeps 0 free to mean undecided.
    if ((pad->buttons.pressed & kPadConfirm) && shown) {
      answer = page->cursor + 1;
      se(369);
    } else if (repeat & kPadUp) {
      if (page->cursor == 1) {
        page->cursor = 0;
        // The pulse below writes only the cursor's line, so the line just left has to be dimmed to
        // 127 here.
        RefreshColours(page);
        se(367);
      } else {
        se(372);
      }
    } else if (repeat & kPadDown) {
      if (SingleAnswer() || page->cursor == 1) {
        se(372);
      } else {
        page->cursor = 1;
        RefreshColours(page);
        se(367);
      }
    }
  }
  page->ApplyMove();
  if (CMWindow* root = page->Root()) LayoutWakuFrame(page->frame, root->GetX(), root->GetY(), static_cast<float>(page->width), 48.0f);
  page->pulse = static_cast<uint16_t>(page->pulse + 1 > 30 ? 0 : page->pulse + 1);
  // Folds the 0 to 30 counter into a rise to 15 and back, taking brightness from 255 at v = 0 down
  // to 192 at v = 15.
  const int32_t v = page->pulse > 14 ? 30 - page->pulse : page->pulse;
  const uint8_t bright = static_cast<uint8_t>((15 - v) * 63 / 15 + 192);
  if (page->widgets) SetColour(page->widgets[1 + page->cursor], bright, bright, bright, bright);
  page->Show(page->target == 1, -1);
  return answer;
}
