// The sound test: browses every music track, SE id and event voice line,
// plays and stops them, switches the reverb and shows the busy instances.
#pragma once

#include <cstdint>

#include "flow/CKSoundTestProc.h"

class CMDebugText;
class CMPadState;
struct VtgPacket;

class CKSoundTest {
 public:
  static constexpr int32_t kLastMusic = 43;
  static constexpr int32_t kLastSe = 806;
  static constexpr int32_t kLastBank = 106;

  CKSoundTest();
  ~CKSoundTest();
  void Update(const CMPadState* pad);
  void Draw(VtgPacket* packet);

  int32_t page = 0;  // 0 music, 1 SE, 2 event voice
  int32_t music = 0, se = 0, bank = 0, line = 0;
  uint8_t musicLoaded = 1, seLoaded = 1, eventLoaded = 1;
  uint32_t counter = 0;

 private:
  void Confirm();
  void Cancel();
  CMDebugText* printer_ = nullptr;
};

class CKSoundTestProcImp final : public CKSoundTestProc {
 public:
  CKSoundTestProcImp();
  ~CKSoundTestProcImp() override;
  uint32_t Exec() override;
  void Draw(VtgContext* context) override;
  void DrawDebug(VtgContext*) override {}
  void EndFrame() override {}
  CKSoundTest* GetTest() { return test_; }

 private:
  CKSoundTest* test_ = nullptr;
};
