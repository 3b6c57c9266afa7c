// The chain records from save bytes: 140 bytes are the save block's page
// record (100 of steps, 40 of stamps), one more picks the slot. The record
// page reads them, loads the slot into a free-form chain, and the preview
// takes that chain: no step id outside the techniques reaches the chain
// table, the learned steps or the motion list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "menu/CMChainRecordPage.h"
#include "menu/CMHudImp.h"
#include "menu/CMMenuMng.h"
#include "menu/CMMenuState.h"
#include "menu/CMTechniqueMenu.h"
#include "menu/CMTechniqueModelPage.h"
#include "rules/CMSaveBlock.h"
#include "rules/CTCharStatus.h"
#include "rules/TechniqueTable.h"
#include "tests/menu/MenuWorld.h"
#include "ui/CMWindow.h"
#include "ui/CMWindowMng.h"

namespace {

constexpr size_t kRecord = 140;
constexpr int32_t kFreeChain = 50;

CTCharStatus* g_player = nullptr;

bool ValidStep(int32_t id) { return id == 0 || id == 255 || (id >= 1 && id <= kTechniqueCount); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!menutest::TheWorld().ok) std::abort();
  ResetMenuState();
  CMWindowMng::Create(CMWindowMng::kMenu);
  AttachTechniqueTable();
  AttachChainTable();
  ResetSaveBlockState();
  CreateSaveBlock();
  uint8_t record[kRecord] = {};
  std::memcpy(record, data, size < kRecord ? size : kRecord);
  StorePageRecord(record, record + 100);
  g_player = new CTCharStatus(kPlayerTypeId, 0);
  CTChainList* chains = g_player->GetChainList();
  chains->AddChain(kSpecialCategory, 0);
  chains->SetLength(kSpecialCategory, 0, size > kRecord ? 1 + data[kRecord] % 10 : 10);
  for (int32_t id = 1; id <= 20; ++id) g_player->GetPossessions()->AddTechnique(id, 1);
  CMHudWorld w;
  w.playerStatus = [] { return g_player; };
  BindHudWorld(w);
  {
    CMChainRecordPage records;
    records.cursor = static_cast<uint8_t>(size > kRecord ? data[kRecord] / 10 % 10 : 0);
    records.LoadChain(records.cursor, kFreeChain);
    const uint8_t* steps = GetChainByIndex(kFreeChain);
    for (int32_t k = 0; k < kChainSteps; ++k)
      if (!ValidStep(steps[k]) || !ValidStep(chains->GetStep(kSpecialCategory, 0, k))) std::abort();
    for (int32_t k = 0; k < kChainSteps; ++k)
      if (g_player->GetTechniqueCount(steps[k]) < 0) std::abort();
    techmenu::State().sel.previewChain = kFreeChain;
    CMTechniqueModelPage preview;
    preview.Update(0, 0, 0);
    for (int32_t m : preview.motions)
      if (m < -1 || m >= kTechniqueCount) std::abort();
    delete preview.Root();
    delete records.Root();
  }
  BindHudWorld({});
  delete g_player;
  g_player = nullptr;
  FreeSaveBlock();
  DetachChainTable();
  DetachTechniqueTable();
  ResetMenuState();
  CMWindowMng::Destroy();
  return 0;
}
