// The caution notices: part 0 or 1 of the notice part table (the first and
// second picture of "dvdtest/caution.tex") with a frame timer and a fader.
#include "flow/COCautionProc.h"

#include "core/CMPadMng.h"
#include "flow/CMFrameTimer.h"
#include "flow/CMWindowList.h"
#include "ui/CMFader.h"
#include "ui/CMWindowMng.h"
#include "ui/CMWindowPart.h"
#include "vtg/VtgRenderQueue.h"

namespace {

constexpr int32_t kShowTime = 360;   // 60ths of a second: 180 steps
constexpr int32_t kNoticeTable = 2;  // the full-screen notice parts

template <class Interface, int kPart>
class COCautionProcImp final : public Interface {
 public:
  COCautionProcImp() {
    timer_->Start(kShowTime);
    CMWindowMng::Create(CMWindowMng::kCaution);
    picture_ = new CMWindowPart;
    if (picture_) {
      list_.Append(picture_);
      picture_->SetPart(kNoticeTable, kPart);
    }
  }
  ~COCautionProcImp() override {
    delete fader_;
    delete timer_;
    // The picture lives in the manager's window pool: it goes first.
    if (picture_) list_.Remove(picture_);
    delete picture_;
    CMWindowMng::Destroy();
  }

  uint32_t Exec() override {
    CMPadState* pad = GetPadState(0);
    if (pad && (pad->buttons.pressed & kPadStart)) return 1;
    if (timer_->IsFired()) fader_->SetMode(CMFader::kCovering);
    if (fader_->GetState() == CMFader::kCovered) return 1;
    if (CMWindowMng* wm = GetWindowMng()) wm->FlushFonts();
    list_.ForEach([](CMWindow* w) { w->Update(); });
    timer_->Tick();
    fader_->Update();
    return 0;
  }

  void Draw(VtgContext* context) override {
    if (VtgPacket* packet = list_.DrawInPacket(context)) fader_->Draw(packet);
  }

  void DrawDebug(VtgContext* context) override {
    if (context) VtgPacket__Create(context, 0.0f);
  }
  void EndFrame() override {}

  CMFader* GetFader() const { return fader_; }

 private:
  CMFrameTimer* timer_ = new CMFrameTimer;
  CMFader* fader_ = CMFader::Factory();
  CMWindowPart* picture_ = nullptr;
  CMWindowList list_;
};

}  // namespace

CMProc* COCaution0Proc::Factory() { return new COCautionProcImp<COCaution0Proc, 0>; }
CMProc* COCaution1Proc::Factory() { return new COCautionProcImp<COCaution1Proc, 1>; }
