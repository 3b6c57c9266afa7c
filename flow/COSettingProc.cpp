/*
 * Shows six text windows and lets the pad change one choice on a screen of two rows. The
 * constructor takes the starting choice from the global flag, and Exec changes it only while the
 * cursor is on the upper row. Until the lower row is confirmed or cancelled, the new choice lives
 * in this object alone. Highlight has to follow each change, because the colours are kept in the
 * windows and Draw only paints them.
 */
#include "flow/COSettingProc.h"

#include "core/CMGlobalFlag.h"
#include "core/CMPadMng.h"
#include "flow/CMProcMng.h"
#include "ui/CMTextResource.h"
#include "ui/CMWindowMng.h"
#include "ui/CMWindowText.h"
#include "vtg/VtgRenderQueue.h"

namespace {

constexpr uint32_t kGroup = 3;
constexpr int32_t kPositions[COSettingProcImp::kWindows][2] = {{20, 0},   {30, 30},  {50, 30},
                                                                {150, 30}, {200, 30}, {50, 50}};
constexpr uint8_t kPlain[4] = {255, 255, 255, 255};
constexpr uint8_t kHighlight[4] = {240, 240, 0, 255};

}  // namespace

CMProc* COSettingProc::Factory() { return new COSettingProcImp; }

COSettingProcImp::COSettingProcImp() {
  CMGlobalFlagBase* flag = GetGlobalFlag();
  choice_ = static_cast<uint8_t>(flag ? flag->GetFlag() : 0);
  CMWindowMng::Create(CMWindowMng::kPlain);
  CMTextResource* text = GetTextResource();
  CMMessage* message = text ? text->GetMessage() : nullptr;
  // One index picks the window, its position and its message, so the enum, kPositions and the text
  // group must keep the same order.
  for (int i = 0; i < kWindows; ++i) {
    CMWindowText* w = windows_[i] = new CMWindowText;
    if (!w) continue;
    w->SetFont(1);
    w->SetPosition(kPositions[i][0], kPositions[i][1]);
    if (message) w->SetText(message->GetMessage(kGroup, static_cast<uint32_t>(i)));
  }
  Highlight();
}

COSettingProcImp::~COSettingProcImp() {
  // The window pool frees like a stack: the last made goes first.
  for (int i = kWindows - 1; i >= 0; --i) delete windows_[i];
  CMWindowMng::Destroy();
}

void COSettingProcImp::Highlight() {
  if (windows_[kLeft]) windows_[kLeft]->SetColor(choice_ ? kHighlight : kPlain);
  if (windows_[kRight]) windows_[kRight]->SetColor(choice_ ? kPlain : kHighlight);
}

uint32_t COSettingProcImp::Exec() {
  CMPadState* pad = GetPadState(0);
  if (!pad) return 0;
  const uint16_t pressed = pad->buttons.pressed, repeat = pad->buttons.repeat;
  if (row_ == 0 && (pressed & (kPadLeft | kPadRight))) {
    // Left wins if both directions arrive in one frame.
    choice_ = (pressed & kPadLeft) ? 1 : 0;
    Highlight();
  }
  const int32_t old = row_;
  // The two rows wrap. Up and Down together cancel out: row 0 goes to 1 and back to 0.
  if (repeat & kPadUp) row_ = row_ == 0 ? 1 : row_ - 1;
  if (repeat & kPadDown) row_ = row_ == 1 ? 0 : row_ + 1;
  if (row_ != old && windows_[kCursor]) windows_[kCursor]->SetPosition(30, 30 + 20 * row_);
  // The row has already moved, so Down and confirm in the same frame leave the screen at once.
  if (row_ == 1 && (pressed & (kPadConfirm | kPadCancel))) {
    if (CMGlobalFlagBase* flag = GetGlobalFlag()) flag->SetFlag(choice_);
    if (CMProcMng* mng = GetProcMng()) mng->SetPendingProcess(2);
  }
  return 0;
}

void COSettingProcImp::Draw(VtgContext* context) {
  VtgPacket* packet = context ? VtgPacket__Create(context, 0.0f) : nullptr;
  if (!packet) return;
  CMWindowMng* wm = GetWindowMng();
  if (wm) wm->BeginDraw(packet);
  for (CMWindowText* w : windows_)
    if (w) w->Draw(packet);
  if (wm) wm->EndDraw(packet);
}
