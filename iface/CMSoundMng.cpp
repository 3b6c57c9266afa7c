// Where the sound subsystem's objects are bound for the layers below it.
#include "iface/CMSoundMng.h"

#include <mutex>

#include "core/SoundMngLock.h"

namespace {
CMSoundMng* g_soundMng = nullptr;
CMBgmStackFactory g_bgmFactory = nullptr;
CMSeBankStackFactory g_seBankFactory = nullptr;
CMSoundMngFactory g_soundFactory = nullptr;
}  // namespace

void BindSoundMng(CMSoundMngFactory factory) { g_soundFactory = factory; }

void CreateSoundMng() {
  // Held while the factory runs; std::mutex is not recursive, so the factory must not take this
  // lock itself.
  std::lock_guard<std::mutex> g(GetSoundMngLock());
  if (!g_soundMng && g_soundFactory) g_soundMng = g_soundFactory();
}

void DestroySoundMng() {
  CMSoundMng* mng;
  {
    // The pointer is cleared under the lock but the manager is deleted after its release, so the
    // destructor does not run with the lock held.
    std::lock_guard<std::mutex> g(GetSoundMngLock());
    mng = g_soundMng;
    g_soundMng = nullptr;
  }
  delete mng;
}

CMSoundMng* GetSoundMng() { return g_soundMng; }
bool IsSoundMngCreated() { return g_soundMng != nullptr; }
void PlaySoundEffect(int32_t id) {
  if (g_soundMng) g_soundMng->PlaySe(id);
}
// Only replaces the pointer: the former manager is not deleted, and DestroySoundMng will delete
// the one set here.
void SetSoundMng(CMSoundMng* mng) { g_soundMng = mng; }

void BindSoundStacks(CMBgmStackFactory bgm, CMSeBankStackFactory se) {
  g_bgmFactory = bgm;
  g_seBankFactory = se;
}
CMBgmStack* NewBgmStack() { return g_bgmFactory ? g_bgmFactory() : nullptr; }
CMSeBankStack* NewSeBankStack() { return g_seBankFactory ? g_seBankFactory() : nullptr; }
