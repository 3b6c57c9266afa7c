// The save image as the process manager and the script commands call it. The
// save code implements it; the start-up binds its factory.
#pragma once

#include <cstdint>

class CMSaveImage {
 public:
  virtual ~CMSaveImage() = default;
  virtual void SetClearCount(uint8_t count) = 0;
  virtual bool DoLoad(int32_t kind) = 0;
  virtual bool ReadHeader() = 0;
};

// Each process manager makes its save image through this; null until bound.
using CMSaveImageFactory = CMSaveImage* (*)();
void BindSaveImage(CMSaveImageFactory factory);
CMSaveImage* NewSaveImage();
