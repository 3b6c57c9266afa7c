// Save files of every version: the first 2816 bytes (zero-padded) are the
// file, the byte after them picks the full load, the block-only load or
// LoadInto, each followed by the restore into a player status. No input may
// crash or hang, and only sanitised values reach the status.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "rules/CMSaveBlock.h"
#include "rules/CMSaveImageImp.h"
#include "rules/CMSavedGame.h"
#include "rules/CTCharStatus.h"
#include "rules/TechniqueTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  static bool once = [] {
    AttachChainTable();
    return true;
  }();
  (void)once;
  CMSaveImageImp image;
  SetActiveSaveImage(&image);
  image.CopyIn(data, static_cast<uint32_t>(size < kSaveDataSize ? size : kSaveDataSize));
  CreateSaveBlock();
  {
    CTCharStatus player(kPlayerTypeId, 0);
    const int mode = size > kSaveDataSize ? data[kSaveDataSize] % 3 : 0;
    if (mode == 0) {
      image.Load(0);
    } else if (mode == 1) {
      CMSavedGameProc game;
      image.LoadInto(&game);
    } else {
      image.Load(2);
    }
    RestoreStatusFromSaveBlock(1);
    bool ok = player.level >= 1 && player.level <= 20 && player.element <= 5 && player.gauge <= 300 &&
              player.statDownStat <= 2 && player.chainCursor < 6 && player.quickCursor < 6;
    for (int e = 0; e < 5; ++e) ok = ok && player.proficiency[e] <= 300 && player.elementLevel[e] <= 3;
    for (int s = 0; s < 6; ++s) {
      const int32_t category = player.chainSlots[2 * s] - 1;
      if (category >= 0)
        ok = ok && category < kChainCategories && player.chainSlots[2 * s + 1] < GetChainCountOf(category);
      const int32_t e = player.quickSlots[s] - 1;
      if (e >= 0) ok = ok && e < kPouchEntries && player.GetPouchQuickMark(e) == s + 1;
    }
    const CTPossessions& p = *player.GetPossessions();
    ok = ok && p.GetStoreLevel() <= 4;
    for (int e = 0; e < kPouchEntries; ++e) ok = ok && p.GetPouchItem(e) <= 75 && p.GetPouchCount(e) <= 10;
    for (int e = 0; e < 60; ++e) {
      const uint8_t* entry = player.GetChainList()->Entry(e);
      ok = ok && entry[0] <= 10 && (entry[1] >> 4) < kChainCategories;
    }
    char text[256];
    image.MakeSavedataTitleText(text, sizeof text);
    image.MakeDetailText(text, sizeof text);
    if (!ok) std::abort();
    // What loaded saves back into a file that loads again.
    if (image.Save(0)) {
      CMSaveImageImp again;
      again.CopyIn(image.GetData(), kSaveDataSize);
      CMSavedGameProc game;
      if (!again.LoadInto(&game)) std::abort();
    }
  }
  SetActiveSaveImage(nullptr);
  ClearSaveBlockClampLog();
  ResetSaveBlockState();
  return 0;
}
