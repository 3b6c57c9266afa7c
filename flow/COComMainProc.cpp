/*
 * Runs a test of the ad-hoc link as a small step machine. Exec starts the link, polls it until it
 * is connected, then lets the pad move a selection until a fresh record makes it return 1. The
 * selection has no influence on that result; DrawDebug prints it with the link's counters. The
 * constructor sets up the sound and window managers, and the destructor takes them down.
 */
#include "flow/COComMainProc.h"

#include "core/CMPadMng.h"
#include "flow/CMMenuLinks.h"
#include "flow/CMProcMng.h"
#include "graphics/CMDebugText.h"
#include "iface/CMSoundMng.h"
#include "ui/CMWindowMng.h"
#include "vtg/VtgCamera.h"
#include "vtg/VtgRenderQueue.h"

namespace {

// The destructor lists the same three groups on its own, so a change here needs the same change
// there.
constexpr int32_t kSeGroups[3] = {367, 384, 389};

// The test's camera: near 5, far 65536, the frustum 2.256 by 2.72 wide.
constexpr VtgCameraDesc kTestCamera = {5.0f, 65536.0f, -2.256f, 2.256f, -2.72f, 2.72f,   65535.0f,
                                       1.0f, 0.0f,     479.0f,  0.0f,   271.0f, 1808.0f, 1912.0f};

}  // namespace

CMProc* COComMainProc::Factory() { return new COComMainProcImp; }

COComMainProcImp::COComMainProcImp() {
  // Draw passes the address of this matrix to each camera it creates.
  VtgMath__MtxIdentity(&view_);
  CreateSoundMng();
  if (CMSoundMng* sound = GetSoundMng())
    for (int32_t id : kSeGroups) sound->LoadSeGroup(id);
  CMWindowMng::Create(CMWindowMng::kMenu);
  printer_ = CMDebugText::Create();
}

COComMainProcImp::~COComMainProcImp() {
  delete printer_;
  CMWindowMng::Destroy();
  // The groups are unloaded while the sound manager still exists; it is destroyed last.
  if (CMSoundMng* sound = GetSoundMng())
    for (int32_t id : {389, 367, 384}) sound->UnloadSeGroup(id);
  DestroySoundMng();
  // The link stays started.
}

uint32_t COComMainProcImp::Exec() {
  const CMMenuLinks& l = GetMenuLinks();
  const CMPadState* pad = GetPadState(0);
  const uint16_t repeat = pad ? pad->buttons.repeat : 0;
  uint32_t code = 0;
  switch (step_) {
    case kStart:
      l.adhocStart();
      step_ = kWaitConnection;
      break;
    case kWaitConnection:
      if (l.adhocIsConnected()) {
        step_ = kConnected;
        selection_ = 0;
      }
      break;
    default:
      // A fresh record is looked at before the pad, so a key in the same step no longer moves the
      // selection.
      if (l.adhocIsFresh()) {
        code = 1;
      } else if (repeat & kPadUp) {
        // Wraps at both ends: up from 0 gives -1 and so 1, down from 1 gives 2 and so 0.
        selection_ = selection_ - 1 < 0 ? 1 : selection_ - 1;
      } else if (repeat & kPadDown) {
        selection_ = selection_ + 1 > 1 ? 0 : selection_ + 1;
      }
      break;
  }
  // The area is set in the same call that returns 1, before the caller sees the code.
  if (code == 1)
    if (CMProcMng* mng = GetProcMng()) mng->SetAreaId(kArea);
  if (CMWindowMng* wm = GetWindowMng()) wm->FlushFonts();
  return code;
}

void COComMainProcImp::Draw(VtgContext* context) {
  if (!context) return;
  VtgPacket* front = VtgPacket__Create(context, 0.0f);
  VtgPacket* back = VtgPacket__Create(context, -1.0f);
  for (VtgPacket* p : {front, back})
    if (p) VtgPacket__SetCamera(p, VtgCamera__Create(context, &kTestCamera, &view_));
  CMWindowMng* wm = GetWindowMng();
  // The window pass on the back packet is opened and closed with no window drawn in it.
  if (back && wm) {
    wm->BeginDraw(back);
    wm->EndDraw(back);
  }
}

void COComMainProcImp::DrawDebug(VtgContext* context) {
  VtgPacket* packet = context ? VtgPacket__Create(context, 0.0f) : nullptr;
  if (!packet || !printer_) return;
  const CMMenuLinks& l = GetMenuLinks();
  printer_->Begin(packet);
  printer_->Printf("COComMainProcImp::DrawDebug\n");
  printer_->Printf(" Step=%d, Mode= ", static_cast<int>(step_));
  if (selection_ == 0)
    printer_->Printf("[%s]\n", "EXIT");
  else if (selection_ == 1)
    printer_->Printf("[%s]\n", "VS");
  else
    printer_->Printf("[%d]\n", static_cast<int>(selection_));
  CMAdhocDebugView v;
  l.adhocDebugView(&v);
  if (!l.adhocIsConnected() || !v.active) return;
  const int32_t* c = v.counters;
  printer_->Printf(" num[c%d,g%d] Dno(p%d,c%d,g%d) Pause(%d) w(%d)\n", c[0], c[1], c[2], c[3], c[4], c[5], c[6]);
  printer_->Printf(" Com[r%d,s%d,%d][r%d,s%d,%d] \n", v.local[0], v.local[1], v.local[2], v.peer[0], v.peer[1],
                   v.peer[2]);
  if (!l.adhocIsFresh()) return;
  // For each key the line shows 1 when it is below 0xFFFF and 0 when it is 0xFFFF or more.
  for (int i = 0; i < 10; ++i)
    printer_->Printf(" ComBuff[%d] GDNo(%d) [%d,%d]\n", i, v.table[i].word, v.table[i].keys[0] < 0xFFFF ? 1 : 0,
                     v.table[i].keys[1] < 0xFFFF ? 1 : 0);
}
