// The hero's name from save bytes: the first 32 bytes are the block's name
// field, the next picks the language (0, 1 or 2), the rest drive keys. The
// keyboard reads the name, the keys edit it and the confirm stores it: no
// step reads or writes past the field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/CMSystemConfig.h"
#include "menu/CMNameEntryPage.h"
#include "rules/CMSaveBlock.h"
#include "tests/menu/MenuWorld.h"
#include "ui/CMWindow.h"
#include "ui/CMWindowMng.h"

namespace {

constexpr size_t kField = 32;
constexpr int kLanguages[] = {0, 1, 2};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!menutest::TheWorld().ok) std::abort();
  CMSystemConfig::SetHostLanguage(kLanguages[size > kField ? data[kField] % 3 : 0]);
  CMWindowMng::Create(CMWindowMng::kMenu);
  ResetSaveBlockState();
  CreateSaveBlock();
  uint8_t* block = GetSaveBlock();
  // The rest of the block holds a pattern that must survive.
  for (uint32_t at = 0; at < kSaveBlockSize; ++at) block[at] = static_cast<uint8_t>(at * 7 + 1);
  std::memcpy(block, data, size < kField ? size : kField);
  uint8_t after[kSaveBlockSize];
  std::memcpy(after, block, kSaveBlockSize);
  bool stored = false;
  {
    CMNameEntryPage page;
    if (page.NameLine()->GetLength() > 16) std::abort();
    for (size_t at = kField + 1; at + 1 < size && at < kField + 1 + 2 * 64; at += 2) {
      const int32_t column = data[at] % kKeyColumns, row = data[at + 1] % 5;
      switch (data[at + 1] / 5 % 4) {
        case 0:
          if (page.CanType(column, row)) page.TypeKey(column, row);
          break;
        case 1:
          page.Backspace();
          break;
        case 2:
          page.ConvertMark(data[at] & 1 ? u'濁' : u'半');
          break;
        case 3:
          page.namePos = data[at] % kNameCells;
          break;
      }
    }
    page.ConfirmName();
    stored = page.NameLine()->utf16Name[0] != 0;
    // The page's tree is not under a menu root here.
    delete page.Root();
  }
  if (std::memcmp(block + kField, after + kField, kSaveBlockSize - kField) != 0) std::abort();
  // An empty name is refused and leaves the bytes as they were.
  bool terminated = false;
  for (uint32_t k = 0; k < kField / 2 && !terminated; ++k) terminated = BlockGet16(block, 2 * k) == 0;
  if (stored && !terminated) std::abort();
  ResetSaveBlockState();
  CMWindowMng::Destroy();
  return 0;
}
