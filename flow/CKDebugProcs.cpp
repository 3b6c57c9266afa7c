/*
 * Three small development processes drawn with the debug text printer or text windows: a menu that
 * hands another process id to the process manager, a test that steps through talk messages, and a
 * screen that only prints its name. Exec reads pad 0 and changes state; Draw and DrawDebug then
 * make a fresh packet and print that state into it. The message test also brings up the sound and
 * window managers itself, so its windows must be made after them and deleted before them.
 */
#include "flow/CKDebugProcs.h"

#include <cstdio>

#include "core/CMPadMng.h"
#include "core/CMWString.h"
#include "flow/CMProcMng.h"
#include "graphics/CMDebugText.h"
#include "graphics/CMDisplayMng.h"
#include "graphics/CMTexRegistry.h"
#include "iface/CMSoundMng.h"
#include "ui/CMWindowMessage.h"
#include "ui/CMWindowMng.h"
#include "ui/CMWindowText.h"
#include "vtg/VtgCamera.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgRenderQueue.h"

namespace {

void PublishTextures() {
  if (CMTextureMng* textures = CMTextureMng::Get()) textures->PublishTable();
}

// Passes a null context on as a null packet, so callers need to test only the packet.
VtgPacket* NewPacket(VtgContext* context) { return context ? VtgPacket__Create(context, 0.0f) : nullptr; }

}  // namespace

// ---- the viewer menu (process 22) ----

const char* const CKViewerMenuProcImp::kTexts[kEntries] = {"FACE VIEWER PROCESS", "MOVIE PROCESS", "MAVI PROCESS",
                                                           "PSP BROWSER PROCESS"};
// Face viewer, movie, sound test, and an id no row makes a process for.
const int32_t CKViewerMenuProcImp::kProcessIds[kEntries] = {kProcFaceViewer, kProcMovie, kProcSoundTest, 31};

CMProc* CKViewerMenuProc::Factory() { return new CKViewerMenuProcImp; }

CKViewerMenuProcImp::CKViewerMenuProcImp() : printer_(CMDebugText::Create()) {
  if (printer_) {
    printer_->SetOrigin(0, 0);
    printer_->Begin(nullptr);
  }
  selector_.SetPosition(360, 90);
  // The chosen value, 0 to 15, is what Exec hands over as the movie number.
  selector_.SetRange(0, 15);
  selector_.SetValue(0);
  PublishTextures();
}

CKViewerMenuProcImp::~CKViewerMenuProcImp() {
  delete printer_;
  std::printf("CKViewerMenuProcImp::~CKViewerMenuProcImp()\n");
}

uint32_t CKViewerMenuProcImp::Exec() {
  // The selector takes input only while the cursor stands on row 1, the movie entry. It sees the
  // cursor as the last frame left it, because the move comes below.
  if (cursor_ == 1) selector_.Update();
  const CMPadState* pad = GetPadState(0);
  if (!pad) return 0;
  // The repeat word lets a held key keep moving the cursor. It wraps at both ends: up from row 0
  // gives row 3, down from row 3 gives row 0.
  if (pad->buttons.repeat & kPadUp) cursor_ = cursor_ == 0 ? kEntries - 1 : cursor_ - 1;
  if (pad->buttons.repeat & kPadDown) cursor_ = cursor_ == kEntries - 1 ? 0 : cursor_ + 1;
  if (pad->buttons.pressed & (kPadConfirm | kPadCancel)) {
    if (CMProcMng* mng = GetProcMng()) {
      // The number is set whichever row is chosen, and before the process id is handed over.
      mng->SetMovieNumber(static_cast<uint32_t>(selector_.GetValue()));
      mng->SetPendingProcess(kProcessIds[cursor_]);
    }
  }
  return 0;
}

void CKViewerMenuProcImp::Draw(VtgContext* context) {
  VtgPacket* packet = NewPacket(context);
  if (!packet || !printer_) return;
  printer_->Begin(packet);
  // The marker uses the same 20-unit row step as the texts: cursor 2 puts it at y 110, beside the
  // third entry.
  printer_->PrintAt(14, 70 + 20 * cursor_, ">");
  for (int32_t i = 0; i < kEntries; ++i) printer_->PrintAt(30, 70 + 20 * i, kTexts[i]);
  selector_.Draw(printer_);
}

// Points the printer at the debug packet but prints nothing; the menu itself belongs to Draw.
void CKViewerMenuProcImp::DrawDebug(VtgContext* context) {
  VtgPacket* packet = NewPacket(context);
  if (packet && printer_) printer_->Begin(packet);
}

// ---- the message test (process 1) ----

namespace {

// A text window of the test at a place in a font, its text formatted.
CMWindowText* NewTextWindow(int font, int32_t x, int32_t y) {
  // The caller owns the window and still has to give it a text.
  CMWindowText* w = new CMWindowText;
  if (!w) return nullptr;
  w->SetFont(font);
  w->SetPosition(x, y);
  return w;
}

// A string without a buffer becomes an empty text, so the window is not handed a null pointer. The
// empty text is static and outlives the call.
void SetFormatted(CMWindowText* w, const CMWString& text) {
  static const uint16_t kEmpty[1] = {0};
  if (w) w->SetText(text.GetText() ? text.GetText() : kEmpty);
}

uint8_t g_titleBlue = 0;  // the title's blue runs round once per 256 steps

}  // namespace

CMProc* CKMessageTestProc::Factory() { return new CKMessageTestProcImp; }

CKMessageTestProcImp::CKMessageTestProcImp() {
  CreateSoundMng();
  CMWindowMng::Create(CMWindowMng::kPlain);
  printer_ = CMDebugText::Create();
  PublishTextures();
  CMWString text;
  if ((help_ = NewTextWindow(2, 100, 100))) {
    FormatWString(text, "Circle : Offset +      Square : Offset -\nTraiangle : Label +    Batsu : Label -\n");
    SetFormatted(help_, text);
  }
  if ((title_ = NewTextWindow(1, 50, 0))) {
    // Replaces the font 1 given at creation, so the title uses the same font as the help.
    title_->SetFont(2);
    FormatWString(text, "Kaleborundi");
    SetFormatted(title_, text);
  }
  status_ = NewTextWindow(1, 10, 80);
  if ((message_ = new CMWindowMessage)) {
    message_->SetFont(1);
    message_->SetPosition(26, 120);
    message_->SetTalk(static_cast<uint32_t>(group_), static_cast<uint32_t>(line_));
    message_->SetSpeed(1);
  }
  ShowTalk();
}

CKMessageTestProcImp::~CKMessageTestProcImp() {
  // The window pool frees like a stack: the last made goes first.
  delete message_;
  delete status_;
  delete title_;
  delete help_;
  delete printer_;
  // The managers go last and in the reverse of the order they were made, once no window of the
  // test is left.
  CMWindowMng::Destroy();
  DestroySoundMng();
}

// Keeps the status line and the message window on the same group and line, so it has to follow
// each change of either number.
void CKMessageTestProcImp::ShowTalk() {
  CMWString text;
  FormatWString(text, "CMWindowMessage::SetTalk( EMME_%d, %d )", static_cast<int>(group_), static_cast<int>(line_));
  SetFormatted(status_, text);
  if (message_) message_->SetTalk(static_cast<uint32_t>(group_), static_cast<uint32_t>(line_));
}

// Takes one action per frame; with several keys down the order is triangle, cancel, square,
// confirm. It returns 0 in each case, so Exec stays in this state.
int32_t CKMessageTestProcImp::SelectTalk() {
  const CMPadState* pad = GetPadState(0);
  if (!pad) return 0;
  const uint16_t pressed = pad->buttons.pressed;
  bool changed = true;
  if (pressed & kPadTriangle) {
    ++group_;
    line_ = 0;
  } else if (pressed & kPadCancel) {
    // At group 0 the number stays, but the change still counts: the line returns to 0 and the talk
    // is set again.
    if (group_ > 0) --group_;
    line_ = 0;
  } else if (pressed & kPadSquare) {
    if (line_ > 0) --line_;
  } else if ((pressed & kPadConfirm) && message_ && message_->IsTextEnd()) {
    // Confirm advances only once the message has reached its end; before that the press changes
    // nothing and the text runs on.
    ++line_;
  } else {
    changed = false;
  }
  if (changed) ShowTalk();
  return 0;
}

uint32_t CKMessageTestProcImp::Exec() {
  static constexpr StateFn kStates[] = {&CKMessageTestProcImp::SelectTalk};
  // The windows update before the state function, so its IsTextEnd test sees this frame's
  // progress.
  if (help_) help_->Update();
  if (status_) status_->Update();
  if (message_) message_->Update();
  const StateFn state = kStates[state_];  // copied first: see CODataMenuProcImp::Call
  // Moving on needs a non-zero result and a further entry in the table. With one entry the state
  // stays 0, which also keeps the index in range.
  if ((this->*state)() != 0 && state_ + 1 < static_cast<int32_t>(sizeof kStates / sizeof kStates[0])) {
    subState_ = 0;
    ++state_;
  }
  const CMPadState* pad = GetPadState(0);
  if (pad && (pad->buttons.pressed & kPadStart))
    if (CMTextureMng* textures = CMTextureMng::Get()) textures->Dump();
  // The byte wraps from 255 to 0. It lives outside the object, so a newly made test goes on from
  // the last colour.
  ++g_titleBlue;
  const uint8_t colour[4] = {255, 255, g_titleBlue, 255};
  if (title_) title_->SetColor(colour);
  return 0;
}

void CKMessageTestProcImp::Draw(VtgContext* context) {
  VtgPacket* packet = NewPacket(context);
  if (!packet) return;
  if (CMDisplayMng* display = GetDisplayMng())
    VtgPacket__SetCamera(packet, VtgCamera__Create(context, &display->viewSettings, &display->viewMatrix));
  if (printer_) printer_->Begin(packet);
  CMWindowMng* wm = GetWindowMng();
  // The window draws have to sit between BeginDraw and EndDraw on the same packet.
  if (wm) wm->BeginDraw(packet);
  for (CMWindow* w : {static_cast<CMWindow*>(help_), static_cast<CMWindow*>(title_), static_cast<CMWindow*>(status_),
                      static_cast<CMWindow*>(message_)})
    if (w) w->Draw(packet);
  if (wm) wm->EndDraw(packet);
}

void CKMessageTestProcImp::DrawDebug(VtgContext* context) { NewPacket(context); }

// ---- the "Simple Process" (process 7) ----

CMProc* CKSimpleProc::Factory() { return new CKSimpleProcImp; }

CKSimpleProcImp::CKSimpleProcImp() : printer_(CMDebugText::Create()) {
  if (printer_) printer_->SetOrigin(0, 0);
}

CKSimpleProcImp::~CKSimpleProcImp() { delete printer_; }

void CKSimpleProcImp::DrawDebug(VtgContext* context) {
  VtgPacket* packet = NewPacket(context);
  if (!packet || !printer_) return;
  printer_->Begin(packet);
  printer_->PrintAt(8, 8, "Simple Process");
}
