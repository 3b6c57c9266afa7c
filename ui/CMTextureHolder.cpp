// Picture files for the UI, and the blank glyph picture made when a font's
// picture file is missing.
#include "ui/CMTextureHolder.h"

#include <cstring>
#include <new>

#include "graphics/CMTexRegistry.h"
#include "platform/GuestMemory.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgTexCache.h"

// The holder serves pictures from one of two sources, a loaded file or a blank picture built in
// memory, and blank_.texture decides which one the accessors use. Both loaders and CreateBlank4Bit
// begin with Release, so the sources are not held together and a failed call still drops the old
// picture.
CMTextureHolder::~CMTextureHolder() { Release(); }

void CMTextureHolder::Release() {
  file_.Release();
  if (blank_.texture) {
    // The slot is given back while its texture still exists. If the registry is already gone, just
    // the memory is freed.
    if (CMTextureMng* registry = CMTextureMng::Get()) registry->FreeSlot(blank_.slot);
    delete blank_.texture;
  }
  delete[] blank_.pixels;
  delete[] blank_.palette;
  // Clearing the record makes a repeated Release harmless, as happens when the destructor follows
  // an explicit one.
  blank_ = {};
}

bool CMTextureHolder::Load(const char* path) {
  Release();
  file_.Load(path);
  return file_.GetCount() > 0;
}

bool CMTextureHolder::LoadIntoSlot(const char* path, uint32_t slot) {
  Release();
  file_.SetOptions(/*useVram=*/false, /*workEnd=*/1);
  file_.Load(path);
  // The options are put back before the result is tested, so a failed load does not leave them set
  // for the next Load.
  file_.SetOptions(/*useVram=*/false, /*workEnd=*/0);
  if (file_.GetCount() == 0) return false;
  // The move comes before publishing, so the published table has the picture in its final slot.
  file_.MoveToSlot(slot);
  PublishTextures();
  return true;
}

bool CMTextureHolder::CreateBlank4Bit(uint32_t width, uint32_t height) {
  Release();
  CMTextureMng* registry = CMTextureMng::Get();
  // Sizes must be powers of two up to 512: 64 & 63 is 0 and passes, 96 & 95 is 64 and fails.
  if (!registry || width == 0 || height == 0 || width > 512 || height > 512 || (width & (width - 1)) ||
      (height & (height - 1)))
    return false;
  const uint32_t slot = registry->AllocSlot();
  if (slot == kNoTextureSlot) return false;
  // Two pixels share a byte, so 512 by 512 takes 131072 bytes.
  blank_.pixels = new (std::nothrow) uint8_t[width * height / 2]();
  blank_.palette = new (std::nothrow) uint8_t[64];
  blank_.texture = new (std::nothrow) VtgTexture;
  if (!blank_.pixels || !blank_.palette || !blank_.texture) {
    // blank_.slot is not set yet, so the slot is freed from the local value. The texture is
    // deleted and cleared by hand because Release would otherwise free slot 0 along with it.
    registry->FreeSlot(slot);
    delete blank_.texture;
    blank_.texture = nullptr;
    Release();
    return false;
  }
  blank_.slot = slot;
  for (int i = 0; i < 16; ++i) {
    // Multiplying by 17 spreads 0..15 evenly over 0..255: 8 gives 136 and 15 gives 255.
    const uint8_t entry[4] = {255, 255, 255, static_cast<uint8_t>(i * 17)};
    std::memcpy(blank_.palette + 4 * i, entry, 4);
  }
  // Stored commands: a 4-bit linear image and an 8888 palette, both sampled
  // where they lie, so glyph writes show at the next draw.
  VtgTexture* t = blank_.texture;
  VtgTexture__Init(t);
  uint32_t words[32];
  uint32_t* w = words;
  w = VtgGe__SetClutMode(w, 3, 0, 0xFF, 0);
  w = VtgGe__LoadClut(w, 2, guest::ToGuest(blank_.palette));
  w = VtgGe__SetTextureMode(w, 4, 0, 0, 0);
  w = VtgGe__SetTexture(w, 0, width, height, width, guest::ToGuest(blank_.pixels));
  const auto n = static_cast<uint32_t>(w - words);
  t->commandCount = n < 25 ? n : 25;
  std::memcpy(t->commands, words, sizeof(uint32_t) * t->commandCount);
  t->state = 1;
  t->fixed = 1;
  t->useAlpha = 1;
  t->width = static_cast<uint16_t>(width);
  t->height = static_cast<uint16_t>(height);
  VtgTextureEntry* entry = registry->GetEntry(slot);
  entry->texture = t;
  return true;
}

uint8_t* CMTextureHolder::GetPixels(uint32_t i) const {
  if (blank_.texture) return i == 0 ? blank_.pixels : nullptr;
  CMTextureMng* registry = CMTextureMng::Get();
  if (!registry || i >= file_.GetCount()) return nullptr;
  const VtgTextureEntry* entry = registry->GetEntry(file_.GetSlot(i));
  const VtgTexture* t = entry ? entry->texture.get() : nullptr;
  return t ? VtgTexture__GetLinearPixels(t, 0) : nullptr;
}
