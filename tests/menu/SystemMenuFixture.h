// The system menu's tests: group 8 over the menu fixture with a save block,
// a save image whose CanSaveNow a test sets, a data menu whose outcomes a
// test scripts, and the settings and power words put back after each test.
#pragma once

#include <deque>

#include "MenuFixture.h"
#include "core/CMSystemConfig.h"
#include "core/PowerState.h"
#include "flow/CODataMenuProc.h"
#include "menu/CMMenuMng.h"
#include "rules/CMSaveBlock.h"
#include "tests/ui/SaveImageDouble.h"

namespace menutest {

// The data menu with the save-data utility replaced by a script of poll
// results (0 once the script runs out).
class ScriptedDataMenu final : public CODataMenuProcImp {
 public:
  void StartSave() override { ++saves; }
  void StartLoad() override { ++loads; }
  int32_t PollSaveOutcome() override {
    if (outcomes.empty()) return 0;
    const int32_t r = outcomes.front();
    outcomes.pop_front();
    return r;
  }
  void ReturnToMenu() override { ++returns; }
  std::deque<int32_t> outcomes;
  int saves = 0, loads = 0, returns = 0;
};

class SystemMenuTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    // Group 8 holds more widgets than the plain manager's pool: the screens
    // that open it run the menu's manager.
    CMWindowMng::Destroy();
    CMWindowMng::Create(CMWindowMng::kMenu);
    savedConfig_ = *GetSystemConfig();
    GetSystemConfig()->SetRomKind(0);
    ResetSaveBlockState();
    CreateSaveBlock();
    SetActiveSaveImage(&image);
    g_powerState.Reset();
  }
  void TearDown() override {
    MenuTest::TearDown();
    SetActiveSaveImage(nullptr);
    ResetSaveBlockState();
    g_powerState.Reset();
    *GetSystemConfig() = savedConfig_;
    CMSystemConfig::SetHostLanguage(-1);
  }
  // Group 8 open and steady, page 18 focused.
  void Open() {
    CMMenuMng::RequestGroup(8);
    Frames(10);
  }
  // Focus from page 18 to the page of entry k, steady.
  void OpenEntry(int k) {
    Open();
    for (int i = 0; i < k; ++i) Press(kPadDown);
    Press(kPadConfirm);
    Frames(10);
  }
  static int LastSe() { return Sound()->lastSe; }

  uitest::SaveImageDouble image;

 private:
  CMSystemConfig savedConfig_;
};

}  // namespace menutest
