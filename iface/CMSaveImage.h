// The save image as the process manager, the script commands and the title
// call it. The save code implements it; the start-up binds its factory.
#pragma once

#include <cstdint>

class CMSaveImage {
 public:
  static constexpr int32_t kMaxExtraWords = 12;
  virtual ~CMSaveImage() = default;
  virtual void SetClearCount(uint8_t count) = 0;
  virtual bool DoLoad(int32_t kind) = 0;
  virtual bool ReadHeader() = 0;
  // Up to 12 words saved with the game (count capped at 12).
  virtual void SetExtraWords(const uint32_t* words, int32_t count) = 0;
  // The save folder used last still exists on the memory stick.
  virtual bool SlotExists() = 0;
  // The area the save-data utility reads and writes.
  virtual uint8_t* GetData() = 0;
  virtual uint32_t GetDataSize() = 0;
};

// Each process manager makes its save image through this; null until bound.
using CMSaveImageFactory = CMSaveImage* (*)();
void BindSaveImage(CMSaveImageFactory factory);
CMSaveImage* NewSaveImage();
