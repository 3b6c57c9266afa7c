// Picture lists: sizing, setting up one picture, the pictures of a package
// chain, release, name lookups and palette access.
#include "graphics/CMPictureList.h"

#include <cstdio>
#include <cstring>

#include "graphics/CMGimMemMngPsp.h"
#include "graphics/CMPackage.h"
#include "vtg/VtgMath.h"
#include "vtg/VtgPicture.h"

namespace {

// Turns the picture entries of a package chain, or one picture file, into registered textures that
// a list owns. Loading first measures the texture memory the pictures need, then makes room, then
// sets them up one by one, giving each a registry slot and a name. Slot numbers link the list to
// the shared registry, through which the lookups and palette calls work. Changes to names, slots
// or the list's contents are announced through NoteTextureNamesChanged. Releasing gives back both
// textures and slots, and has to happen while the work area still exists.
template <class Fn>
void WalkEntries(const CMPackageEntry* list, int depth, Fn&& fn) {
  if (!list || depth > 8) return;
  for (uint32_t i = 0, n = list[0].count; i < n; ++i) {
    const CMPackageEntry& e = list[i];
    if (e.type == kPackageGim || e.type == kPackageGimAlt) {
      if (e.data) fn(e);
    } else if (e.type == kPackageFolder || e.type == kPackageFolderAlt) {
      WalkEntries(reinterpret_cast<const CMPackageEntry*>(e.data.get()), depth + 1, fn);
    }
  }
}

template <class Fn>
void WalkChain(CMPackage* chain, Fn&& fn) {
  for (CMPackage* p = chain; p; p = p->GetNext()) WalkEntries(p->GetRoot(), 0, fn);
}

// Null for a missing entry, an entry without a texture, or a texture whose state is not 3; the
// palette functions below all start from this result.
const Pict* PictureOf(const VtgTextureEntry* entry) {
  const VtgTexture* t = entry ? entry->texture.get() : nullptr;
  return t && t->state == 3 ? guest::FromGuest<Pict>(t->picture) : nullptr;
}

}  // namespace

CMPictureWorkPlan::CMPictureWorkPlan() : vramOffset(CMGimMemMngPsp::GetVramOffset()) {}

// Plans each request the loader reports for the picture. Sizes are rounded up to 16 bytes, so a
// request of 100 adds 112 to either the VRAM offset or the work total. The offset moves on after
// each hit, so later requests are tested against what earlier ones left.
void CMPictureWorkPlan::Add(const void* data, uint32_t size) {
  uint32_t req[2];
  for (uint32_t i = 0, n = Pict__PlanLoad(data, size, 0, req); i < n; ++i) {
    const uint32_t rounded = (req[i] + 15) & ~15u;
    if (CMGimMemMngPsp::GetUseVram() && CMGimMemMngPsp::FitsVram(req[i], vramOffset)) vramOffset += rounded;
    else work += rounded;
  }
}

CMPictureList::~CMPictureList() {
  NoteTextureNamesChanged();
  // Textures go before the work area, because their data may lie in it.
  Release();
  if (work_.GetBlock()) work_.Release();
  names_.FreeStorage();
}

// Replaces the current contents, except that an n of 0 changes nothing. For n = 10 the capacity is
// 10 + 2 + 20 = 32, and the name pool gets 16 * 32 + 32 = 544 bytes.
void CMPictureList::Alloc(uint32_t n, uint32_t workBytes) {
  if (n == 0) return;
  Release();
  NoteTextureNamesChanged();
  capacity_ = n + n / 4 + 20;
  slots_ = new uint32_t[capacity_];
  textures_ = new VtgTexture[capacity_];
  for (uint32_t i = 0; i < capacity_; ++i) VtgTexture__Init(&textures_[i]);
  names_.FreeStorage();
  names_.Create(16 * capacity_ + 32);
  if (work_.GetBlock()) work_.Release();
  if (workBytes) work_.Create(workBytes, 16, "Gim16", workEnd_ == 1);
}

// Fills the texture at count_ and raises the count only at the end, so a return without a slot
// leaves that position for the next picture. A picture that fails to load still takes a slot and a
// name, but its entry has no texture.
uint32_t CMPictureList::SetupNext(const void* data, const char* name, uint32_t size, const char* failMessage) {
  CMTextureMng* registry = CMTextureMng::Get();
  if (!registry || count_ >= capacity_) {
    VtgDebug__Printf("%s failed. File=%s(no room in the picture list)\n", failMessage, name ? name : "");
    return kNoTextureSlot;
  }
  VtgTexture* t = &textures_[count_];
  VtgTexture__Init(t);
  const uint32_t r = VtgTexture__InitFromGim(t, data, size, 0);
  if (r != 0) {
    VtgDebug__Printf("%s failed. File=%s", failMessage, name ? name : "");
    VtgDebug__Printf("%s", r == 1 ? "(異常終了)\n" : r == 2 ? "(不正な引数)\n" : "(不正なデータ)\n");
    VtgTexture__Release(t);
  }
  const uint32_t slot = registry->AllocSlot();
  if (slot == kNoTextureSlot) {
    VtgDebug__Printf("%s failed. File=%s(all %u texture slots in use)\n", failMessage, name ? name : "",
                     kTextureSlotCount);
    VtgTexture__Release(t);
    return kNoTextureSlot;
  }
  char generated[16];
  // The longest result, CTTex and ten digits, is 15 characters, which with the terminator exactly
  // fills the buffer.
  if (!name) std::snprintf(generated, sizeof generated, "CTTex%u", slot);
  VtgTextureEntry* e = registry->GetEntry(slot);
  // A name that no longer fits the pool comes back as a shared empty text
  // outside guest memory: the slot then has no name.
  const char* stored = names_.Append(name ? name : generated);
  NoteTextureNamesChanged();
  e->owner = guest::Contains(stored) ? guest::ToGuest(stored) : 0;
  e->texture = r == 0 ? t : nullptr;
  e->clut = Ptr32<VtgClut>();
  e->clutIndex = 0;
  slots_[count_++] = slot;
  return slot;
}

uint32_t VtgPicture__SetupFromXXX(CMPictureList* list, const void* data, const char* name, uint32_t size) {
  return list->SetupNext(data, name, size, "VtgPicture__SetupFromXXX()");
}

uint32_t VtgPicture__SetupFromTim2(CMPictureList* list, const void* data, const char* name, uint32_t size) {
  return list->SetupNext(data, name, size, "VtgPicture__SetupFromTim2()");
}

// Walks the chain twice in the same order: once to count and measure, once to set up. Both walks
// run inside the scope object, which ties texture memory requests to this list.
void CMPictureList::LoadPackage(CMPackage* chain) {
  CMGimMemMngPsp scope(this);
  uint32_t n = 0;
  CMPictureWorkPlan plan;
  WalkChain(chain, [&](const CMPackageEntry& e) {
    ++n;
    plan.Add(e.data.get(), e.size);
  });
  Alloc(n, plan.work);
  // The entry's own data and size, not a lookup by name: a name that occurs
  // twice in the chain must not pair one entry's data with another's size.
  WalkChain(chain, [&](const CMPackageEntry& e) {
    char name[sizeof e.name];
    size_t len = strnlen(e.name, sizeof e.name - 1);
    // The name ends at its first dot, so "face.gim" is registered as "face" and "a.b.gim" as "a".
    // Limiting the length to one less than the field leaves room for the terminator.
    if (const void* dot = std::memchr(e.name, '.', len)) len = static_cast<const char*>(dot) - e.name;
    std::memcpy(name, e.name, len);
    name[len] = 0;
    VtgPicture__SetupFromTim2(this, e.data.get(), name, e.size);
  });
}

void CMPictureList::LoadPackageVramReset(CMPackage* chain) {
  CMGimMemMngPsp::SetUseVram(true);
  // The reset has to precede the load, since the plan reads its starting VRAM offset when it is
  // constructed.
  CMGimMemMngPsp::Reset();
  LoadPackage(chain);
  CMGimMemMngPsp::SetUseVram(false);
}

void CMPictureList::LoadPackageVramAppend(CMPackage* chain) {
  CMGimMemMngPsp::SetUseVram(true);
  LoadPackage(chain);
  // VRAM use ends up off, whatever the setting was before the call.
  CMGimMemMngPsp::SetUseVram(false);
}

uint32_t CMPictureList::LoadSingle(const void* data, uint32_t size) {
  CMGimMemMngPsp scope(this);
  CMPictureWorkPlan plan;
  plan.Add(data, size);
  Alloc(1, plan.work);
  // With no name given, the picture is registered under its generated CTTex name.
  VtgPicture__SetupFromXXX(this, data, nullptr, size);
  return count_;
}

void CMPictureList::Release() {
  // An already released list returns here, so Alloc and the destructor can call this without
  // checking.
  if (!textures_) return;
  NoteTextureNamesChanged();
  {
    // The same kind of scope as in loading, so that memory is given back through the list it came
    // from.
    CMGimMemMngPsp scope(this);
    CMTextureMng* registry = CMTextureMng::Get();
    for (uint32_t i = 0; i < count_; ++i) {
      VtgTexture__Release(&textures_[i]);
      if (registry && slots_[i] != kNoTextureSlot) registry->FreeSlot(slots_[i]);
    }
  }
  delete[] textures_;
  delete[] slots_;
  textures_ = nullptr;
  slots_ = nullptr;
  count_ = 0;
  capacity_ = 0;
}

void CMPictureList::PublishTextures() {
  if (CMTextureMng* r = CMTextureMng::Get()) r->PublishTable();
}

VtgTextureEntry* CMPictureList::GetTexture(uint32_t slot) {
  CMTextureMng* r = CMTextureMng::Get();
  return r && slot < kTextureSlotCount ? r->GetEntry(slot) : nullptr;
}

uint32_t CMPictureList::GetTextureCount() {
  CMTextureMng* r = CMTextureMng::Get();
  return r ? r->GetCount() : 0;
}

uint32_t CMPictureList::IndexOfTexture(const char* name) {
  CMTextureMng* r = CMTextureMng::Get();
  return r ? r->GetIndex(name) : 0;
}

// Reports a miss as the registry's texture count instead of -1.
uint32_t CMPictureList::FindSlot(const CMPictureList* list, const char* name) {
  const int32_t slot = FindSlotOrNone(list, name);
  return slot < 0 ? GetTextureCount() : static_cast<uint32_t>(slot);
}

// Searches this list and then the lists linked behind it, each in load order, so the first match
// hides later pictures of the same name.
int32_t CMPictureList::FindSlotOrNone(const CMPictureList* list, const char* name) {
  CMTextureMng* r = CMTextureMng::Get();
  if (!r || !name) return -1;
  for (; list; list = list->next_)
    for (uint32_t i = 0; i < list->count_; ++i)
      if (list->slots_[i] != kNoTextureSlot && std::strcmp(TextureEntryName(r->GetEntry(list->slots_[i])), name) == 0)
        return static_cast<int32_t>(list->slots_[i]);
  return -1;
}

uint8_t* CMPictureList::GetClut(const VtgTextureEntry* entry) { return Pict__GetPalettePixels(PictureOf(entry), 0, 0); }

uint32_t CMPictureList::GetClutEntryBits(const VtgTextureEntry* entry) {
  const PictImage* pal = Pict__GetPalette(PictureOf(entry));
  if (!pal) return 0;
  // Formats 0 to 2 have 16-bit entries and format 3 has 32-bit ones; 0 means no palette or another
  // format.
  return pal->format <= 2 ? 16 : pal->format == 3 ? 32 : 0;
}

uint32_t CMPictureList::GetClutEntryCount(const VtgTextureEntry* entry) {
  const PictImage* pal = Pict__GetPalette(PictureOf(entry));
  return pal && GetClut(entry) ? pal->width : 0;
}

void CMPictureList::SetClutEntry(const VtgTextureEntry* entry, uint32_t i, uint32_t value) {
  const PictImage* pal = Pict__GetPalette(PictureOf(entry));
  uint8_t* pixels = GetClut(entry);
  // An index at or past the palette width is ignored rather than written into whatever follows.
  if (!pal || !pixels || i >= pal->width) return;
  if (GetClutEntryBits(entry) == 16) {
    const auto v = static_cast<uint16_t>(value);
    // Entry 5 of a 16-bit palette starts at byte 10, that of a 32-bit one at byte 20.
    std::memcpy(pixels + 2 * i, &v, 2);
  } else {
    std::memcpy(pixels + 4 * i, &value, 4);
  }
}

uint32_t CMPictureList::GetClutEntry(const VtgTextureEntry* entry, uint32_t i) {
  const PictImage* pal = Pict__GetPalette(PictureOf(entry));
  const uint8_t* pixels = GetClut(entry);
  if (!pal || !pixels || i >= pal->width) return 0;
  if (GetClutEntryBits(entry) == 16) {
    uint16_t v;
    std::memcpy(&v, pixels + 2 * i, 2);
    return v;
  }
  uint32_t v;
  std::memcpy(&v, pixels + 4 * i, 4);
  return v;
}

namespace {
// Goes through the children until the first missing one and descends into each. Types 2 to 5 land
// in counts[0] to counts[3]; the depth limit ends the recursion on deeply nested data.
void CountBlocks(const uint8_t* block, uint32_t counts[4], int depth) {
  for (uint32_t i = 0; depth < 4; ++i) {
    const uint8_t* c = Pict__GetChildBlock(block, 0, i);
    if (!c) return;
    const uint32_t type = c[0] | c[1] << 8;
    if (type >= 2 && type <= 5) ++counts[type - 2];
    CountBlocks(c, counts, depth + 1);
  }
}
}  // namespace

int GetGimPictureNum(const void* gim) {
  uint32_t counts[4] = {};
  if (Pict__IsGimFile(gim, 0)) {
    const auto* root = static_cast<const uint8_t*>(gim) + 16;
    // CountBlocks looks at children only, so the root block, 16 bytes into the file, is counted
    // here.
    if ((root[0] | root[1] << 8) == 2) ++counts[0];
    CountBlocks(root, counts, 0);
  }
  VtgDebug__Printf(" GetGimPictureNum->( FILE:%u / PIC:%u / IMG:%u / PAL:%u )\n", counts[0], counts[1], counts[2],
                   counts[3]);
  VtgDebug__Printf("\n");
  return 1;
}
