// The texture registry: slots handed out from a low-water mark, trimmed from
// the top when freed, and published to the 3D library as its texture table.
#include "graphics/CMTexRegistry.h"

#include <cstring>

#include "vtg/VtgModel.h"

namespace {
CMTextureMng* g_textureMng = nullptr;
uint32_t g_namesGeneration = 1;
}  // namespace

uint32_t TextureNamesGeneration() { return g_namesGeneration; }
void NoteTextureNamesChanged() { ++g_namesGeneration; }

const char* TextureEntryName(const VtgTextureEntry* entry) {
  const char* name = entry ? guest::FromGuest<char>(entry->owner) : nullptr;
  return name ? name : "";
}

void BindRegistryTextures(VtgModelFile* model) {
  if (!model || VtgModelFile__GetTextureNameCount(model) == 0) return;
  CMTextureMng* textures = CMTextureMng::Get();
  if (textures && textures->GetCount() > 0)
    VtgModelFile__BindTextures(model, textures->GetEntry(0), textures->GetCount());
}

void CMTextureMng::Create(VtgContext* context) {
  // An existing registry is kept, and the context passed in is then ignored.
  if (!g_textureMng) g_textureMng = new CMTextureMngImp(context);
  NoteTextureNamesChanged();
}

void CMTextureMng::Destroy() {
  delete g_textureMng;
  g_textureMng = nullptr;
  NoteTextureNamesChanged();
}

CMTextureMng* CMTextureMng::Get() { return g_textureMng; }

void* CMTextureMng::RecordAllocHook(uint32_t size) {
  // The cast relies on Create making no other kind of registry.
  auto* imp = static_cast<CMTextureMngImp*>(g_textureMng);
  return imp ? imp->RecordAlloc(size) : nullptr;
}

void CMTextureMng::RecordFreeHook(void* address) {
  // The record heap is a member of the registry and goes with it, so a record handed back after
  // Destroy is ignored.
  if (auto* imp = static_cast<CMTextureMngImp*>(g_textureMng)) imp->RecordFree(address);
}

CMTextureMngImp::CMTextureMngImp(VtgContext* context) : context_(context) {
  std::memset(static_cast<void*>(slots_), 0, sizeof slots_);
  // The first allocation on an empty table, so the system slot is slot 0.
  systemSlot_ = AllocSlot();
  slots_[systemSlot_].owner = guest::ToGuest(systemName_);
}

CMTextureMngImp::~CMTextureMngImp() { FreeSlot(systemSlot_); }

VtgTextureEntry* CMTextureMngImp::Find(const char* name) {
  const uint32_t i = GetIndex(name);
  return i < count_ ? &slots_[i] : nullptr;
}

// A miss answers count_, which changes as slots come and go; compare with the current count, as
// Find does. A slot that has a name but no texture is not found.
uint32_t CMTextureMngImp::GetIndex(const char* name) {
  if (!name) return count_;
  for (uint32_t i = 0; i < count_; ++i)
    if (InUse(i) && std::strcmp(TextureEntryName(&slots_[i]), name) == 0) return i;
  return count_;
}

// The slot is held only by the low-water mark until the caller sets its texture. Freeing a lower
// slot before that moves the mark back, and this one could be handed out again.
uint32_t CMTextureMngImp::AllocSlot() {
  while (lowWater_ < count_ && InUse(lowWater_)) ++lowWater_;
  if (lowWater_ >= kTextureSlotCount) return kNoTextureSlot;
  const uint32_t slot = lowWater_;
  if (slot == count_) ++count_;
  lowWater_ = slot + 1;
  return slot;
}

void CMTextureMngImp::FreeSlot(uint32_t i) {
  if (i >= count_) return;
  NoteTextureNamesChanged();
  VtgTextureEntry& e = slots_[i];
  e.owner = guest::ToGuest(i == systemSlot_ ? systemName_ : emptyName_);
  e.texture = Ptr32<VtgTexture>();
  e.clut = Ptr32<VtgClut>();
  e.clutIndex = 0;
  // Slot 0 never lowers the mark, which keeps the system slot from being handed out again. With
  // slots 1 to 5 in use, freeing 3 sets the mark to 3 and leaves the count at 6; freeing 5 then
  // trims the count to 5, because 4 is still in use.
  if (i < lowWater_ && i > 0) lowWater_ = i;
  while (count_ > lowWater_ && !InUse(count_ - 1)) --count_;
}

void CMTextureMngImp::PublishTable() {
  if (context_) VtgContext__SetTextureTable(context_, slots_, count_);
}

// Moves src's name and texture into dst, whose index stays valid. The old contents of dst pass
// through src and are cleared there; the texture they pointed to is not released here.
void CMTextureMngImp::Replace(uint32_t dst, uint32_t src) {
  if (dst == src || dst >= count_ || src >= count_) return;
  NoteTextureNamesChanged();
  const VtgTextureEntry t = slots_[dst];
  slots_[dst] = slots_[src];
  slots_[src] = t;
  FreeSlot(src);
}

void* CMTextureMngImp::RecordAlloc(uint32_t size) { return records_.arena.AllocHigh(size, 4); }

void CMTextureMngImp::RecordFree(void* address) {
  if (address) records_.arena.Free(address);
}
