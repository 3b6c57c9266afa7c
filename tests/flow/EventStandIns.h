// The stand-ins the event scene objects drive, all recording into one log:
// the sound manager, the effect manager and the player; and the field's
// camera manager.
// Each test gets them fresh and takes them down again.
#pragma once

#include <gtest/gtest.h>

#include "core/CMCallLog.h"
#include "field/CMCameraMngImp.h"
#include "tests/common/RecordingEffects.h"
#include "tests/common/SoundMngFake.h"
#include "tests/common/ValObjStandIn.h"

class EventStandIns : public testing::Test {
 protected:
  void SetUp() override {
    BindSoundMng(MakeSoundMngFake);
    CreateSoundMng();
    GetSoundMngFake()->log = &log;
    cameras = CreateCameraMng();
    effects = CreateRecordingEffects();
    effects->log = &log;
    player = CreatePlayerStandIn();
    player->Listen(&log);
  }
  void TearDown() override {
    DestroyPlayerStandIn();
    DestroyRecordingEffects();
    DestroyCameraMng();
    DestroySoundMng();
  }
  // None of the managers, and no player.
  static void TakeAllDown() {
    DestroyPlayerStandIn();
    DestroyRecordingEffects();
    DestroyCameraMng();
    DestroySoundMng();
  }

  CMCallLog log;
  CMCameraMngImp* cameras = nullptr;
  RecordingEffectMng* effects = nullptr;
  CTPlayerStandIn* player = nullptr;
};

inline bool SameVector(const VtgVector& a, const VtgVector& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
