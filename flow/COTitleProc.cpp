// The title process and its two picture pages.
#include "flow/COTitleProc.h"

#include "core/CMCpuClockMng.h"
#include "core/CMSystemConfig.h"
#include "flow/CMProcMng.h"
#include "flow/COTitleProcImp.h"
#include "iface/CMSoundMng.h"
#include "ui/CMWindowMng.h"
#include "ui/CMWindowPart.h"
#include "vtg/VtgRenderQueue.h"

namespace {

constexpr int32_t kTitleTable = 0;
constexpr int32_t kTitleClock = 50;
constexpr int32_t kCursorSounds = 367;
constexpr int32_t kStartSounds = 384;

}  // namespace

CMProc* COTitleProc::Factory() { return new COTitleProcImp; }

COTitleProcImp::COTitleProcImp() {
  // Every title start puts volumes and options back to their defaults.
  GetSystemConfig()->SetDefaults();
  CreateSoundMng();
  CMWindowMng::Create(CMWindowMng::kTitle);
  GetCpuClockMng()->PushClock(kTitleClock);
}

COTitleProcImp::~COTitleProcImp() {
  // Matches the push at the end of the constructor.
  GetCpuClockMng()->PopClock();
  // The page's windows live in the window manager's pool, so the page must go before
  // CMWindowMng::Destroy below.
  delete page_;
  if (CMSoundMng* sound = GetSoundMng()) {
    // The menu page loads these two groups but does not unload them; they are released here
    // whichever page was last shown.
    sound->UnloadSeGroup(kCursorSounds);
    sound->UnloadSeGroup(kStartSounds);
  }
  if (CMProcMng* mng = GetProcMng())
    if (CMBgmStack* music = mng->GetBgmStack()) music->PopTo(0);
  CMWindowMng::Destroy();
  DestroySoundMng();
}

uint32_t COTitleProcImp::Exec() {
  if (CMWindowMng* wm = GetWindowMng()) wm->FlushFonts();
  // There is no page until SetParam has been called; until then the process does nothing and
  // returns 0.
  return page_ ? page_->Exec() : 0;
}

void COTitleProcImp::Draw(VtgContext* context) {
  if (page_) page_->Draw(context);
}

void COTitleProcImp::DrawDebug(VtgContext* context) {
  if (page_) page_->DrawDebug(context);
}

void COTitleProcImp::EndFrame() {
  if (page_) page_->EndFrame();
}

void COTitleProcImp::SetParam(uint32_t value) {
  // The old page goes before the new one is made, so its windows are back in the pool first.
  // Clearing the pointer keeps the destructor from deleting it twice if making the new page fails.
  delete page_;
  page_ = nullptr;
  if (value == 0)
    page_ = new COTitlePicturePage(3);
  else if (value == 1)
    page_ = new COTitlePicturePage(2);
  else
    page_ = new COTitleMenuPage;
}

COTitlePicturePage::COTitlePicturePage(int32_t part) {
  picture_ = new CMWindowPart;
  if (!picture_) return;
  picture_->SetPart(kTitleTable, part);
  list_.Append(picture_);
  // The size is read after SetPart has chosen the picture. A part of 200 by 100 lands at (140,
  // 86).
  picture_->SetPosition((480 - picture_->GetWidth()) / 2, (272 - picture_->GetHeight()) / 2);
}

COTitlePicturePage::~COTitlePicturePage() {
  // The picture lives in the window manager's pool: it goes first.
  if (picture_) list_.Remove(picture_);
  delete picture_;
}

uint32_t COTitlePicturePage::Exec() {
  list_.ForEach([](CMWindow* w) { w->Update(); });
  // No exit code ever comes from a picture page, so something outside it has to end or replace it.
  return 0;
}

void COTitlePicturePage::Draw(VtgContext* context) { list_.DrawInPacket(context); }

void COTitlePicturePage::DrawDebug(VtgContext* context) {
  if (context) VtgPacket__Create(context, 0.0f);
}
