// The GIM texture memory manager: VRAM layout by mode and the allocators the
// picture library uses while a picture list loads.
#include "graphics/CMGimMemMngPsp.h"

#include "graphics/CMPictureList.h"
#include "platform/GuestMemory.h"
#include "vtg/VtgMath.h"
#include "vtg/VtgPicture.h"

namespace {

// Routes the picture library's data allocations while a CMGimMemMngPsp object exists. The
// constructor installs the VRAM or the list allocator according to g_useVram, and the destructor
// puts back the enclosing scope's choice or, for the outermost, allocators that just report an
// error. VRAM is handed out by a rising offset in the current mode's region, with the picture
// list's work memory as the fallback. All of this state is global, so scopes must close in reverse
// order of opening.
struct VramLayout {
  uint32_t base, size;
  int32_t scratchLines;
};
// Each base and size add up to 0x200000, so every region runs to the end of the 2 MB of VRAM.
constexpr VramLayout kLayouts[4] = {
    {0x174000, 0x8C000, 256}, {0x17C000, 0x84000, 256}, {0x164000, 0x9C000, 128}, {0x154000, 0xAC000, -1}};

bool g_useVram = false;
uint32_t g_vramOffset = 0;
CMPictureList* g_list = nullptr;
uint32_t g_mode = 0;
int32_t g_open = 0;          // scopes open now
bool g_installedVram = false;  // what the innermost one installed

const VramLayout& Layout() { return kLayouts[g_mode < 4 ? g_mode : 0]; }

uint32_t Round16(uint32_t size) { return (size + 15) & ~15u; }

}  // namespace

CMGimMemMngPsp::CMGimMemMngPsp(CMPictureList* list)
    : outerList_(g_list), outerVram_(g_installedVram), nested_(g_open > 0) {
  ++g_open;
  g_list = list;
  // Kept apart from g_useVram, which SetUseVram may change while the scope is open; an inner scope
  // must restore what was really installed.
  g_installedVram = g_useVram;
  Pict__SetDataAllocator(g_useVram ? VramAlloc : GimAlloc, VramFree);
}

CMGimMemMngPsp::~CMGimMemMngPsp() {
  --g_open;
  if (nested_) {
    g_list = outerList_;
    g_installedVram = outerVram_;
    Pict__SetDataAllocator(outerVram_ ? VramAlloc : GimAlloc, VramFree);
    return;
  }
  Pict__SetDataAllocator(NullAlloc, NullFree);
  g_list = nullptr;
}

void CMGimMemMngPsp::Reset() {
  // Later allocations reuse VRAM from the region's base, so pictures placed there earlier must no
  // longer be in use.
  g_vramOffset = 0;
  g_list = nullptr;
}

void CMGimMemMngPsp::SetUseVram(bool allowed) { g_useVram = allowed; }
bool CMGimMemMngPsp::GetUseVram() { return g_useVram; }
void CMGimMemMngPsp::SetVramMode(uint32_t mode) { g_mode = mode; }
uint32_t CMGimMemMngPsp::GetVramMode() { return g_mode; }
uint32_t CMGimMemMngPsp::GetVramSize() { return Layout().size; }
uint32_t CMGimMemMngPsp::GetVramBase() { return Layout().base; }
uint32_t CMGimMemMngPsp::GetVramOffset() { return g_vramOffset; }
int32_t CMGimMemMngPsp::GetScratchLines() { return Layout().scratchLines; }
bool CMGimMemMngPsp::HasScratch() { return (g_mode < 4 ? g_mode : 0) != 3; }

uint32_t CMGimMemMngPsp::GetVramRemain() {
  if (!g_useVram) return 0;
  return g_vramOffset < Layout().size ? Layout().size - g_vramOffset : 0;
}

bool CMGimMemMngPsp::FitsVram(uint32_t size, uint32_t offset) {
  const uint32_t rounded = Round16(size);
  // Sizes up to 16 round to at most 16 and are refused, as is a block that would end exactly at
  // the region's end. The 64-bit sum cannot wrap.
  return rounded >= 17 && uint64_t{offset} + rounded < Layout().size;
}

void* CMGimMemMngPsp::VramAlloc(uint32_t size) {
  const uint32_t rounded = Round16(size);
  // VRAM that is full or unsuitable is no failure: the block comes from the list instead, and
  // VramFree later tells the two apart by address.
  if (!FitsVram(size, g_vramOffset)) return GimAlloc(rounded);
  void* p = guest::VramBase() + Layout().base + g_vramOffset;
  g_vramOffset += rounded;
  return p;
}

void CMGimMemMngPsp::VramFree(void* address) {
  // VRAM comes back only with Reset.
  if (guest::Contains(address) && guest::ToGuest(address) >= guest::kVramBase &&
      guest::ToGuest(address) < guest::kVramBase + guest::kVramSize)
    return;
  GimFree(address);
}

void* CMGimMemMngPsp::GimAlloc(uint32_t size) {
  if (!g_list) return nullptr;
  void* p = g_list->WorkAlloc(size);
  if (!p) VtgDebug__Printf("ERROR : CMGimMemMngPsp::GimAlloc gim Dma テクスチャー領域が足りません ");
  return p;
}

void CMGimMemMngPsp::GimFree(void* address) {
  if (g_list) g_list->WorkFree(address);
  else VtgDebug__Printf("ERROR : CMGimMemMngPsp::GimFree gim Dma テクスチャー領域を破棄できません");
}

void* CMGimMemMngPsp::NullAlloc(uint32_t size) {
  (void)size;
  VtgDebug__Printf("ERROR : CMGimMemMngPsp::NullAlloc gim Dma テクスチャー領域が足りません");
  return nullptr;
}

void CMGimMemMngPsp::NullFree(void* address) {
  (void)address;
  VtgDebug__Printf("ERROR : CMGimMemMngPsp::NullFree gim Dma テクスチャー領域を破棄できません");
}
