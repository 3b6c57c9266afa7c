// Picture files: one ".tm2" or ".gim" picture, or a texture pack of named
// pictures, read whole and set up through a picture list.
#include <cstring>

#include "core/ByteOrder.h"
#include "core/CMFileReader.h"
#include "core/CMHeapMng.h"
#include "graphics/CMGimMemMngPsp.h"
#include "graphics/CMPictureList.h"
#include "vtg/VtgMath.h"
#include "vtg/VtgPicture.h"

namespace {


struct PackEntry {
  const char* name;
  const uint8_t* data;
  uint32_t size;
};

// Entry i of a texture pack, or false when its name or data reach outside.
bool ReadPackEntry(const uint8_t* pack, uint32_t size, uint32_t i, PackEntry* out) {
  const uint8_t* e = pack + 4 + 12 * i;
  const uint32_t nameOff = ReadLe32(e), dataOff = ReadLe32(e + 4), dataSize = ReadLe32(e + 8);
  if (nameOff >= size || !std::memchr(pack + nameOff, 0, size - nameOff)) return false;
  if (dataOff > size || dataSize > size - dataOff) return false;
  *out = {reinterpret_cast<const char*>(pack + nameOff), pack + dataOff, dataSize};
  return true;
}

}  // namespace

CMPictureFile::~CMPictureFile() { FreeKeptData(); }

void CMPictureFile::Load(const char* path) {
  CMFileReader reader;
  if (!path || !reader.Open(path)) return;
  const bool vramBefore = CMGimMemMngPsp::GetUseVram();
  CMGimMemMngPsp::SetUseVram(useVram_);
  if (reader.ReadAll()) {
    const auto* data = static_cast<const uint8_t*>(reader.WaitData());
    const uint32_t size = reader.GetSize();
    if (data && IsSinglePicture(path)) {
      // Both are converted into texture memory by the picture library, so
      // the file's buffer need not outlive the load.
      CMGimMemMngPsp scope(this);
      CMPictureWorkPlan plan;
      plan.Add(data, size);
      Alloc(1, plan.work);
      VtgPicture__SetupFromXXX(this, data, path, size);
    } else if (data && !LoadPack(data, size)) {
      VtgDebug__Printf("CMPictureFile::Load %s: texture pack entries outside the file were skipped\n", path);
    }
  }
  reader.Close();
  CMGimMemMngPsp::SetUseVram(vramBefore);
}

bool CMPictureFile::IsSinglePicture(const char* path) {
  return std::strstr(path, ".tm2") || std::strstr(path, ".gim");
}

bool CMPictureFile::LoadPack(const uint8_t* data, uint32_t size) {
  if (size < 4) return false;
  CMGimMemMngPsp scope(this);
  const uint32_t n = ReadLe32(data) & 0xFFFF;
  if (4 + uint64_t{12} * n > size) return false;
  bool allInside = true;
  CMPictureWorkPlan plan;
  uint32_t valid = 0;
  for (uint32_t i = 0; i < n; ++i) {
    PackEntry e;
    if (!ReadPackEntry(data, size, i, &e)) {
      allInside = false;
      continue;
    }
    ++valid;
    plan.Add(e.data, e.size);
  }
  Alloc(valid, plan.work);
  if (valid) {
    FreeKeptData();
    kept_ = new void*[valid]();
  }
  for (uint32_t i = 0; i < n; ++i) {
    PackEntry e;
    if (!ReadPackEntry(data, size, i, &e)) continue;
    // An aligned copy: the pack's entries sit at any byte offset.
    void* copy = e.size ? GetHeapMng()->Alloc(e.size, 16, 1) : nullptr;
    if (copy) std::memcpy(copy, e.data, e.size);
    VtgPicture__SetupFromXXX(this, copy, e.name, e.size);
    if (copy) GetHeapMng()->Free(copy);
  }
  return allInside;
}

void CMPictureFile::MoveToSlot(uint32_t slot) {
  CMTextureMng* registry = CMTextureMng::Get();
  if (!registry || count_ == 0 || slots_[0] == kNoTextureSlot) return;
  registry->Replace(slot, slots_[0]);
  slots_[0] = slot;
  NoteTextureNamesChanged();
}

void CMPictureFile::FreeKeptData() {
  if (!kept_) return;
  for (uint32_t i = 0; i < count_; ++i) delete[] static_cast<uint8_t*>(kept_[i]);
  delete[] kept_;
  kept_ = nullptr;
}
