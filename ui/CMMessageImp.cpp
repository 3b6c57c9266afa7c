// Message file lookups, bounded by the file, and the item texts built from them.
#include "ui/CMMessage.h"

#include <cstring>
#include <new>

#include "core/CMMessageArg.h"
#include "core/CMSystemConfig.h"
#include "core/CMWString.h"
#include "ui/CMTextResource.h"
#include "ui/UiLanguage.h"

namespace {

// Finds a text in two hops: the group table gives the group's first string number, and the string
// table gives that text's offset in the text area. Load and LoadFromMemory both hand their buffer
// to Adopt, which reads the three table offsets that the lookups rely on. GetItemText picks a
// pattern and a name through the same lookups and formats them into the caller's string.
const uint16_t kEmptyText[1] = {0};

}  // namespace

CMMessageImp::~CMMessageImp() { Clear(); }

// Texts returned earlier point into data_, so they dangle after this and after either load, which
// calls it first.
void CMMessageImp::Clear() {
  delete[] data_;
  data_ = nullptr;
  size_ = groupStart_ = stringOffsets_ = textArea_ = 0;
}

bool CMMessageImp::Load(const char* path) {
  Clear();
  uint8_t* buffer = nullptr;
  uint32_t size = 0;
  // On success the buffer belongs to this object, and Clear releases it with delete[].
  if (!ReadWholeFile(path, &buffer, &size)) return false;
  Adopt(buffer, size);
  return true;
}

void CMMessageImp::LoadFromMemory(const uint8_t* data, uint32_t size) {
  Clear();
  // The sum is 64-bit so that a size near the 32-bit limit cannot wrap to a tiny buffer.
  auto* buffer = new (std::nothrow) uint8_t[uint64_t(size) + kFileZeroPad];
  if (!buffer) return;
  if (size) std::memcpy(buffer, data, size);
  std::memset(buffer + size, 0, kFileZeroPad);
  Adopt(buffer, size);
}

void CMMessageImp::Adopt(uint8_t* buffer, uint32_t size) {
  data_ = buffer;
  size_ = size;
  // A header cut short names no tables: every lookup gives the empty text.
  if (!ReadU32(8, &textArea_) || !ReadU32(0, &stringOffsets_) || !ReadU32(4, &groupStart_)) {
    // No file size exceeds this value, so the range checks in GetMessage and TextAreaStart fail
    // and end at kEmptyText.
    stringOffsets_ = groupStart_ = textArea_ = UINT32_MAX;
  }
}

// Offsets are 64-bit so that table sums cannot wrap past the check. The copy allows unaligned
// offsets, and a failed read leaves *out alone.
bool CMMessageImp::ReadU32(uint64_t offset, uint32_t* out) const {
  if (!data_ || offset + 4 > size_) return false;
  std::memcpy(out, data_ + offset, 4);
  return true;
}

// A text area outside the file, or at an odd offset, holds no text.
const uint16_t* CMMessageImp::TextAreaStart() const {
  if (!data_ || textArea_ >= size_ || (textArea_ & 1)) return kEmptyText;
  return reinterpret_cast<const uint16_t*>(data_ + textArea_);
}

const uint16_t* CMMessageImp::GetMessage(uint32_t group, uint32_t index) {
  if (!data_) return kEmptyText;
  // Group entries take 2 bytes and string entries 4. For group 20, index 3, the group entry is at
  // groupStart_ + 40; if it holds 100, the string entry is at stringOffsets_ + 412, and a value of
  // 50 there means textArea_ + 100 bytes.
  const uint64_t groupAt = uint64_t(groupStart_) + 2ull * group;
  if (groupAt + 2 > size_) return TextAreaStart();
  uint16_t first = 0;
  std::memcpy(&first, data_ + groupAt, 2);
  uint32_t offset = 0;
  // An item id of 0 arrives as index 4294967295; added in 64 bits it lands beyond the file instead
  // of wrapping back into the table.
  if (!ReadU32(uint64_t(stringOffsets_) + 4ull * (uint64_t(first) + index), &offset)) return TextAreaStart();
  const uint64_t at = uint64_t(textArea_) + 2ull * offset;
  if ((textArea_ & 1) || at + 2 > size_) return TextAreaStart();
  return reinterpret_cast<const uint16_t*>(data_ + at);
}

const uint16_t* CMMessageImp::GetItemNameByLanguage(uint32_t id) {
  if (UiLanguage() == CMSystemConfig::kKorean) return GetMessage(kGroupItemNamesKorean, id - 1);
  return GetItemName(id);
}

void CMMessageImp::GetItemText(CMWString* out, int32_t id, int32_t count) {
  CMMessageArg args[2];
  args[0].Init();
  args[1].Init();
  const uint16_t* pattern = nullptr;
  int32_t argCount = 1;
  if (id >= 1 && id <= 75) {
    // A single item is just its name; the pattern with a number starts at two.
    if (count < 2) {
      out->Assign(GetMessage(kGroupItemNames, id - 1));
      return;
    }
    pattern = GetMessage(kGroupItemPatterns, 0);
    args[0].SetText(GetMessage(kGroupItemNames, id - 1));
    args[1].SetNumber(count, 0);
    argCount = 2;
  } else if (id >= 76 && id <= 244) {
    pattern = GetMessage(kGroupItemPatterns, 3);
    args[0].SetText(GetMessage(kGroupEquipNames, id - 76));
  } else if ((id >= 245 && id <= 293) || (id >= 296 && id <= 300)) {
    // Index 49 of group 22 is not used: ids 296.. continue at 50.
    const uint32_t name = id <= 293 ? id - 245 : id - 246;
    // Ten of a material has its own pattern in language 1 and in languages from 4 up; any other
    // count or language uses pattern 4.
    const int language = UiLanguage();
    const bool tens = count == 10 && (language == 1 || language >= 4);
    pattern = GetMessage(kGroupItemPatterns, tens ? 5 : 4);
    args[0].SetText(GetMessage(kGroupMaterialNames, name));
  } else if (id == 294 || id == 295) {
    // These two ids have no name argument: the pattern takes only the count.
    pattern = GetMessage(kGroupItemPatterns, id == 294 ? 1 : 2);
    args[0].SetNumber(count, 0);
  } else {
    out->Assign(kEmptyText);
    return;
  }
  out->Format(pattern, args, argCount);
}
