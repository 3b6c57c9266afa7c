// A save image that counts: DoSave(1) adds one to the clear count as the
// rules' image does, and each save is recorded with the count it wrote.
#pragma once

#include <vector>

#include "iface/CMSaveImage.h"

namespace uitest {

class SaveImageDouble final : public CMSaveImage {
 public:
  bool canSaveNow = true;
  bool DoLoad(int32_t) override { return true; }
  bool DoSave(int32_t kind) override {
    if (kind == 1 && clearCount != 255) ++clearCount;
    saves.push_back(clearCount);
    return true;
  }
  bool Load(int32_t) override { return true; }
  bool Save(int32_t kind) override { return DoSave(kind); }
  bool LoadInto(CMProc*) override { return true; }
  bool SaveFrom(CMProc*) override { return true; }
  uint8_t* GetData() override { return data; }
  void CopyIn(const uint8_t*, uint32_t) override {}
  uint32_t GetDataSize() override { return sizeof data; }
  bool CanSaveNow() override { return canSaveNow; }
  void MakeTitleText(char* out, uint32_t size) override { Empty(out, size); }
  void MakeSavedataTitleText(char* out, uint32_t size) override { Empty(out, size); }
  void MakeDetailText(char* out, uint32_t size) override { Empty(out, size); }
  bool ReadHeader() override { return false; }
  uint8_t GetClearCount() override { return clearCount; }
  void SetClearCount(uint8_t count) override { clearCount = count; }
  void SetAreaId(uint32_t) override {}
  bool SlotExists() override { return false; }
  bool IsSlotUnchanged() override { return false; }
  int32_t GetExtraWords(uint32_t*) override { return 0; }
  void SetExtraWords(const uint32_t*, int32_t) override {}

  uint8_t clearCount = 0;
  std::vector<uint8_t> saves;  // the clear count each save wrote
  uint8_t data[16] = {};

 private:
  static void Empty(char* out, uint32_t size) {
    if (size) out[0] = 0;
  }
};

}  // namespace uitest
