// The texture registry: the program-wide table of textures by name, whose
// slot array is also the 3D library's texture table, and the heap of the
// picture library's records.
#pragma once

#include <cstdint>

#include "core/CMMemPool.h"
#include "vtg/VtgContext.h"

constexpr uint32_t kTextureSlotCount = 768;
// AllocSlot's answer when all 768 slots are taken.
constexpr uint32_t kNoTextureSlot = 0xFFFFFFFFu;

// The name word of a slot as text ("" when none).
const char* TextureEntryName(const VtgTextureEntry* entry);

// Moves on whenever a slot's name or texture, or a picture list's slots or
// chain, may have changed: an answer of a name lookup kept with the value it
// was found under still holds while the value is the same.
uint32_t TextureNamesGeneration();
void NoteTextureNamesChanged();

struct VtgModelFile;
// Resolves a model's texture names against the registry's table, as every
// model drawn in the game needs; a model without names, or a registry not
// made or still empty, is left as it is.
void BindRegistryTextures(VtgModelFile* model);

class CMTextureMng {
 public:
  virtual ~CMTextureMng() = default;
  virtual VtgTextureEntry* GetEntry(uint32_t i) = 0;
  virtual VtgTextureEntry* Find(const char* name) = 0;
  virtual uint32_t GetIndex(const char* name) = 0;
  virtual uint32_t GetCount() = 0;
  virtual uint32_t AllocSlot() = 0;
  virtual void FreeSlot(uint32_t i) = 0;
  virtual void PublishTable() = 0;
  virtual void Dump() = 0;
  virtual void Replace(uint32_t dst, uint32_t src) = 0;
  virtual uint32_t GetSystemSlot() = 0;

  static void Create(VtgContext* context);
  static void Destroy();
  static CMTextureMng* Get();
  // The picture library's record allocator, installed at start-up.
  static void* RecordAllocHook(uint32_t size);
  static void RecordFreeHook(void* address);
};

class CMTextureMngImp final : public CMTextureMng {
 public:
  explicit CMTextureMngImp(VtgContext* context);
  ~CMTextureMngImp() override;

  VtgTextureEntry* GetEntry(uint32_t i) override { return &slots_[i]; }
  VtgTextureEntry* Find(const char* name) override;
  uint32_t GetIndex(const char* name) override;
  uint32_t GetCount() override { return count_; }
  // kNoTextureSlot when the table is full.
  uint32_t AllocSlot() override;
  void FreeSlot(uint32_t i) override;
  void PublishTable() override;
  void Dump() override {}
  void Replace(uint32_t dst, uint32_t src) override;
  uint32_t GetSystemSlot() override { return systemSlot_; }

  void* RecordAlloc(uint32_t size);
  void RecordFree(void* address);

 private:
  bool InUse(uint32_t i) const { return slots_[i].texture.addr != 0; }

  VtgContext* context_;
  uint32_t lowWater_ = 0;  // no slot below it is free, except perhaps slot 0
  uint32_t count_ = 0;     // one past the highest slot in use
  VtgTextureEntry slots_[kTextureSlotCount];
  uint32_t systemSlot_ = 0;
  CMRecordHeap records_{kTextureSlotCount};
  char systemName_[8] = "Sys00";  // names live in guest memory, like the table
  char emptyName_[1] = "";
};
