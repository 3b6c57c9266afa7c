#include "movie/CKPsmfMovieProc.h"

#include "flow/CMProcMng.h"
#include "movie/CMPsmfPlayer.h"
#include "vtg/VtgRenderQueue.h"

namespace {

class CKPsmfMovieProcImp final : public CKPsmfMovieProc {
 public:
  // The subtitles draw through the game's render context.
  CKPsmfMovieProcImp() : context_(GetVtgContext()), player_(new CMPsmfPlayer(context_)) {}
  ~CKPsmfMovieProcImp() override { delete player_; }
  uint32_t Exec() override { return uint32_t(player_->Exec()); }
  void Draw(VtgContext* context) override {
    if (VtgPacket* packet = context ? VtgPacket__Create(context, 0.0f) : nullptr) player_->DrawSubtitle(packet);
  }
  void DrawDebug(VtgContext*) override {}
  void EndFrame() override {}

 private:
  VtgContext* context_;
  CMPsmfPlayer* player_;
};

}  // namespace

CMProc* CKPsmfMovieProc::Factory() { return new CKPsmfMovieProcImp; }

CMProc* MakePsmfMovieProc(CMProcMngImp&) { return CKPsmfMovieProc::Factory(); }
