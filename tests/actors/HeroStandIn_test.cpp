// Player 1's stand-in: the pad's move vector from the d-pad or the stick, and
// the common states it walks through: idle asks the pad, move follows it
// turned by the active camera's heading, stop ends the walk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "actors/ValObjStandIn.h"
#include "core/CMPadMng.h"
#include "field/CMCameraMngImp.h"
#include "iface/CMActorHits.h"
#include "math/MathUtil.h"
#include "platform/Files.h"

namespace {

namespace fs = std::filesystem;

// Slot 0 replays one frame of buttons and stick bytes per entry.
class SlotZero {
 public:
  struct Frame {
    uint16_t buttons;
    int8_t x, y;
  };
  explicit SlotZero(const std::vector<Frame>& frames) {
    dir_ = fs::path(::testing::TempDir()) / ("vosk-hero-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    std::vector<uint8_t> file;
    auto put16 = [&](uint32_t v) { file.insert(file.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    auto stream = [&](auto value) {
      put16(uint32_t(frames.size())), put16(0);
      for (const Frame& f : frames) put16(0), put16(value(f));
    };
    stream([](const Frame& f) { return f.buttons; });
    stream([](const Frame& f) { return uint8_t(f.x); });
    stream([](const Frame& f) { return uint8_t(f.y); });
    std::ofstream(dir_ / "slot0.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    CreatePadMng();
    hostfs::SetHostRoot(dir_.string());
    SetPadKeyFilePath("host0:slot0.bin");
    OpenPadSlot(0, kPadSlotReplayHost);
  }
  ~SlotZero() {
    ClosePadSlot(0);
    SetPadKeyFilePath(nullptr);
    hostfs::SetHostRoot("./host");
    DestroyPadMng();
    fs::remove_all(dir_);
  }
  SlotZero(const SlotZero&) = delete;
  SlotZero& operator=(const SlotZero&) = delete;
  void Step() { GetPadMng()->Update(); }

 private:
  fs::path dir_;
};

TEST(HeroStandIn, MoveVectorTakesTheDpadOrElseTheStick) {
  struct Case {
    const char* name;
    SlotZero::Frame in;
    float x, z;
  };
  const float full = 127.0f / 128.0f, diagonal = 88.0f / 128.0f;
  const Case cases[] = {
      {"nothing", {0, 0, 0}, 0, 0},
      {"right: x to the left is positive", {kPadRight, 0, 0}, -full, 0},
      {"left", {kPadLeft, 0, 0}, full, 0},
      {"up: z downward is positive", {kPadUp, 0, 0}, 0, -full},
      {"down", {kPadDown, 0, 0}, 0, full},
      {"left and right cancel, the stick counts", {kPadLeft | kPadRight, 64, 0}, -0.5f, 0},
      {"a diagonal scales each by 89/128", {kPadUp | kPadRight, 0, 0}, -diagonal, -diagonal},
      {"the stick alone", {0, 64, -32}, -0.5f, -0.25f},
      {"a held direction hides the stick", {kPadRight, 100, 100}, -full, 0},
  };
  std::vector<SlotZero::Frame> frames;
  for (const Case& c : cases) frames.push_back(c.in);
  SlotZero pad(frames);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pad.Step();
    VtgVector v;
    const float length = actors::GetPadMoveVector(&v, 0);
    EXPECT_FLOAT_EQ(v.x, c.x);
    EXPECT_FLOAT_EQ(v.y, 0.0f);
    EXPECT_FLOAT_EQ(v.z, c.z);
    EXPECT_FLOAT_EQ(length, std::hypot(c.x, c.z));
  }
}

// Where 30 steps of one direction take the hero from the origin, the camera
// looking along look (null: no camera).
VtgVector Walk(uint16_t buttons, const VtgVector* look, int32_t* state, float* yaw) {
  SetActorHits(nullptr);  // no field: moves without collision
  if (look) {
    CMCameraMngImp* cameras = CreateCameraMng();
    cameras->SetMode(3);
    cameras->GetFixedCamera(0)->SetEye({0, 0, 0, 1});
    cameras->GetFixedCamera(0)->SetLookAt(*look);
  }
  SlotZero pad(std::vector<SlotZero::Frame>(40, {buttons, 0, 0}));
  const float entry[4] = {0, 0, 0, 0};
  CTHeroStandIn* hero = CreateHeroStandIn(nullptr, entry);
  EXPECT_EQ(GetPlayer(), hero);
  for (int i = 0; i < 30; ++i) {
    pad.Step();
    hero->actor.Update();
  }
  const VtgVector at = *hero->GetPosition();
  *state = hero->GetState();
  *yaw = hero->GetFacing();
  DestroyHeroStandIn();
  EXPECT_EQ(GetPlayer(), nullptr);
  if (look) DestroyCameraMng();
  return at;
}

TEST(HeroStandIn, WalksTheMoveVectorTurnedByTheCameraAndFacesItsWay) {
  struct Case {
    const char* name;
    uint16_t buttons;
    bool camera;
    VtgVector look;
    float x, z;  // unit direction of the walk
  };
  const Case cases[] = {
      {"no camera: up walks +z", kPadUp, false, {}, 0, 1},
      {"no camera: right walks +x", kPadRight, false, {}, 1, 0},
      {"looking +x: up walks ahead", kPadUp, true, {10, 0, 0, 1}, 1, 0},
      {"looking +x: right walks to the view's right, -z", kPadRight, true, {10, 0, 0, 1}, 0, -1},
      {"looking -z, turned round: left walks +x", kPadLeft, true, {0, 0, -10, 1}, 1, 0},
      {"looking down a slope: only its heading counts", kPadUp, true, {0, 8, 10, 1}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t state = 0;
    float yaw = 0;
    const VtgVector at = Walk(c.buttons, c.camera ? &c.look : nullptr, &state, &yaw);
    EXPECT_EQ(state, 2) << "still moving";
    // Idle starts the walk in step 1; 0.04 faster each step, 12 steps reach
    // 0.5 (6.24 units), then a unit a step for 17.
    const float length = std::hypot(at.x, at.z);
    EXPECT_NEAR(length, 23.24f, 0.05f);
    EXPECT_NEAR(at.x / length, c.x, 0.02f);
    EXPECT_NEAR(at.z / length, c.z, 0.02f);
    EXPECT_FLOAT_EQ(at.y, 0.0f);
    // The body has turned to face its way: yaw = -pi/2 - heading.
    EXPECT_NEAR(std::fabs(GetAngleDelta(yaw, -1.5707964f - std::atan2(c.z, c.x))), 0.0f, 0.02f);
  }
}

TEST(HeroStandIn, StandsStillWithoutInputOrWhileTheInputIsLocked) {
  SetActorHits(nullptr);
  SlotZero pad(std::vector<SlotZero::Frame>(40, {kPadRight, 0, 0}));
  const float entry[4] = {5, 0, 7, 0.5f};
  CTHeroStandIn* hero = CreateHeroStandIn(nullptr, entry);
  EXPECT_FLOAT_EQ(hero->GetFacing(), 0.5f) << "faces the entry's yaw";
  hero->actor.inputLock = 1;
  for (int i = 0; i < 10; ++i) pad.Step(), hero->actor.Update();
  EXPECT_EQ(hero->GetState(), 1);
  EXPECT_FLOAT_EQ(hero->GetPosition()->x, 5.0f);
  EXPECT_FLOAT_EQ(hero->GetPosition()->z, 7.0f);
  hero->actor.inputLock = 0;
  for (int i = 0; i < 10; ++i) pad.Step(), hero->actor.Update();
  EXPECT_EQ(hero->GetState(), 2);
  EXPECT_GT(hero->GetPosition()->x, 6.0f);
  // The lock taken while walking ends the walk as letting go does.
  hero->actor.inputLock = 1;
  pad.Step(), hero->actor.Update();
  EXPECT_EQ(hero->GetState(), 3);
  for (int i = 0; i < 12; ++i) pad.Step(), hero->actor.Update();
  EXPECT_EQ(hero->GetState(), 1);
  hero->actor.inputLock = 0;
  // A script's SetIdle passes through the idle state back to the pad.
  hero->SetIdle();
  EXPECT_EQ(hero->GetState(), 1);
  const float x = hero->GetPosition()->x;
  for (int i = 0; i < 3; ++i) pad.Step(), hero->actor.Update();
  EXPECT_EQ(hero->GetState(), 2);
  EXPECT_GT(hero->GetPosition()->x, x);
  hero->SetEventByte(1);
  EXPECT_EQ(hero->eventByte, 1);
  DestroyHeroStandIn();
}

TEST(HeroStandIn, TheWalksPointFollowsThePadWithoutStopping) {
  SetActorHits(nullptr);
  std::vector<SlotZero::Frame> frames(20, {kPadRight, 0, 0});
  frames.resize(40, {kPadUp, 0, 0});
  SlotZero pad(frames);
  const float entry[4] = {0, 0, 0, 0};
  CTHeroStandIn* hero = CreateHeroStandIn(nullptr, entry);
  VtgVector turned{};
  for (int i = 0; i < 40; ++i) {
    pad.Step(), hero->actor.Update();
    EXPECT_EQ(hero->GetState(), 2) << "no stop on the turn " << i;
    if (i == 19) turned = *hero->GetPosition();
  }
  // Without a camera right walks +x, then up walks +z at full speed.
  EXPECT_GT(turned.x, 10.0f);
  EXPECT_NEAR(hero->GetPosition()->x, turned.x, 0.01f);
  EXPECT_NEAR(hero->GetPosition()->z - turned.z, 20.0f, 0.01f);
  DestroyHeroStandIn();
}

TEST(HeroStandIn, LettingGoStopsThroughTheStopStateAndIdles) {
  SetActorHits(nullptr);
  std::vector<SlotZero::Frame> frames(20, {kPadRight, 0, 0});
  frames.resize(40, {0, 0, 0});
  SlotZero pad(frames);
  const float entry[4] = {0, 0, 0, 0};
  CTHeroStandIn* hero = CreateHeroStandIn(nullptr, entry);
  std::vector<int32_t> states;
  std::vector<float> speeds, xs;
  for (int i = 0; i < 40; ++i) {
    pad.Step(), hero->actor.Update();
    states.push_back(hero->GetState());
    speeds.push_back(hero->actor.rec.speed);
    xs.push_back(hero->GetPosition()->x);
  }
  // Walking until the stick is let go in step 21, then the stop's decay of
  // 0.048 a step from 0.5 takes 11 steps to idle.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(states[i], 2) << i;
  EXPECT_EQ(states[20], 3);
  EXPECT_FLOAT_EQ(speeds[19], 0.5f);
  for (int i = 21; i < 30; ++i) {
    EXPECT_EQ(states[i], 3) << i;
    EXPECT_LT(speeds[i], speeds[i - 1]) << i;
    EXPECT_GT(xs[i], xs[i - 1]) << "slides on as it slows " << i;
  }
  const auto idle = std::find(states.begin() + 20, states.end(), 1) - states.begin();
  ASSERT_LT(idle, 40);
  EXPECT_GE(idle, 29);
  EXPECT_LE(idle, 32);
  for (auto i = idle; i < 40; ++i) {
    EXPECT_EQ(states[size_t(i)], 1) << i;
    EXPECT_FLOAT_EQ(xs[size_t(i)], xs[size_t(idle)]) << "stands " << i;
  }
  // A scripted walk is not the pad's: letting go does not end it.
  const VtgVector point{xs.back() + 200.0f, 0, 0, 1};
  hero->StartMoveTo(&point, false);
  for (int i = 0; i < 5; ++i) pad.Step(), hero->actor.Update();
  EXPECT_EQ(hero->GetState(), 13);
  DestroyHeroStandIn();
}

}  // namespace
