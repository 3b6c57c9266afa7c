#include "movie/CKMovieProc.h"

#include <cstdio>

#include "flow/CMProcMngImp.h"
#include "graphics/CMDisplayMng.h"
#include "iface/CMSoundMng.h"
#include "movie/CMMoviePlayer.h"

namespace {

class CKMovieProcImp final : public CKMovieProc {
 public:
  explicit CKMovieProcImp(int32_t movie) : movie_(movie) {
    // The player needs the audio output and the codecs the sound manager holds.
    if (IsSoundMngCreated()) {
      DestroySoundMng();
      restoreSound_ = true;
    }
    CreateMoviePlayer();
  }
  ~CKMovieProcImp() override {
    DestroyMoviePlayer();
    if (restoreSound_) CreateSoundMng();
  }
  int32_t PlayMovie(int32_t n) override {
    CMMoviePlayer* player = GetMoviePlayer();
    const int32_t result = player ? player->PlayMovie(n) : 0;
    played_ = true;
    return result;
  }
  void SetParam(uint32_t n) override { PlayMovie(static_cast<int32_t>(n)); }
  uint32_t Exec() override {
    if (CMDisplayMng* display = GetDisplayMng()) display->RequestPowerTick();
    if (played_) return 1;
    if (PlayMovie(movie_) == 1) {
      std::printf("CKMovieProc::movie finished.\n");
    } else {
      std::printf("CKMovieProc::movie Cancceled.\n");
    }
    return 0;
  }
  void Draw(VtgContext*) override {}
  void DrawDebug(VtgContext*) override {}
  void EndFrame() override {}

 private:
  int32_t movie_;
  bool restoreSound_ = false;
  bool played_ = false;
};

}  // namespace

CKMovieProc* CKMovieProc::Factory(int32_t movie) { return new CKMovieProcImp(movie); }

CMProc* MakeMovieProc(CMProcMngImp& mng) { return CKMovieProc::Factory(static_cast<int32_t>(mng.GetMovieNumber())); }
