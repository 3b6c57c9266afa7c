// The event talk window and the voice face's per-step curve reading.
#include "flow/CMEventTalkWindow.h"

#include "core/CMSystemConfig.h"
#include "iface/CMHud.h"
#include "iface/CMSoundMng.h"

CMEventTalkWindow::Layout CMEventTalkWindow::LayoutFor(int language) {
  bool wide = language == 1 || (language >= 4 && language <= 8);
  if (wide) return {16, 204, 0.0f, 190.0f, 480.0f, 80.0f};
  return {64, 204, 48.0f, 190.0f, 384.0f, 80.0f};
}

CMEventTalkWindow::CMEventTalkWindow() {
  message_ = new CMWindowMessage;
  if (message_) message_->SetFont(1);
  frame_ = CreateWakuFrame(/*priority=*/-1);
  Layout at = LayoutFor(GetSystemConfig()->GetLanguage());
  if (message_) message_->SetPosition(at.messageX, at.messageY);
  if (frame_) frame_->Layout(at.frameX, at.frameY, at.frameWidth, at.frameHeight);
}

CMEventTalkWindow::~CMEventTalkWindow() {
  if (frame_) frame_->Show(false);
  delete frame_;
  delete message_;
}

void CMEventTalkWindow::ShowFrame(bool on) {
  if (frame_) frame_->Show(on);
}

void CMEventTalkWindow::Clear() {
  if (message_) message_->Clear();
}

void CMEventTalkWindow::Update() {
  if (message_) message_->Update();
}

void CMEventTalkWindow::Draw(VtgPacket* packet) {
  if (message_) message_->Draw(packet);
}

// Only a running face reads the curves; while idle, each step clears the changed and talking marks
// and leaves the mouth values as they were.
void CMEventVoiceFace::Update(CMSoundMng* sound) {
  if (idle_) {
    changed_ = 0;
    talking_ = 0;
    return;
  }
  int32_t c0 = sound ? sound->GetVoiceCurve0() : 0;
  // A reading of 0 repeats the last curve value before the comparison below, so a gap is no
  // change: after 4, a 0 still means row 4, {130, 3}.
  if (c0 == 0) c0 = lastCurve0_;
  int32_t lip = sound ? sound->GetLipSyncValue() : 0;
  int32_t c2 = sound ? sound->GetVoiceCurve2() : 0;
  changed_ = lip != lastLip_ || c0 != lastCurve0_ || c2 != lastCurve2_;
  if (changed_) {
    static const uint16_t kFrames[10][2] = {{100, 0}, {100, 0}, {120, 2}, {110, 1}, {130, 3},
                                            {140, 4}, {150, 5}, {160, 6}, {170, 7}, {180, 8}};
    int32_t row = c0 >= 1 && c0 <= 9 ? c0 : 0;
    mouthFrame_ = kFrames[row][0];
    frameIndex_ = kFrames[row][1];
    // This step's results still stand; the next Update finds the face idle and clears the marks,
    // until Start.
    if (!idle_ && c0 < 1) idle_ = 1;
    talking_ = 0;
    if (lip == 1) talking_ = 1;
    // Lip values 2 to 4 move the frame on by 1 to 3: row 4 with lip 3 gives 130 + 2 = 132.
    if (lip >= 2 && lip <= 4) mouthFrame_ = static_cast<uint16_t>(mouthFrame_ + (lip - 1));
    // Values 1 to 5 become shapes 3 to 7; anything else gives 5, the initial shape.
    mouthShape_ = c2 >= 1 && c2 <= 5 ? static_cast<uint8_t>(c2 + 2) : 5;
  }
  lastCurve2_ = c2;
  lastCurve0_ = c0;
  lastLip_ = lip;
}
