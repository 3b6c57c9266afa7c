// Picture loading: a picture list sets up a group of pictures (a package
// chain's picture entries, or one picture file) as 3D-library textures, names
// them in the texture registry and owns them. Every file type goes through the
// picture library, so every registered texture holds a picture record (kind 3)
// whose pixels are stored row after row unless the GIM file itself is swizzled.
#pragma once

#include <cstdint>

#include "core/CMMemPool.h"
#include "graphics/CMTexRegistry.h"
#include "vtg/VtgContext.h"

class CMPackage;

// Sizes a work area by placing every image and palette request of the
// pictures exactly as VramAlloc will: VRAM while it fits, the work area for
// the rest, so no texture is left without room.
struct CMPictureWorkPlan {
  CMPictureWorkPlan();
  void Add(const void* data, uint32_t size);
  uint32_t vramOffset;
  uint32_t work = 16;  // the pool spends one unit so no block starts at its base
};

class CMPictureList {
 public:
  CMPictureList() = default;
  virtual ~CMPictureList();
  CMPictureList(const CMPictureList&) = delete;
  CMPictureList& operator=(const CMPictureList&) = delete;

  // Room for n pictures (and a quarter more, and 20) and a work area of
  // workBytes for the texture data that does not go to VRAM.
  void Alloc(uint32_t n, uint32_t workBytes);
  void LoadPackage(CMPackage* chain);
  void LoadPackageVramReset(CMPackage* chain);
  void LoadPackageVramAppend(CMPackage* chain);
  uint32_t LoadSingle(const void* data, uint32_t size);
  void Release();

  static void PublishTextures();
  static VtgTextureEntry* GetTexture(uint32_t slot);
  static uint32_t GetTextureCount();
  static uint32_t IndexOfTexture(const char* name);
  static uint32_t FindSlot(const CMPictureList* list, const char* name);
  static int32_t FindSlotOrNone(const CMPictureList* list, const char* name);

  void* WorkAlloc(uint32_t size) { return work_.GetBlock() ? work_.Alloc(size) : nullptr; }
  void WorkFree(void* address) { work_.Free(address); }

  // Palettes of registered GIM pictures (anything else has none).
  static uint8_t* GetClut(const VtgTextureEntry* entry);
  static uint32_t GetClutEntryBits(const VtgTextureEntry* entry);
  static uint32_t GetClutEntryCount(const VtgTextureEntry* entry);
  static void SetClutEntry(const VtgTextureEntry* entry, uint32_t i, uint32_t value);
  static uint32_t GetClutEntry(const VtgTextureEntry* entry, uint32_t i);

  // Set up the list's next picture; the registry slot, or kNoTextureSlot when
  // the list or the registry is full.
  friend uint32_t VtgPicture__SetupFromXXX(CMPictureList* list, const void* data, const char* name, uint32_t size);
  friend uint32_t VtgPicture__SetupFromTim2(CMPictureList* list, const void* data, const char* name, uint32_t size);

  uint16_t GetCount() const { return count_; }
  uint32_t GetSlot(uint32_t i) const { return i < count_ ? slots_[i] : kNoTextureSlot; }
  void SetNext(CMPictureList* next) {
    next_ = next;
    NoteTextureNamesChanged();
  }
  CMPictureList* GetNext() const { return next_; }
  void SetWorkEnd(uint16_t flag) { workEnd_ = flag; }
  uint32_t GetWorkSize() const { return static_cast<uint32_t>(work_.GetEnd() - work_.GetBlock()); }

 protected:
  uint32_t SetupNext(const void* data, const char* name, uint32_t size, const char* failMessage);

  uint16_t workEnd_ = 0;
  uint16_t count_ = 0;
  CMPictureList* next_ = nullptr;
  VtgTexture* textures_ = nullptr;
  uint32_t* slots_ = nullptr;
  CMStringPool names_;
  CMMemPool work_;
  uint32_t capacity_ = 0;
};

uint32_t VtgPicture__SetupFromXXX(CMPictureList* list, const void* data, const char* name, uint32_t size);
uint32_t VtgPicture__SetupFromTim2(CMPictureList* list, const void* data, const char* name, uint32_t size);
// Debug: counts a GIM file's blocks by type and prints them; returns 1.
int GetGimPictureNum(const void* gim);

// One picture file: ".tm2" (TIM2), ".gim" (GIM), anything else a texture pack.
class CMPictureFile : public CMPictureList {
 public:
  CMPictureFile() = default;
  ~CMPictureFile() override;

  void SetOptions(bool useVram, uint16_t workEnd) {
    useVram_ = useVram;
    workEnd_ = workEnd;
  }
  void Load(const char* path);
  // By the path's text, as the game tells them: ".tm2" or ".gim" (lower case).
  static bool IsSinglePicture(const char* path);
  // Texture packs as they sit in memory; false (nothing set up) when the
  // table or an entry reaches outside size.
  bool LoadPack(const uint8_t* data, uint32_t size);
  uint32_t GetCount() const { return count_; }
  void MoveToSlot(uint32_t slot);
  void FreeKeptData();
  void Empty() {}

 private:
  bool useVram_ = false;
  void** kept_ = nullptr;
};
