// The technique screens' fixture: a player status over the attached
// technique and chain tables (twelve categories of 7, 7, 7, 7, 7, 5, 5, 1, 1,
// 1, 2, 5 chains, global 0..54, the five free-form chains last), emptied of
// techniques, learned chains and slots so each test owns what it sets.
#pragma once

#include <cstring>
#include <optional>

#include "MenuFixture.h"
#include "menu/CMHudImp.h"
#include "menu/CMMenuMng.h"
#include "menu/CMTechniqueMenu.h"
#include "rules/CMSaveBlock.h"
#include "rules/CTCharStatus.h"
#include "rules/TechniqueTable.h"
#include "tests/menu/BoundPlayer.h"

namespace menutest {

class TechniqueTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    CreateSaveBlock();
    player.emplace();
    status = player->status;
    std::memset(status->GetChainList()->Entries(), 0, kChainListEntries * kChainEntrySize);
    for (int32_t id = 1; id <= kTechniqueCount; ++id)
      status->GetPossessions()->SubTechnique(id, status->GetTechniqueCount(id));
    for (int32_t k = 0; k < 6; ++k) status->ClearChainSlot(k);
    status->TakeChainSlotChanged();
  }
  void TearDown() override {
    MenuTest::TearDown();
    player.reset();
    status = nullptr;
    FreeSaveBlock();
  }

  void Give(int32_t id, int32_t n = 1) { status->GetPossessions()->AddTechnique(id, n); }
  // Learns a chain with its learned steps empty.
  void Learn(int32_t global) {
    status->GetChainList()->AddChain(GetChainCategory(global), GetChainIndexInCategory(global));
  }
  // Learns a chain with every step filled from owned copies.
  void LearnFilled(int32_t global) {
    Learn(global);
    const uint8_t* steps = GetChainByIndex(global);
    for (int32_t k = 0; k < kChainSteps && steps[k]; ++k) {
      Give(steps[k]);
      SetStep(global, k, steps[k]);
    }
  }
  void SetStep(int32_t global, int32_t k, int32_t id) {
    status->GetChainList()->SetStep(GetChainCategory(global), GetChainIndexInCategory(global), k, id);
  }
  int32_t Step(int32_t global, int32_t k) const {
    return status->GetChainList()->GetStep(GetChainCategory(global), GetChainIndexInCategory(global), k);
  }
  static void Open(int32_t group = 5) {
    CMMenuMng::RequestGroup(group);
    Frames(12);
  }
  static int32_t Mode() { return CMMenuMng::GetMode(); }
  static int32_t Focus() { return CMMenuMng::GetFocus(); }
  // Presses a button, gives the manager the frame it acts in, and says
  // whether the focus and the mode landed where expected.
  static ::testing::AssertionResult PressLeadsTo(uint16_t button, int32_t focus, int32_t mode) {
    Press(button);
    Frames(1);
    if (Focus() == focus && Mode() == mode) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "focus " << Focus() << ", mode " << Mode() << "; expected focus " << focus
                                         << ", mode " << mode;
  }
  static techmenu::Shared& Shared() { return techmenu::State(); }
  // The sounds played since the last call.
  std::vector<int32_t> Sounds() {
    std::vector<int32_t> out(Sound()->seIds.begin() + static_cast<std::ptrdiff_t>(seen_), Sound()->seIds.end());
    seen_ = Sound()->seIds.size();
    return out;
  }

  std::optional<BoundPlayer> player;
  CTCharStatus* status = nullptr;

 private:
  size_t seen_ = 0;
};

}  // namespace menutest
