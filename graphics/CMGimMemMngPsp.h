// Where picture data goes during one picture load: the top of VRAM, bump
// allocated per VRAM fill, or the loading picture list's "Gim16" work area.
// Outside a load the picture library's data allocator refuses and complains.
#pragma once

#include <cstdint>

class CMPictureList;

class CMGimMemMngPsp {
 public:
  // Installs VramAlloc (VRAM allowed) or GimAlloc for this list's load. A
  // scope opened inside another (a list released while it loads) gives the
  // outer one its allocator and list back when it ends.
  explicit CMGimMemMngPsp(CMPictureList* list);
  ~CMGimMemMngPsp();
  CMGimMemMngPsp(const CMGimMemMngPsp&) = delete;
  CMGimMemMngPsp& operator=(const CMGimMemMngPsp&) = delete;

  static void Reset();
  static void SetUseVram(bool allowed);
  static bool GetUseVram();
  static void SetVramMode(uint32_t mode);
  static uint32_t GetVramMode();
  static uint32_t GetVramSize();
  static uint32_t GetVramBase();
  static uint32_t GetVramOffset();
  static int32_t GetScratchLines();
  static bool HasScratch();
  static uint32_t GetVramRemain();
  // Whether VramAlloc would serve a request of this size from VRAM now.
  static bool FitsVram(uint32_t size, uint32_t offset);

  static void* VramAlloc(uint32_t size);
  static void VramFree(void* address);
  static void* GimAlloc(uint32_t size);
  static void GimFree(void* address);
  static void* NullAlloc(uint32_t size);
  static void NullFree(void* address);

 private:
  CMPictureList* outerList_;
  bool outerVram_;
  bool nested_;
};
