// The game's fader, music stack and sound manager behind the script commands.
#include "flow/CMProcMngImp.h"
#include "flow/CMScriptRunner.h"

namespace {

// Passes fade, music and sound requests on to the managers, which it looks up anew on each call,
// so it holds no state and no pointer that could go stale. A request whose manager, fader or music
// stack is absent is dropped.
class GameServices final : public CMScriptServices {
 public:
  void Fade(int32_t opcode) override {
    CMProcMng* mng = GetProcMng();
    CMFader* fader = mng ? mng->GetFader() : nullptr;
    if (!fader) return;
    // These are the script's own command numbers, passed through unchanged by ExecCommand, so the
    // two switches must agree.
    switch (opcode) {
      case 24: fader->FadeInFromBlack(); break;
      case 25: fader->FadeOutToBlack(); break;
      case 26: fader->HoldBlack(); break;
      case 27: fader->FadeInFromWhite(); break;
      case 28: fader->FadeOutToWhite(); break;
      case 29: fader->HoldWhite(); break;
      default: break;
    }
  }
  void MusicLoad(int32_t index) override {
    if (CMBgmStack* s = Music()) s->Load(index);
  }
  void MusicPlay(int32_t index) override {
    if (CMBgmStack* s = Music()) s->Play(index);
  }
  void MusicFadeOut(int32_t frames) override {
    if (CMBgmStack* s = Music()) s->FadeOut(frames);
  }
  void MusicUnloadCurrent() override {
    if (CMBgmStack* s = Music()) s->UnloadCurrent();
  }
  void MusicPopTo(int32_t level) override {
    if (CMBgmStack* s = Music()) s->PopTo(level);
  }
  int32_t PlaySe(int32_t id) override {
    CMSoundMng* sound = GetSoundMng();
    // -1 also means an empty sound slot to the runner, so a sound that could not start leaves
    // nothing to stop.
    return sound ? sound->PlaySe(id) : -1;
  }
  void StopSe(int32_t handle) override {
    if (CMSoundMng* sound = GetSoundMng()) sound->StopSe(handle);
  }

 private:
  static CMBgmStack* Music() {
    CMProcMng* mng = GetProcMng();
    return mng ? mng->GetBgmStack() : nullptr;
  }
};

GameServices g_gameServices;
// Never null: it starts at the default and the setter maps null back to it, so callers need no
// test.
CMScriptServices* g_services = &g_gameServices;

}  // namespace

CMScriptServices* GetScriptServices() { return g_services; }
// Ownership stays with the caller. A replacement must outlive its use, and runners with filled
// sound slots still call StopSe from their destructors.
void SetScriptServices(CMScriptServices* services) { g_services = services ? services : &g_gameServices; }
