// STAND-IN (rules): the save image, save manager and message dialogs with the
// smallest behaviour, until the save code lands; then this header and
// SaveMngStandIn.cpp go.
#pragma once

#include <cstdint>

#include "iface/CMSaveImage.h"

class CMSaveImageImp final : public CMSaveImage {
 public:
  void SetClearCount(uint8_t count) override { (void)count; }
  bool DoLoad(int32_t kind) override { return (void)kind, false; }
  bool ReadHeader() override { return false; }
};
