// The pad manager: button mapping by language, edges and key repeat, stick
// directions and power ticks, the external sources, the pad slots, and key
// recording and replay with the key file image.
#include "core/CMPadMng.h"

#include "core/CMFileMng.h"
#include "core/CMSystemConfig.h"
#include "platform/Files.h"
#include "platform/Input.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

namespace {

using input::ControllerSample;

// A file-level counter, because the hook is a plain function with no argument to carry state.
// SetUp zeroes it once per test, so a test that checks several cases must zero it again itself.
int g_powerTicks = 0;
int CountPowerTick() {
  ++g_powerTicks;
  return 1;
}

class PadTest : public ::testing::Test {
 protected:
  // The language is fixed to US English because the Cross and Circle mapping depends on it: the
  // tests that expect Cross to give kPadConfirm rely on this setting.
  void SetUp() override {
    input::ResetController();
    CreatePadMng();
    SetPadPowerTickHook(CountPowerTick);
    g_powerTicks = 0;
    CMSystemConfig::SetHostLanguage(CMSystemConfig::kUsEnglish);
  }
  // Slots are closed first, while the manager and the key file path are still in place, because
  // closing a recorder slot writes its recording to that path.
  void TearDown() override {
    for (int slot = 0; slot < kPadSlots; ++slot) ClosePadSlot(slot);
    DestroyPadMng();
    SetPadPowerTickHook(nullptr);
    SetPadKeyFilePath(nullptr);
    CMSystemConfig::SetHostLanguage(-1);
    input::ResetController();
  }

  // Runs one frame per sample and returns the real pad after each.
  static std::vector<CMPadState> Run(const std::vector<ControllerSample>& samples, int slot = 0) {
    input::SetScript(samples.data(), samples.size());
    std::vector<CMPadState> states;
    for (size_t i = 0; i < samples.size(); ++i) {
      GetPadMng()->Update();
      // Copied by value, since the next Update overwrites the same pad object.
      states.push_back(*GetPadState(slot));
    }
    return states;
  }

  // The resize appends default samples, with no buttons and a centred stick. Hold(b, 10) therefore
  // gives 11 frames: 0 to 9 held, and 10 as the release frame.
  static std::vector<ControllerSample> Hold(uint32_t buttons, int frames, int releasedFrames = 1) {
    std::vector<ControllerSample> v(frames, ControllerSample{buttons});
    v.resize(frames + releasedFrames);
    return v;
  }
};

// Both groups are compared whole, so the edge and repeat words have to match as well as the
// buttons that are down.
void ExpectSameState(const CMPadState& a, const CMPadState& b, int frame) {
  EXPECT_EQ(a.stickX, b.stickX) << "frame " << frame;
  EXPECT_EQ(a.stickY, b.stickY) << "frame " << frame;
  EXPECT_EQ(a.buttons, b.buttons) << "frame " << frame;
  EXPECT_EQ(a.directions, b.directions) << "frame " << frame;
}

// Directions, START and L repeat after a delay, while confirm and triangle repeat on every held
// frame.
TEST_F(PadTest, HeldButtonsRepeatByKind) {
  struct Case {
    uint32_t host;
    uint16_t game;
    bool repeatsEveryFrame;
  };
  const Case cases[] = {
      {input::kButtonRight, kPadRight, false}, {input::kButtonStart, kPadStart, false},
      {input::kButtonL, kPadL, false},         {input::kButtonCross, kPadConfirm, true},
      {input::kButtonTriangle, kPadTriangle, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.game);
    const auto states = Run(Hold(c.host, 10));
    for (int f = 0; f < 10; ++f) {
      // With the stick centred, the direction word carries the same bits as the button word, so
      // one set of expectations serves both groups.
      for (const CMPadGroup* g : {&states[f].buttons, &states[f].directions}) {
        EXPECT_EQ(g->current, c.game) << f;
        EXPECT_EQ(g->pressed, f == 0 ? c.game : 0) << f;
        EXPECT_EQ(g->released, 0) << f;
        // The press itself counts as a repeat at frame 0, the next comes six frames later and then
        // one every two frames. Of the ten held frames that leaves 0, 6 and 8.
        const bool repeated = c.repeatsEveryFrame || f == 0 || f == 6 || f == 8;
        EXPECT_EQ(g->repeat, repeated ? c.game : 0) << f;
      }
    }
    EXPECT_EQ(states[10].buttons.released, c.game);
    EXPECT_EQ(states[10].buttons.current, 0);
  }
}

TEST_F(PadTest, CrossAndCircleSwapByLanguage) {
  struct Case {
    int language;
    bool crossConfirms;
  };
  const Case cases[] = {{0, false}, {1, true}, {2, false}, {3, false}, {4, true}, {5, true}, {8, true}};
  for (const Case& c : cases) {
    CMSystemConfig::SetHostLanguage(c.language);
    // The last, empty sample releases Circle, so the next language starts with nothing held.
    const auto states = Run({{input::kButtonCross}, {input::kButtonCircle}, {}});
    EXPECT_EQ(states[0].buttons.current, c.crossConfirms ? kPadConfirm : kPadCancel) << c.language;
    EXPECT_EQ(states[1].buttons.current, c.crossConfirms ? kPadCancel : kPadConfirm) << c.language;
  }
}

TEST_F(PadTest, EveryHostButtonHasItsGameBit) {
  const auto states = Run({{input::kAllButtons & ~input::kButtonHold, 128, 128}});
  // 0x3DFF has bits 9, 14 and 15 clear, which no host button sets. Hold is left out of the sample,
  // so its bit is taken out of the expected value too.
  EXPECT_EQ(states[0].buttons.current, 0x3DFF & ~kPadHold);
}

TEST_F(PadTest, StickSetsDirectionsAndAsksForPowerTicks) {
  struct Case {
    uint8_t x, y;
    int8_t stickX, stickY;
    uint16_t directions;
    int ticks;
  };
  // The game value is the raw value minus 128, with y growing downwards. Two thresholds apply to
  // it: a distance of 16 from the centre asks for a power tick (143 gives 15 and none, 144 gives
  // 16 and one), and a distance of 64 sets a direction (65 gives -63 and none, 64 gives -64 and
  // left). The last row has both axes far out, yet asks for only one tick.
  const Case cases[] = {
      {128, 128, 0, 0, 0, 0},        {143, 113, 15, -15, 0, 0},      {144, 128, 16, 0, 0, 1},
      {128, 112, 0, -16, 0, 1},      {50, 128, -78, 0, kPadLeft, 1}, {65, 128, -63, 0, 0, 1},
      {64, 128, -64, 0, kPadLeft, 1}, {191, 128, 63, 0, 0, 1},       {192, 128, 64, 0, kPadRight, 1},
      {128, 64, 0, -64, kPadUp, 1},  {128, 192, 0, 64, kPadDown, 1}, {0, 255, -128, 127, kPadLeft | kPadDown, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.x) << "," << int(c.y));
    g_powerTicks = 0;
    const auto states = Run({{0, c.x, c.y}});
    EXPECT_EQ(states[0].stickX, c.stickX);
    EXPECT_EQ(states[0].stickY, c.stickY);
    EXPECT_EQ(states[0].directions.current, c.directions);
    // The stick feeds only the direction word; the button word stays clear even when a direction
    // is set.
    EXPECT_EQ(states[0].buttons.current, 0);
    EXPECT_EQ(g_powerTicks, c.ticks);
  }
}

// The same stick position without hold gives left and down plus a tick, as the last row of the
// table above shows. With hold on, only the hold bit is left.
TEST_F(PadTest, HoldSwitchZeroesTheStick) {
  const auto states = Run({{input::kButtonHold, 0, 255}});
  EXPECT_EQ(states[0].stickX, 0);
  EXPECT_EQ(states[0].stickY, 0);
  EXPECT_EQ(states[0].directions.current, kPadHold);
  EXPECT_EQ(g_powerTicks, 0);
}

// Run ends with Up still held, then the controller goes away. The button group sees a release, but
// the direction group is not recomputed, so code that reads directions still finds Up down and
// gets no release edge.
TEST_F(PadTest, NothingReadKeepsTheDirectionWord) {
  Run({{input::kButtonUp, 128, 128}});
  input::CloseController();
  GetPadMng()->Update();
  const CMPadState* pad = GetPadState(0);
  EXPECT_EQ(pad->buttons.current, 0);
  EXPECT_EQ(pad->buttons.released, kPadUp);
  EXPECT_EQ(pad->directions.current, kPadUp);
  EXPECT_EQ(pad->directions.released, 0);
}

// Source 2 takes buttons and source 3 takes a stick. The setters only store, so both pads still
// read zero until Update, and calls for the other numbers leave no trace.
TEST_F(PadTest, ExternalSourcesReportStoredValuesAtTheNextUpdate) {
  CMPadMng* mng = GetPadMng();
  mng->SetExternalButtons(2, kPadConfirm);
  mng->SetExternalStick(3, 100, -64);
  mng->SetExternalButtons(1, kPadStart);  // not an external kind
  mng->SetExternalButtons(0, kPadStart);
  mng->SetExternalStick(4, 100, 100);
  EXPECT_EQ(GetPadState(2)->buttons.current, 0);
  EXPECT_EQ(GetPadState(3)->stickX, 0);

  mng->Update();
  EXPECT_EQ(GetPadState(2)->buttons.pressed, kPadConfirm);
  EXPECT_EQ(GetPadState(3)->stickX, 100);
  EXPECT_EQ(GetPadState(3)->stickY, -64);
  // The direction threshold of 64 applies here too: 100 gives right, and -64 just reaches up.
  EXPECT_EQ(GetPadState(3)->directions.current, kPadRight | kPadUp);
  EXPECT_EQ(GetPadState(3)->buttons.current, 0);
  EXPECT_EQ(GetPadState(0)->buttons.current, 0);
  EXPECT_EQ(GetPadState(1)->buttons.current, 0);
  EXPECT_EQ(g_powerTicks, 0);  // only the real pad keeps the console awake
}

// Buttons are held on the real controller throughout, so any bit seen in slot 1 would have leaked
// from slot 0. Numbers outside the slots, negative ones included, resolve to that same null pad,
// so callers get a usable pointer.
TEST_F(PadTest, NullSlotAndSlotsOutOfRangeReadNoInput) {
  const auto states = Run(Hold(input::kAllButtons, 5), /*slot=*/1);
  for (const CMPadState& s : states) {
    EXPECT_EQ(s.buttons, CMPadGroup{});
    EXPECT_EQ(s.directions, CMPadGroup{});
  }
  EXPECT_EQ(GetPadState(4), GetPadState(1));
  EXPECT_EQ(GetPadState(-1), GetPadState(1));
  EXPECT_EQ(GetPadState(2), GetPadMng()->GetSource(2));
  EXPECT_EQ(GetPadState(9999), GetPadMng()->GetSource(1));
  OpenPadSlot(4, kPadSlotRecord);  // refused, nothing to close later
  ClosePadSlot(-3);
}

// Random runs of buttons and stick positions, some with the hold switch.
std::vector<ControllerSample> RandomFrames(int frames, uint32_t seed) {
  // The sequence of mt19937 is fixed by the standard and the braces below evaluate their calls
  // left to right, so a seed gives the same frames on every platform.
  std::mt19937 rng(seed);
  std::vector<ControllerSample> v;
  while (static_cast<int>(v.size()) < frames) {
    ControllerSample s{static_cast<uint32_t>(rng()) & input::kAllButtons, static_cast<uint8_t>(rng()),
                       static_cast<uint8_t>(rng())};
    // Clears hold in about three samples of four; left in, it would zero the stick too often for
    // the stick streams to be exercised.
    if (rng() % 4) s.buttons &= ~input::kButtonHold;
    // Runs last 1 to 12 frames, so some reach the repeat points at frames 6 and 8. The size check
    // cuts the last run short to give the exact frame count.
    const int run = 1 + static_cast<int>(rng() % 12);
    for (int i = 0; i < run && static_cast<int>(v.size()) < frames; ++i) v.push_back(s);
  }
  return v;
}

TEST_F(PadTest, RecorderThenPlayerReproducesEveryFrame) {
  const auto frames = RandomFrames(1000, 1234);
  input::SetScript(frames.data(), frames.size());
  auto recorder = std::make_unique<CMPadRecorder>();
  std::vector<CMPadState> recorded;
  for (size_t f = 0; f < frames.size(); ++f) {
    GetPadMng()->Update();
    // Must follow the manager's Update, so that the recorder takes in the frame just read and not
    // the one before.
    recorder->Update();
    recorded.push_back(*recorder);
  }
  // Checked before the replay, because a dropped value would make the later frames differ for a
  // reason other than the player.
  EXPECT_EQ(recorder->GetDroppedValues(), 0u);
  const std::vector<uint8_t> file = recorder->KeyFileBytes();
  auto player = std::make_unique<CMPadPlayer>(file.data(), file.size());
  for (size_t f = 0; f < frames.size(); ++f) {
    player->Update();
    ExpectSameState(*player, recorded[f], static_cast<int>(f));
  }
}

// Three frames of no input, then two of START.
const std::vector<ControllerSample> kIdleThenStart = {{}, {}, {}, {input::kButtonStart}, {input::kButtonStart}};
// Each stream is a 32-bit count followed by records of a 16-bit repeat and a 16-bit value, all
// little-endian. The repeat is the number of frames after the first: three idle frames store 2,
// two START frames store 1, and a stick at rest for all five frames stores 4. That makes 12 + 8 +
// 8 = 28 bytes.
const std::vector<uint8_t> kIdleThenStartFile = {
    2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0x20,  // buttons: {2, 0}, {1, 0x2000}
    1, 0, 0, 0, 4, 0, 0, 0,                 // stick x: {4, 0}
    1, 0, 0, 0, 4, 0, 0, 0,                 // stick y: {4, 0}
};

// Runs 12 frames over a five-frame recording. Past its end the last value stays held, so START
// remains down and there is no second press edge. The manager's Update also advances the pad in
// the slot, so nothing updates the player directly.
void ExpectIdleThenStartHeld(CMPadState* pad, CMPadMng* mng) {
  for (int f = 0; f < 12; ++f) {
    mng->Update();
    EXPECT_EQ(pad->buttons.current, f < 3 ? 0 : kPadStart) << f;
    EXPECT_EQ(pad->buttons.pressed, f == 3 ? kPadStart : 0) << f;
  }
}

TEST_F(PadTest, ThreeIdleFramesAndTwoStartFramesMakeThe28ByteFile) {
  input::SetScript(kIdleThenStart.data(), kIdleThenStart.size());
  auto recorder = std::make_unique<CMPadRecorder>();
  for (size_t f = 0; f < kIdleThenStart.size(); ++f) {
    GetPadMng()->Update();
    recorder->Update();
  }
  EXPECT_EQ(recorder->KeyFileBytes(), kIdleThenStartFile);
}

// A host0: folder (and a disc folder) of its own for each test.
class PadFileTest : public PadTest {
 protected:
  void SetUp() override {
    PadTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() /
           ("vosk-pad-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted earlier run may have left, since the folder name depends only on
    // the test's name.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "host");
    hostfs::SetHostRoot((dir_ / "host").string());
  }
  void TearDown() override {
    // The base runs first: it closes the slots, and a recorder still open then writes into this
    // test's folder before the host root changes and the folder is deleted.
    PadTest::TearDown();
    DestroyFileMng();
    hostfs::ClearDisc();
    hostfs::SetHostRoot("./host");
    std::filesystem::remove_all(dir_);
  }
  static void Write(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  // A missing file yields an empty vector, so a comparison with expected bytes fails without a
  // separate open check.
  static std::vector<uint8_t> Read(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
  std::filesystem::path dir_;
};

TEST_F(PadFileTest, RecorderSlotWritesTheKeyFileWhenClosed) {
  // Longer than the new 28-byte file, so the comparison after closing also fails if the old tail
  // is left behind.
  Write(dir_ / "host" / "VoskKeyData.bin", std::vector<uint8_t>(100, 0xEE));  // an older, longer recording
  OpenPadSlot(0, kPadSlotRecord);
  ASSERT_NE(GetPadState(0), GetPadMng()->GetSource(0));
  Run(kIdleThenStart);
  EXPECT_EQ(Read(dir_ / "host" / "VoskKeyData.bin").size(), 100u);  // written only on close
  ClosePadSlot(0);
  EXPECT_EQ(Read(dir_ / "host" / "VoskKeyData.bin"), kIdleThenStartFile);

  // Opening over a recorder closes it first, so its recording is written.
  ASSERT_TRUE(SetPadKeyFilePath("host0:runs/second.bin"));
  OpenPadSlot(0, kPadSlotRecord);
  Run(kIdleThenStart);
  OpenPadSlot(0, kPadSlotRecord);
  EXPECT_EQ(Read(dir_ / "host" / "runs" / "second.bin"), kIdleThenStartFile);
  ClosePadSlot(0);
  // Three streams with a zero count each, 3 * 4 = 12 bytes. They replace the 28 bytes written just
  // before, so closing an unused recorder still overwrites the file.
  EXPECT_EQ(Read(dir_ / "host" / "runs" / "second.bin"), std::vector<uint8_t>(12, 0));  // no frame recorded
}

TEST_F(PadFileTest, HostKeyFileReplaysInItsSlot) {
  ASSERT_TRUE(SetPadKeyFilePath("host0:run1.bin"));
  Write(dir_ / "host" / "run1.bin", kIdleThenStartFile);
  OpenPadSlot(0, kPadSlotReplayHost);
  ASSERT_NE(GetPadState(0), GetPadMng()->GetSource(0));
  ExpectIdleThenStartHeld(GetPadState(0), GetPadMng());
}

TEST_F(PadFileTest, DiscReplayFileReplaysInItsSlot) {
  Write(dir_ / "disc" / "PSP_GAME" / "USRDIR" / "dvdtest" / "ReplayData.bin", kIdleThenStartFile);
  ASSERT_TRUE(hostfs::SetDisc((dir_ / "disc").string()));
  // Replay from the disc goes through the file manager, so it has to exist before the slot is
  // opened; without it the slot stays empty.
  CreateFileMng(kFileModeHostLoose);
  OpenPadSlot(2, kPadSlotReplayDisc);
  ASSERT_NE(GetPadState(2), GetPadMng()->GetSource(2));
  ExpectIdleThenStartHeld(GetPadState(2), GetPadMng());
}

// In each failing case the slot falls back to the manager's own source, so GetPadState still
// returns a live pad.
TEST_F(PadFileTest, MissingKeyFilesLeaveTheSlotEmpty) {
  OpenPadSlot(0, kPadSlotReplayHost);
  EXPECT_EQ(GetPadState(0), GetPadMng()->GetSource(0));
  OpenPadSlot(0, kPadSlotReplayDisc);  // no file manager
  EXPECT_EQ(GetPadState(0), GetPadMng()->GetSource(0));
  std::filesystem::create_directories(dir_ / "disc" / "PSP_GAME" / "USRDIR");
  ASSERT_TRUE(hostfs::SetDisc((dir_ / "disc").string()));
  CreateFileMng(kFileModeHostLoose);
  OpenPadSlot(0, kPadSlotReplayDisc);  // no such file on the disc
  EXPECT_EQ(GetPadState(0), GetPadMng()->GetSource(0));
}

TEST_F(PadTest, RecorderRunsSaturateAndFullStreamsDropNewValues) {
  auto recorder = std::make_unique<CMPadRecorder>();
  CMPadMng* mng = GetPadMng();
  // Releases everything before pressing the new set, so each call replaces the held buttons
  // instead of adding to them.
  auto frame = [&](uint32_t buttons) {
    input::PostEvent({0, input::EventKind::kButtonUp, input::kAllButtons});
    input::PostEvent({0, input::EventKind::kButtonDown, buttons});
    mng->Update();
    recorder->Update();
  };
  // A run of 65536 frames fills one record; the next frame starts another.
  for (int i = 0; i < 65537; ++i) frame(input::kButtonStart);
  std::vector<uint8_t> file = recorder->KeyFileBytes();
  ASSERT_GE(file.size(), 12u);
  EXPECT_EQ(file[0], 2);
  // Bytes 4 and 5 are the first record's repeat: 0xFFFF stands for 65536 frames. The second
  // record's repeat of 0 is the one frame left over.
  EXPECT_EQ(file[4] | file[5] << 8, 0xFFFF);
  EXPECT_EQ(file[8] | file[9] << 8, 0);

  // Fill the stream, then hold the last value past 65535 frames: it saturates.
  for (int i = 2; i < kPadKeyCapacity - 1; ++i) frame(i % 2 ? input::kButtonUp : input::kButtonDown);
  // START already took two records and the alternating loop adds kPadKeyCapacity - 3, so Square
  // gets the last free one. Its frames beyond 65536 find no room for another record, but they do
  // not count as dropped; only the change to Cross does.
  for (int i = 0; i < 70000; ++i) frame(input::kButtonSquare);
  frame(input::kButtonCross);
  EXPECT_EQ(recorder->GetDroppedValues(), 1u);
  file = recorder->KeyFileBytes();
  const uint32_t count = file[0] | file[1] << 8 | file[2] << 16;
  ASSERT_EQ(count, kPadKeyCapacity);
  const uint8_t* last = &file[4 + (count - 1) * 4];
  EXPECT_EQ(last[0] | last[1] << 8, 0xFFFF);
  EXPECT_EQ(last[2] | last[3] << 8, kPadSquare);
}

// A key file in an exact-size buffer, so reading past it is caught.
struct KeyFile {
  std::vector<uint8_t> bytes;
  // Returns the object so that calls can be chained in the order of the file's sections. The count
  // is written as given and need not match the records that follow.
  KeyFile& Count(uint32_t n) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(n >> (8 * i)));
    return *this;
  }
  KeyFile& Records(uint32_t n, uint16_t repeat, uint16_t value) {
    for (uint32_t i = 0; i < n; ++i)
      for (uint8_t b : {uint8_t(repeat), uint8_t(repeat >> 8), uint8_t(value), uint8_t(value >> 8)}) bytes.push_back(b);
    return *this;
  }
  KeyFile& Bytes(size_t n) {
    bytes.resize(bytes.size() + n, 0x55);
    return *this;
  }
  std::unique_ptr<CMPadPlayer> Player() const {
    uint8_t* exact = static_cast<uint8_t*>(std::malloc(bytes.size() + 1));
    if (!bytes.empty()) std::memcpy(exact, bytes.data(), bytes.size());
    // The buffer is freed before the player is used, so the player has to take its records in the
    // constructor. An empty file is passed as null with size 0.
    auto player = std::make_unique<CMPadPlayer>(bytes.empty() ? nullptr : exact, bytes.size());
    std::free(exact);
    return player;
  }
};

TEST_F(PadTest, ShortAndOversizedKeyFilesGiveBoundedPlayers) {
  struct Case {
    const char* name;
    KeyFile file;
    uint16_t buttons, stickX, stickY;
  };
  // The expected numbers are the records kept per stream. A count is limited by the whole records
  // present: 5 claimed with two records and three stray bytes gives 2, and 0xFFFFFFFF with three
  // records gives 3. The last row is also used by its index below, so new rows belong after it.
  const Case cases[] = {
      {"empty", KeyFile{}, 0, 0, 0},
      {"partial count", KeyFile{}.Bytes(3), 0, 0, 0},
      {"count beyond the bytes", KeyFile{}.Count(5).Records(2, 0, kPadStart).Bytes(3), 2, 0, 0},
      {"huge count", KeyFile{}.Count(0xFFFFFFFF).Records(3, 1, kPadUp), 3, 0, 0},
      {"no stick y", KeyFile{}.Count(1).Records(1, 0, kPadUp).Count(1).Records(1, 0, 5).Count(2), 1, 1, 0},
      {"oversized run", KeyFile{}.Count(40000).Records(40000, 0, kPadUp).Count(1).Records(1, 0, 0x17F).Count(0),
       kPadKeyCapacity, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto player = c.file.Player();
    EXPECT_EQ(player->GetRecordCount(kPadKeyButtons), c.buttons);
    EXPECT_EQ(player->GetRecordCount(kPadKeyStickX), c.stickX);
    EXPECT_EQ(player->GetRecordCount(kPadKeyStickY), c.stickY);
    for (int f = 0; f < 5; ++f) player->Update();
  }
  // The oversized run was skipped whole: stick x came from its own section,
  // its pad byte ignored.
  auto player = cases[5].file.Player();
  player->Update();
  // The stored value 0x17F keeps only its low byte, 0x7F, which is 127.
  EXPECT_EQ(player->stickX, 0x7F);
}

// 0xFFFF comes out as 0x3DFF: bits 9, 14 and 15, which the real pad cannot produce, are masked off
// during replay.
TEST_F(PadTest, ReplayedFilesCannotSetBitsThePadNeverReports) {
  auto player = KeyFile{}.Count(1).Records(1, 0, 0xFFFF).Player();
  player->Update();
  EXPECT_EQ(player->buttons.current, 0x3DFF);
}

// A refused path, empty or too long, leaves the earlier one in force. Setting a path does not need
// the file or its folder to exist.
TEST_F(PadTest, KeyFilePathsAreBounded) {
  ASSERT_TRUE(SetPadKeyFilePath("host0:no-such-dir/none.bin"));
  EXPECT_FALSE(SetPadKeyFilePath(""));
  EXPECT_FALSE(SetPadKeyFilePath(std::string(300, 'a').c_str()));
  EXPECT_STREQ(GetPadKeyFilePath(), "host0:no-such-dir/none.bin");
}

}  // namespace
