// The facility talk window and its item box.
#include "facilities/CMShopMessageWindow.h"

#include "core/CMMessageArg.h"
#include "core/CMWString.h"
#include "facilities/ShopParts.h"
#include "flow/CMFrameTimer.h"
#include "iface/CMParticleMng.h"
#include "rules/ItemTables.h"
#include "ui/CMTextResource.h"
#include "ui/CMWindowMessage.h"

namespace {

// Runs the talk window: a Talk call loads the text and sets kTyping, Update turns that into kDone
// when the text has come to rest, and a short timer then returns it to kIdle. The text, the frame
// and the item box are separate parts, tied together by visible_ and boxShown_. The box pushes the
// text to the right, so PlaceText has to run whenever boxShown_ changes. Update must be called
// each frame and IsDone polled each frame, since kDone is brief.
constexpr int32_t kItemPictures = 112;  // + item id
constexpr int32_t kBoxSet = 204;

// The uv edges are inclusive, so 40 to 49 covers 10 texels. dx is added to the box's left edge,
// while y is a fixed screen row. The first eight pieces run clockwise from the top left corner and
// meet without gaps: widths 10 + 27 + 10 = 47, heights 11 + 24 + 13 = 48.
struct BoxPiece {
  CMSpriteUv uv;
  int16_t width, height, dx, y;
  float depth;
};
// Pieces 1..9; x is relative to X = window x + 14.
constexpr BoxPiece kBox[9] = {
    {{40, 0, 49, 10}, 10, 11, 0, 205, 1.0f},   {{52, 0, 53, 10}, 27, 11, 10, 205, 1.0f},
    {{56, 0, 65, 10}, 10, 11, 37, 205, 1.0f},  {{56, 14, 65, 15}, 10, 24, 37, 216, 1.0f},
    {{56, 19, 65, 31}, 10, 13, 37, 240, 1.0f}, {{52, 19, 53, 31}, 27, 13, 10, 240, 1.0f},
    {{40, 19, 49, 31}, 10, 13, 0, 240, 1.0f},  {{40, 14, 49, 15}, 10, 24, 0, 216, 1.0f},
    {{80, 0, 116, 34}, 37, 35, 5, 211, 0.5f},
};

// Never returns null: a missing resource, message or text gives the empty string. Negative numbers
// are turned away before the casts, which would make them huge unsigned indexes.
const uint16_t* MessageText(int32_t group, int32_t index) {
  static const uint16_t kEmpty[1] = {0};
  CMTextResource* res = GetTextResource();
  CMMessage* m = res ? res->GetMessage() : nullptr;
  const uint16_t* text =
      m && group >= 0 && index >= 0 ? m->GetMessage(static_cast<uint32_t>(group), static_cast<uint32_t>(index)) : nullptr;
  return text ? text : kEmpty;
}

}  // namespace

// Both layouts are centred on a 480-wide screen: the full one starts at 0, the other at 48 with
// 480 - 2 * 48 = 384. y_ belongs to the text alone, 183 or 190, while the frame stays at 190.
CMShopMessageWindow::CMShopMessageWindow() : doneTimer_(new CMFrameTimer) {
  const bool full = !shop::EastAsian();
  x_ = full ? 0 : 48;
  const int32_t width = full ? 480 : 384;
  y_ = 190 + (full ? -7 : 0);
  CreateWakuFrame(&frame_, 4.0f);
  // The frame's own colours: a dark see-through fill under the light text.
  SetWakuFrameColour(&frame_, 1.0f, 1.0f, 1.0f, 1.0f);
  LayoutWakuFrame(&frame_, static_cast<float>(x_), 190.0f, static_cast<float>(width), 80.0f);
  ShowWakuFrame(&frame_, false);
  message_ = new CMWindowMessage;
  // The talk window's own font, as the event talk window has it.
  message_->SetFont(1);
  PlaceText();

  const int32_t bx = x_ + 14;
  // The picture starts as item 1's and hidden; SetItemIcon puts in the real one before it is
  // shown.
  box_[0] = CreateScreenSprite(kItemPictures + 1, 0.0f);
  if (box_[0]) box_[0]->flags &= ~kSpriteVisible;
  shop::Place(box_[0], bx + 7, 214);
  for (int32_t i = 0; i < 9; ++i) {
    const BoxPiece& p = kBox[i];
    // Slot 0 holds the picture, so piece i goes to slot i + 1, and 1 + 9 fills the ten slots.
    box_[i + 1] = shop::MakePiece(kBoxSet, p.uv, p.depth);
    shop::Place(box_[i + 1], bx + p.dx, p.y, p.width, p.height);
  }
}

CMShopMessageWindow::~CMShopMessageWindow() {
  for (CMSprite2D*& s : box_) shop::Release(s);
  ReleaseWakuFrame(&frame_);
  delete message_;
  delete doneTimer_;
}

// With the box shown the text starts 60 further right: at 60 instead of 0, or at 108 instead of
// 48.
void CMShopMessageWindow::PlaceText() {
  if (message_) message_->SetPosition(boxShown_ ? x_ + 60 : x_, y_);
}

// The text is cleared when showing as well as when hiding, so a talk has to be started after this
// call. The box follows only if it was asked for, and boxShown_ outlives a hide, so the box comes
// back with the window.
void CMShopMessageWindow::Show(bool on) {
  visible_ = on;
  ShowWakuFrame(&frame_, on);
  if (message_) message_->Clear();
  if (boxShown_)
    for (CMSprite2D* s : box_) shop::Show(s, on);
}

// Stopping the timer drops what is left of the previous message's kDone wait, and from here IsDone
// is false until the new text has finished.
void CMShopMessageWindow::Talk(int32_t group, int32_t index, bool typeSound, bool nextCursor) {
  if (!message_) return;
  message_->SetNextCursor(nextCursor);
  message_->SetTalk(static_cast<uint32_t>(group), static_cast<uint32_t>(index));
  PlaceText();
  state_ = kTyping;
  message_->SetTypeSound(typeSound);
  doneTimer_->Stop();
}

// count may be at most 3, the size of args; the three wrappers below pass 1, 2 and 3.
void CMShopMessageWindow::TalkFormatted(int32_t group, int32_t index, const int32_t* numbers, int32_t count,
                                        bool typeSound, bool nextCursor) {
  if (!message_) return;
  CMMessageArg args[3];
  for (int32_t i = 0; i < count; ++i) {
    args[i].Init();
    args[i].SetNumber(numbers[i], 0);
  }
  CMWString text;
  text.Format(MessageText(group, index), args, count);
  static const uint16_t kEmpty[1] = {0};
  message_->SetMessage(text.GetText() ? text.GetText() : kEmpty);
  message_->SetTypeSound(typeSound);
  message_->SetNextCursor(nextCursor);
  PlaceText();
  state_ = kTyping;
  doneTimer_->Stop();
}

void CMShopMessageWindow::TalkNumber(int32_t group, int32_t index, int32_t a, bool typeSound, bool nextCursor) {
  const int32_t n[1] = {a};
  TalkFormatted(group, index, n, 1, typeSound, nextCursor);
}

void CMShopMessageWindow::TalkNumbers2(int32_t group, int32_t index, int32_t a, int32_t b, bool typeSound,
                                       bool nextCursor) {
  const int32_t n[2] = {a, b};
  TalkFormatted(group, index, n, 2, typeSound, nextCursor);
}

void CMShopMessageWindow::TalkNumbers3(int32_t group, int32_t index, int32_t a, int32_t b, int32_t c,
                                       bool typeSound, bool nextCursor) {
  const int32_t n[3] = {a, b, c};
  TalkFormatted(group, index, n, 3, typeSound, nextCursor);
}

// Goes straight to kIdle without passing kDone, so a cleared message is never reported as
// finished.
void CMShopMessageWindow::Clear() {
  if (message_) message_->Clear();
  state_ = kIdle;
  doneTimer_->Stop();
}

// Update does nothing in kIdle, so the page stays as it is and no kDone follows. Whoever calls
// this must move on by another event than the end of the message.
void CMShopMessageWindow::ShowPageNow() {
  if (message_) message_->ShowPage();
  state_ = kIdle;
  doneTimer_->Stop();
}

// Item 5 takes picture 112 + 5 = 117; an id out of range leaves the old picture in place.
void CMShopMessageWindow::SetItemIcon(int32_t item) {
  // Only item ids have pictures.
  if (item >= 1 && item <= kItemCount) SetScreenSpriteTexture(box_[0], kItemPictures + item);
}

// boxShown_ must be set before PlaceText, which reads it. The box is switched here even while the
// window itself is hidden.
void CMShopMessageWindow::ShowItemIcon(bool on) {
  boxShown_ = on;
  for (CMSprite2D* s : box_) shop::Show(s, on);
  PlaceText();
}

void CMShopMessageWindow::SetSpeed(int32_t framesPerCharacter) {
  if (message_) message_->SetSpeed(static_cast<uint16_t>(framesPerCharacter));
}

void CMShopMessageWindow::ApplySpeedSetting() {
  if (message_) message_->ApplySpeedSetting();
}

// The timer is started after this frame's Tick, and the else keeps kDone from ending in the call
// that set it. So callers that look after each Update see kDone at least once.
void CMShopMessageWindow::Update() {
  if (state_ == kIdle || !message_) return;
  message_->Update();
  doneTimer_->Tick();
  if (state_ == kTyping && message_->IsIdle()) {
    state_ = kDone;
    doneTimer_->Start(1);
  } else if (state_ == kDone && doneTimer_->IsFired()) {
    state_ = kIdle;
  }
}

// Only the text is drawn here; the frame and the box sprites are switched by Show and
// ShowItemIcon.
void CMShopMessageWindow::Draw(VtgPacket* packet) {
  if (visible_ && message_) message_->Draw(packet);
}
