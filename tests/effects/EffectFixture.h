// The effects over a particle manager of the test's own: a database written
// by the test, the manager, and doubles of the field, the player and the
// sound manager that record what the effects ask of them.
#pragma once

#include <gtest/gtest.h>

#include <deque>

#include <memory>
#include <string>
#include <vector>

#include "effects/CMEffectMngImp.h"
#include "effects/CMEffectScriptImp.h"
#include "effects/CTEffectModel.h"
#include "effects/EffectLog.h"
#include "iface/CMSoundMng.h"
#include "iface/COFieldProc.h"
#include "iface/CTValObj.h"
#include "tests/common/FieldProcDouble.h"
#include "tests/common/LogLines.h"
#include "tests/common/PointObj.h"
#include "tests/common/SoundMngDouble.h"
#include "tests/particles/ParticleFixture.h"
#include "tools/writers/EffectScriptWriter.h"

namespace etest2 {

// Runs the effects on real effect and particle managers while doubles stand in for the player, the
// field and the sound manager. Start writes the records into a memory image, opens the database
// over it and creates the effect manager; WithWorld installs the doubles, so a test without that
// call runs with no world. The doubles give simple answers, some set through their public fields,
// and TestField and TestSound note many of the requests in lists that a test can compare. TearDown
// takes it all apart again, the effect manager first.
class TestPlayer final : public PointObjOf<CTPlayer> {
 public:
  // A w of 1 makes the position a point, so that a matrix's translation applies to it.
  TestPlayer() { at.w = 1; }
  float GetFacing() override { return 0; }
  void SetTargetFacing(float) override {}
  int32_t GetState() override { return 0; }
  bool IsDead() override { return false; }
  void SetHidden(uint8_t) override {}
  uint32_t* GetParamFlags() override { return nullptr; }
  VtgVector* GetParamPosition() override { return nullptr; }
  CTStatusView* GetStatus() override { return nullptr; }
  void SetVariant(uint8_t) override {}
  void SetAction6Param(float) override {}
  void SetAltMotionWord(int32_t) override {}
  void SetFollowWord(int32_t) override {}
  void SetKeepMotion(uint8_t) override {}
  void SetOneShot(uint8_t) override {}
  void SetTalking(bool) override {}
  void SetMouthShape(int32_t) override {}
  uint8_t* GetSwordFlag() override { return nullptr; }
  uint8_t* GetSecondSwordFlag() override { return nullptr; }
  bool IsPlayingEventMotion() override { return false; }
  void PlayIndexedMotion(int32_t, int32_t, float) override {}
  void PlayMotionByName(const char*, int32_t, float) override {}
  void SetMotionEndFlags(uint32_t*) override {}
  void SetAction(int32_t, int32_t) override {}
  void SetIdle() override {}
  void ForceIdle() override {}
  void StartMoveTo(const VtgVector*, bool) override {}
  void StartPath(const VtgVector*, uint32_t, bool, bool) override {}
  void SetTarget(const VtgVector*) override {}
  void SetFaceFrame(int32_t) override {}
  void SetMouthFrame(int32_t) override {}
  void SetEyeFrame(int32_t) override {}
  void SetPartVariantA(int8_t) override {}
  void SetPartVariantB(int8_t) override {}
  void EquipSword(int32_t) override {}
  void EquipSecondSword(int32_t) override {}
  void SpawnSwordProp() override {}
  void ClearSwordPropFlag() override {}
  void ThrowItem() override {}
  void RequestRemove() override {}
  uint32_t SetStatusFlag10(bool) override { return 0; }
  void SetEventByte(uint8_t) override {}
  // Unlike the fixed answers around it, this one can be chosen by the test, through step.
  int8_t GetActionStep() override { return step; }
  void ReactToEffect(const VtgVector*, float, int32_t) override {}
  int8_t step = 0;
};

// Screen x and y are the world x and y.
class TestField final : public COQuietFieldDouble {
 public:
  bool WorldToScreen(float x, float y, float, int32_t* sx, int32_t* sy, float* w) override {
    *sx = int32_t(x), *sy = int32_t(y), *w = 1.0f;
    return true;
  }
  int32_t AddEffectSlot(void* object) override {
    // Takes the first free slot and returns 1, or 0 when all four are taken. An object added twice
    // holds two slots.
    for (void*& s : slots)
      if (!s) return s = object, 1;
    return 0;
  }
  int32_t RemoveEffectSlot(void* object) override {
    // Frees only the first slot that holds the object, so one added twice must be removed twice.
    for (void*& s : slots)
      if (s == object) return s = nullptr, 1;
    return 0;
  }
  bool SetAmbientLight(int32_t enable, int32_t count, float level) override {
    // std::to_string writes a float with six decimals, so a test must expect text such as "ambient
    // 1 2 0.500000".
    lights.push_back("ambient " + std::to_string(enable) + " " + std::to_string(count) + " " + std::to_string(level));
    return true;
  }
  // The range is tested before the array is read; a part outside 0..1 counts as hidden.
  bool IsMapPartVisible(int32_t i) override { return i >= 0 && i < 2 && partShown[i]; }
  // Nodes "geyser01".."geyser03" of the parts.
  const VtgMatrix* GetMapPartNodeMatrix(int32_t, const char* node) override {
    const std::string n = node;
    // The length is checked first, so n[7] is the last character. "geyser02" gives the matrix at
    // index 1, while "geyser04" gives null. The part number plays no role.
    if (n.size() != 8 || n.compare(0, 7, "geyser0") != 0 || n[7] < '1' || n[7] > '3') return nullptr;
    return &geyserNodes[n[7] - '1'];
  }
  void* AddCollisionModel(const VtgMatrix* owner, const void* collision) override {
    collisions.push_back({1u, owner, collision});
    // The address stays good because a deque's push_back does not move the elements it already
    // holds; a vector could leave earlier callers with dangling pointers.
    return &collisions.back();
  }
  // The translucent model effects, which only the field's lists hold, are
  // kept here; the others stay with the manager.
  bool AdoptModelEffect(CTEffectModel* model, int32_t list) override {
    // False leaves the model with the caller. On true the unique_ptr below owns it, and the caller
    // must not delete it.
    if (!model->translucentOnly) return false;
    adopted.emplace_back(model);
    // Kept in step with adopted: the same index gives a model and the list it was meant for.
    adoptedList.push_back(list);
    return true;
  }
  void ClearRequestWord() override { ++requestClears; }
  void BindModelLight(VtgPacket*, uint8_t mode, float brightness, float alpha) override {
    // The uint8_t mode is printed as a number, not as a character: mode 1 starts the line with
    // "1".
    lightBinds.push_back(std::to_string(mode) + " " + std::to_string(brightness) + " " + std::to_string(alpha));
  }
  std::vector<std::string> lightBinds;
  // Hands out the field's own vector, so a test can move the focus later and an effect holding the
  // pointer sees it.
  VtgVector* GetEffectFocus() override { return &focus; }
  // As the field's record, the flag word first.
  struct Collision {
    uint32_t flags;
    const VtgMatrix* owner;
    const void* data;
  };
  std::deque<Collision> collisions;
  int32_t requestClears = 0;
  VtgVector focus{};
  void* slots[4] = {};
  std::vector<std::string> lights;
  std::vector<std::unique_ptr<CTEffectModel>> adopted;
  std::vector<int32_t> adoptedList;
  bool partShown[2] = {true, true};
  // All zero until a test fills them in, not identity matrices.
  VtgMatrix geyserNodes[3] = {};
};

class TestSound final : public CMQuietSoundMngDouble {
 public:
  int32_t PlaySe3D(int32_t id, int32_t pair, float, float, float) override {
    calls.push_back("3d " + std::to_string(id) + " " + std::to_string(pair));
    // Handles count up from 1, so 0 is never a playing sound. PlaySe draws from the same counter
    // but leaves no line in calls.
    return ++handles;
  }
  void SetSe3DPosition(int32_t handle, int32_t pair, float, float, float) override {
    calls.push_back("move " + std::to_string(handle) + " " + std::to_string(pair));
  }
  // Sounds end in the order they began: with stoppedUpTo at 2, handles 1 and 2 are over and 3
  // still plays. StopSe only logs, so a stopped sound goes on counting as playing until the test
  // raises stoppedUpTo.
  bool IsSePlaying(int32_t handle) override { return handle > stoppedUpTo; }
  void StopSe(int32_t handle) override { calls.push_back("stop " + std::to_string(handle)); }
  int32_t PlaySe(int32_t) override { return ++handles; }
  void SetSeVolume(int32_t handle, float v) override {
    calls.push_back("volume " + std::to_string(handle) + " " + std::to_string(v));
  }
  void SetDistanceRange(int32_t pair, float range, float range2) override {
    // The ranges are cut to whole numbers to keep the text short: 99.9 is logged as 99.
    calls.push_back("range " + std::to_string(pair) + " " + std::to_string(int(range)) + " " +
                    std::to_string(int(range2)));
  }
  int32_t PreloadEventVoice(int32_t) override { return -1; }
  int32_t GetEventLineSpeaker(int32_t) override { return 0; }
  std::vector<std::string> calls;
  int32_t handles = 0, stoppedUpTo = 0;
};

class Effects : public ptest::Particles {
 protected:
  // Only the particle manager and the log are ready after this; mng stays null until a test calls
  // Start.
  void SetUp() override {
    Particles::SetUp();
    particles = Make(512);
    EffectLogLines::Catch();
  }
  void TearDown() override {
    // The manager goes while the database, the doubles and the particles its effects may use still
    // exist. The global database pointer is then cleared before db is freed, so it never points at
    // freed memory.
    DestroyEffectMngImp();
    CMEffectScript::Set(nullptr);
    db.reset();
    SetPlayer(nullptr);
    SetFieldProc(nullptr);
    SetSoundMng(nullptr);
    EffectLogLines::Release();
    Particles::TearDown();
  }
  using EffectLogLines = testutil::LogLines<SetEffectLogSink>;
  static std::vector<std::string>& Logged() { return EffectLogLines::Lines(); }
  static writers::EffectScriptEntry Record(uint16_t kind) {
    writers::EffectScriptEntry e;
    e.kind = kind;
    return e;
  }
  // A record whose emitter keeps emitting.
  static writers::EffectScriptEntry Endless(uint16_t kind) {
    writers::EffectScriptEntry e = Record(kind);
    e.record.header.rate = 1.0f;
    e.record.header.particleLifetime = 200;
    return e;
  }
  // The manager over a database of these records.
  CMEffectMngImp* Start(const std::vector<writers::EffectScriptEntry>& records = {}) {
    // The bytes are kept in the fixture because the database is handed a pointer to them.
    image = writers::WriteEffectScript(records);
    db = std::make_unique<CMEffectScriptImp>(image.data(), image.size());
    // Installed before the manager is created, so that the database is there from the manager's
    // first use of it.
    CMEffectScript::Set(db.get());
    // Created without a package; a test whose effects need models sets one on the returned
    // manager.
    mng = static_cast<CMEffectMngImp*>(CreateEffectMngImp(nullptr, nullptr));
    return mng;
  }
  void WithWorld() {
    SetPlayer(&player);
    SetFieldProc(&field);
    SetSoundMng(&sound);
  }

  CMParticleMngImp* particles = nullptr;
  CMEffectMngImp* mng = nullptr;
  // Declared before db, so that the database is destroyed before the bytes it was opened on.
  std::vector<uint8_t> image;
  std::unique_ptr<CMEffectScriptImp> db;
  TestPlayer player;
  TestField field;
  TestSound sound;
};

}  // namespace etest2
