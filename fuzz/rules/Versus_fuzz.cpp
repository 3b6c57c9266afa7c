// A versus profile and chain list from the peer: 64 profile bytes, then the
// chain numbers and steps to run. PrepareVersus, SetChainSlot and the versus
// step must keep the slots inside the chain table and never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "rules/CMSaveBlock.h"
#include "rules/CMStatusUpdate.h"
#include "rules/CMVersusRecords.h"
#include "rules/CTCharStatus.h"
#include "rules/TechniqueTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  static bool once = [] {
    AttachChainTable();
    AttachTechniqueTable();
    return true;
  }();
  (void)once;
  CreateSaveBlock();
  CreateVersusProfile();
  std::memcpy(GetVersusProfile(), data, size < kVersusProfileSize ? size : kVersusProfileSize);
  {
    CTCharStatus player(kPlayerTypeId, 0);
    CTCharStatus second(1, 0);
    const uint8_t* p = GetVersusProfile();
    player.SetChainSlot(0, p[versusprofile::kChain]);
    second.SetChainSlot(0, p[versusprofile::kOpponentChain]);
    player.PrepareVersus(size > 64 ? data[64] & 1 : 0);
    SetGameMode(kModeVersus);
    SetMatchEndMark(0);
    for (size_t at = 65; at + 2 <= size; at += 2) {
      player.SetChainSlot(data[at] % 6, data[at + 1]);
      player.SelectChainSlot(data[at] % 6);
      player.NextChainTechnique();
      UpdateAllCharStatus();
    }
    for (const CTCharStatus* s : {&player, &second})
      for (int k = 0; k < 6; ++k) {
        const int32_t category = s->chainSlots[2 * k] - 1;
        if (category >= 0 && (category >= kChainCategories || s->chainSlots[2 * k + 1] >= GetChainCountOf(category)))
          std::abort();
      }
    for (int k = 0; k < 10; ++k)
      if (player.GetPublishedChain()[k] < -1 || player.GetPublishedChain()[k] >= kTechniqueCount) std::abort();
    (void)GetVersusTimeLimit();
  }
  FreeVersusProfile();
  ResetSaveBlockState();
  return 0;
}
