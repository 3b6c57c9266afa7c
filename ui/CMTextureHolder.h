// One picture file held for UI use (screen pictures, the fonts' glyph pictures,
// captions): its pictures set up as textures in registry slots.
#pragma once

#include <cstdint>

#include "graphics/CMPictureList.h"

struct VtgTexture;

class CMTextureHolder {
 public:
  CMTextureHolder() = default;
  virtual ~CMTextureHolder();
  CMTextureHolder(const CMTextureHolder&) = delete;
  CMTextureHolder& operator=(const CMTextureHolder&) = delete;

  // A ".gim" or ".tm2" picture, or a texture pack of them; replaces what was
  // held. False when the file is missing or holds no usable picture.
  bool Load(const char* path);
  // As Load, with the load's work area at the low end of the game heap and no
  // texture memory; then picture 0 moves into registry slot `slot` (captions
  // use the registry's system slot).
  bool LoadIntoSlot(const char* path, uint32_t slot);
  // A cleared 4-bit picture whose 16 colours are white at alpha 0..255 (the
  // glyph cache when its picture file is missing).
  bool CreateBlank4Bit(uint32_t width, uint32_t height);
  void Release();

  uint32_t GetCount() const { return blank_.texture ? 1 : file_.GetCount(); }
  uint32_t GetSlot(uint32_t i) const { return blank_.texture ? (i == 0 ? blank_.slot : 0) : file_.GetSlot(i); }
  // Level 0 of picture i stored row after row, or null (swizzled or absent).
  uint8_t* GetPixels(uint32_t i) const;

  // Hands the registry's slot table to the render context as its texture
  // table; called after a screen has loaded its pictures.
  static void PublishTextures() { CMPictureList::PublishTextures(); }

 private:
  // A picture made here rather than loaded: its texture, pixels and palette
  // are the holder's, its slot the registry's.
  struct Blank {
    uint32_t slot = 0;
    VtgTexture* texture = nullptr;
    uint8_t* pixels = nullptr;
    uint8_t* palette = nullptr;
  };

  CMPictureFile file_;
  Blank blank_;
};
