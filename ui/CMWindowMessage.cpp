// The message window's page builder, typing and page-turn states.
#include "ui/CMWindowMessage.h"

#include <cmath>
#include <cstdio>

#include "core/CMPadMng.h"
#include "iface/CMSoundMng.h"
#include "ui/CMMessage.h"
#include "ui/CMWindowMng.h"
#include "ui/UiLanguage.h"

namespace {

// Control units that BuildPage takes out of the text rather than copying to the page. The first
// two are each followed by one parameter unit, which is dropped with them; the page break stands
// alone.
constexpr uint16_t kNameBreak = 4;
constexpr uint16_t kParam = 5;
constexpr uint16_t kPageBreak = 11;


// The flag is shared by all callers, so a report for the message also silences a later one for the
// page.
void ReportTruncated(const char* what) {
  static bool reported = false;
  if (!reported) std::printf("CMWindowMessage: %s too long, cut short\n", what);
  reported = true;
}

}  // namespace

CMWindowMessageRep::CMWindowMessageRep() {
  name_.SetFont(1);
  name_.SetColor({1.0f, 1.0f, 0.0f, 1.0f});
  if (const CMUiPartRecord* r = GetPartRecord(1, 30)) cursor_.SetPart(r);
}

// A null text gives an empty message, which still runs through the states. The typing sound is
// switched off here, so SetTypeSound has to come after this call to have an effect.
void CMWindowMessageRep::SetMessage(const uint16_t* text) {
  uint32_t n = 0;
  for (; text && text[n] && n < kMessageUnits - 1; ++n) message_[n] = text[n];
  if (text && text[n]) ReportTruncated("message");
  message_[n] = 0;
  read_ = 0;
  state_ = kBuildPage;
  stateFrames_ = 0;
  typeSound = 0;
}

// Shows the page BuildPage last cut, whole, and stops the state machine. BuildPage runs from
// Update, so straight after SetMessage the earlier page is still the one shown.
void CMWindowMessageRep::ShowPage() {
  SetText(page_);
  state_ = kIdle;
}

// Empties only the shown text. State and message stay, so a page still being typed comes back at
// the next typing step.
void CMWindowMessageRep::Clear() {
  static const uint16_t kEmpty[1] = {0};
  SetText(kEmpty);
}

void CMWindowMessageRep::ApplySpeedSetting() {
  // The option runs from 0 to 3. Option 3 means a character every 6 frames in the East Asian
  // languages and every 3 in the others; 0 makes Type show the page at once.
  const uint32_t option = GetSystemConfig()->GetOptionE() & 3;
  speed = static_cast<uint16_t>(IsEastAsianLanguage(UiLanguage()) ? option * 2 : option);
}

// Cancel skips typing too where confirm is the circle button.
uint16_t CMWindowMessageRep::SkipMask() const {
  return IsEastAsianLanguage(UiLanguage()) ? kPadConfirm | kPadCancel : kPadConfirm;
}

void CMWindowMessageRep::Update() {
  const uint16_t before = state_;
  bool advance = false;
  switch (state_) {
    case kBuildPage: advance = BuildPage(); break;
    case kTyping: advance = Type(); break;
    case kWait: advance = Wait(); break;
    case kNextPage: NextPage(); break;
    default: break;
  }
  // A step that returns true moves on by plain increment, so the order of the State values is the
  // flow itself. NextPage sets its state directly. Either way the frame count restarts, which Wait
  // and the cursor's blink rely on.
  if (advance) {
    ++state_;
    stateFrames_ = 0;
  } else if (state_ != before) {
    stateFrames_ = 0;
  } else {
    ++stateFrames_;
  }
}

bool CMWindowMessageRep::BuildPage() {
  typed_ = 0;
  countdown_ = 0;
  uint32_t n = 0;
  bool truncated = false;
  while (message_[read_]) {
    const uint16_t c = message_[read_++];
    if (c == kNameBreak || c == kParam) {
      // A control unit at the very end has no parameter; stepping on regardless would carry read_
      // past the terminator.
      if (message_[read_]) ++read_;  // the parameter unit
      // The page buffer doubles as scratch for the name: the units A B 4 9 C D give the name AB
      // and the page CD.
      if (c == kNameBreak) {
        page_[n] = 0;
        name_.SetText(page_);
        n = 0;
      }
    } else if (c == kPageBreak) {
      // Counted for voice mode, where Wait lets a marked voice frame turn the page only while a
      // break is pending.
      ++pendingBreaks_;
      break;
    } else if (n < kPageUnits - 1) {
      page_[n++] = c;
    } else {
      // Units beyond the page's room are still consumed up to the next break, so the following
      // page starts at its proper place.
      truncated = true;
    }
  }
  if (truncated) ReportTruncated("page");
  page_[n] = 0;
  pageLength_ = n;
  ReserveQuads(n + 1);
  return true;
}

bool CMWindowMessageRep::Type() {
  const CMPadState* pad = GetPadState(0);
  // Leaves one unit for the step below, which then completes the page: on a page of 40 this sets
  // 39. A pause already running is still counted out first. The length test keeps an empty page
  // from wrapping the unsigned count.
  if (pad && (pad->buttons.pressed & SkipMask()) && pageLength_ > 0) typed_ = pageLength_ - 1;
  bool done = false;
  if (countdown_ == 0) {
    typed_ = speed == 0 ? pageLength_ : typed_ + 1;
    if (typed_ > pageLength_) typed_ = pageLength_;
    for (uint32_t i = 0; i < typed_; ++i) shown_[i] = page_[i];
    shown_[typed_] = 0;
    SetText(shown_);
    const uint16_t last = typed_ ? shown_[typed_ - 1] : 0;
    // Units 24 to 31 are pauses of 15 to 120 frames: 26 gives (26 - 23) * 15 = 45. After any other
    // unit the normal speed applies.
    countdown_ = last >= 24 && last <= 31 ? static_cast<uint16_t>((last - 23) * 15) : speed;
    done = typed_ >= pageLength_;
    if (typeSound) {
      PlaySoundEffect(kTypeSound);
    }
  }
  if (countdown_ > 0) --countdown_;
  if (done && cursorEnabled && !voiceMode) cursorVisible_ = 1;
  return done;
}

bool CMWindowMessageRep::Wait() {
  const CMPadState* pad = GetPadState(0);
  bool end = false;
  // The button comes before everything else, and voice mode before the timer, so autoAdvance has
  // no effect while voiceMode is set.
  if (pad && (pad->buttons.pressed & SkipMask())) {
    end = true;
  } else if (voiceMode) {
    CMSoundMng* sound = GetSoundMng();
    if (!sound) {
      end = noVoiceWait;
    } else if (pendingBreaks_ > 0 && sound->IsVoiceFrameMarked()) {
      pendingBreaks_ = 0;
      end = true;
    } else {
      // Without a pending, marked break the page is held until the lip sync value falls to 0,
      // unless noVoiceWait is set.
      end = noVoiceWait || sound->GetLipSyncValue() == 0;
    }
  } else {
    // Zero means no timer, only the button. The count starts at 0, so a setting of 60 turns the
    // page on the 61st call.
    end = autoAdvance != 0 && stateFrames_ >= autoAdvance;
  }
  if (end) cursorVisible_ = 0;
  return end;
}

void CMWindowMessageRep::NextPage() {
  if (message_[read_]) {
    state_ = kBuildPage;
    return;
  }
  if (CMSoundMng* sound = GetSoundMng()) sound->StopEventVoice();
  state_ = kIdle;
}

void CMWindowMessageRep::SetPosition(int32_t x, int32_t y) {
  name_.SetPosition(x, y);
  CMWindowTextRep::SetPosition(x + 16, y + 20);
  const float f = IsWesternLanguage(UiLanguage()) ? 26.0f : 20.0f;
  // The cursor's place comes from glyph size and line count, without x and y. Western text with 16
  // by 16 glyphs and two lines gives 16 * 26 + 8 = 424 and (16 + 4) * 1 = 20. A later change of
  // lineCount shows only after another SetPosition.
  const auto cx = static_cast<int32_t>(glyphWidth_ * f + 8.0f);
  const auto cy = static_cast<int32_t>((glyphHeight_ + 4.0f) * static_cast<float>(lineCount - 1));
  cursor_.SetPosition(cx, cy);
}

void CMWindowMessageRep::Draw(VtgPacket* packet) {
  CMWindowMng* mng = GetWindowMng();
  if (!mng) return;
  CMDrawStack* stack = mng->GetDrawStack();
  if (stack->Push()) {
    name_.Draw(packet);
    stack->Pop();
  }
  CMWindowTextRep::Draw(packet);
  if (cursorVisible_ && stack->Push()) {
    // One blink takes 64 frames: alpha starts at 127, peaks at 255 on frame 16 and is near 0 on
    // frame 48.
    const float phase = 2.0f * 3.14159265358979f * static_cast<float>(stateFrames_ % 64) / 64.0f;
    cursor_.SetAlpha(static_cast<int32_t>(std::sin(phase) * 128.0f) + 127);
    cursor_.Draw(packet);
    stack->Pop();
  }
}

// The base is built without a representation so that this one can be set; Message() casts rep_
// unchecked and depends on its type.
CMWindowMessage::CMWindowMessage() : CMWindowText(NoRep{}) { rep_ = new CMWindowMessageRep; }

void CMWindowMessage::SetTalk(uint32_t group, uint32_t line) {
  CMWindowMng* mng = GetWindowMng();
  CMMessage* message = mng ? mng->GetMessage() : nullptr;
  if (message) SetMessage(message->GetMessage(group, line));
}

void CMWindowMessage::SetMessage(const uint16_t* text) {
  if (Message()) Message()->SetMessage(text);
}
void CMWindowMessage::SetTypeSound(bool on) {
  if (Message()) Message()->typeSound = on;
}
void CMWindowMessage::SetVoiceMode(bool on) {
  if (Message()) Message()->voiceMode = on;
}
void CMWindowMessage::SetNoVoiceWait(bool on) {
  if (Message()) Message()->noVoiceWait = on;
}
void CMWindowMessage::SetNextCursor(bool on) {
  if (Message()) Message()->cursorEnabled = on;
}
void CMWindowMessage::SetAutoAdvance(uint16_t frames) {
  if (Message()) Message()->autoAdvance = frames;
}
void CMWindowMessage::SetSpeed(uint16_t frames) {
  if (Message()) Message()->speed = frames;
}
void CMWindowMessage::SetLineCount(uint8_t n) {
  if (Message()) Message()->lineCount = n;
}
void CMWindowMessage::ApplySpeedSetting() {
  if (Message()) Message()->ApplySpeedSetting();
}
void CMWindowMessage::ShowPage() {
  if (Message()) Message()->ShowPage();
}
void CMWindowMessage::Clear() {
  if (Message()) Message()->Clear();
}
// A window without a representation counts as idle and ended, so a caller waiting on it is not
// held up.
bool CMWindowMessage::IsIdle() const { return !Message() || Message()->IsIdle(); }
bool CMWindowMessage::IsTextEnd() const { return !Message() || Message()->IsTextEnd(); }
