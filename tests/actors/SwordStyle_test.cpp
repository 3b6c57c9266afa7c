// Sword styles: the slot and alias of a pack entry's name, the loader that
// files a "<name>_ken.pac" into the motion player, and the sword trail's
// ribbon, checked against a hand-computed strip and through the graphics
// engine.
#include "actors/CTSwordStyle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actors/CTValObj.h"
#include "graphics/CMGimMemMngPsp.h"
#include "graphics/CMPackage.h"
#include "graphics/CMPictureList.h"
#include "graphics/CMTexRegistry.h"
#include "graphics/CTMotionPlayer.h"
#include "tests/common/FreshTextures.h"
#include "tests/common/HeldPackage.h"
#include "tests/common/TruecolourPicture.h"
#include "tests/vtg/VtgDrawFixture.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/VtgMotionWriter.h"
#include "tools/writers/VtgWriter.h"
#include "vtg/VtgMotion.h"
#include "vtg/VtgPicture.h"

namespace {

using actors::CTValObj;
using writers::PackageEntry;

// The number in a name counts from 1 within its style, so the slot is the style's first slot plus
// the number minus one: "sin_bya_7" gives 60 + 7 - 1 = 66 and "sin_gok_14" gives 175 + 14 - 1 =
// 188. The refused names matter as much, because an unchecked number would run into the next
// style: "sin_sei_31" would become 30, which belongs to "sin_gen_01".
TEST(SwordStyleNames, SlotOfAPackEntryName) {
  struct Case {
    const char* name;
    int32_t slot;
  } cases[] = {
      {"sin_gok_03.vtm", 177},          // style 5 starts at 175
      {"sin_gok_14.vtm", 188},          //
      {"sin_gok_15.vtm", -1},           // style 5 has 14 techniques
      {"sin_sei_30.vtm", 29},           //
      {"sin_sei_01.vtm", 0},            //
      {"sin_gen_01.vtm", 30},           //
      {"sin_bya_7.vtm", 66},            // one digit reads the same
      {"sin_suz_30.vtm", 119},          //
      {"sin_sei_02.vtm", 1},            //
      {"sin_3bankenzyutu.vtm", 156},    //
      {"sin_3bankenzyutu_a2.vtm", 156}, // the word anywhere
      {"sin_kick.vtm", -1},             // no token, no word
      {"sin_3bankendou.vtm", -1},       // only the one triple move is filed by name
      {"sin_sei_99.vtm", -1},           // past the style's slots
      {"sin_sei_31.vtm", -1},           //
      {"sin_sei_00.vtm", -1},           // numbers start at 1
      {"sin_sei_-3.vtm", -1},           //
      {"sin_sei_.vtm", -1},             // no number
      {"sin_sei_99999999999.vtm", -1},  // does not fit
  };
  for (const Case& c : cases) EXPECT_EQ(CTValObj::SwordStyleSlotOfName(c.name), c.slot) << c.name;
  // A null name gets the same answer as an unknown one.
  EXPECT_EQ(CTValObj::SwordStyleSlotOfName(nullptr), -1);
}

// An alias is a second slot that some techniques own besides their plain one: "sin_sei_02" has
// slot 1 and alias 120. The first technique of the same style has none and gives -1. "kke_sei_02"
// shows that the leading code plays no part in the answer.
TEST(SwordStyleNames, AliasOfANameIgnoresTheCharacterCode) {
  struct Case {
    const char* name;
    int32_t alias;
  } cases[] = {
      {"sin_sei_02.vtm", 120}, {"kke_sei_02.vtm", 120}, {"sin_gen_28.vtm", 149},
      {"sin_bya_30.vtm", 144}, {"sin_sei_01.vtm", -1},  {"sin_kick.vtm", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(CTValObj::SwordStyleAliasOfName(c.name), c.alias) << c.name;
}

TEST(SwordStyleNames, TheNameTableFilesEachNameBackToItsSlot) {
  struct Case {
    int32_t slot;
    const char* name;
  } cases[] = {
      {0, "sin_sei_01.vtm"},      {29, "sin_sei_30.vtm"},        {30, "sin_gen_01.vtm"},
      {119, "sin_suz_30.vtm"},    {120, "sin_sei_02.vtm"},       {149, "sin_gen_28.vtm"},
      {150, "sin_seiryuu.vtm"},   {154, "sin_kirin.vtm"},        {156, "sin_3bankenzyutu.vtm"},
      {159, "sin_3bankenpou_a1.vtm"}, {168, "sin_3banken_a3.vtm"}, {169, "sin_punch1.vtm"},
      {174, "sin_upper.vtm"},     {175, "sin_gok_01.vtm"},       {188, "sin_gok_14.vtm"},
  };
  for (const Case& c : cases) {
    // Stops the test on a null name, because EXPECT_STREQ on the next line should report a wrong
    // string and not a missing one.
    ASSERT_NE(actors::SwordStyleMotionName(c.slot), nullptr) << c.slot;
    EXPECT_STREQ(actors::SwordStyleMotionName(c.slot), c.name);
  }
  // The table ends at slot 188, so the index just before it and the one just after it both give
  // null and no read outside the table.
  EXPECT_EQ(actors::SwordStyleMotionName(-1), nullptr);
  EXPECT_EQ(actors::SwordStyleMotionName(189), nullptr);
  // Goes the other way round: the name stored for a slot must parse back to that slot. Slots 120
  // to 149 repeat names of plain slots, so they have to be asked through the alias function: slot
  // 120 holds "sin_sei_02.vtm", whose plain slot is 1. Slots 150 to 174 are left out here, since
  // their names carry no style token with a number.
  for (int32_t s = 0; s < actors::kSwordStyleSlots; ++s) {
    const char* name = actors::SwordStyleMotionName(s);
    if (s < 120 || s >= 175) {
      EXPECT_EQ(CTValObj::SwordStyleSlotOfName(name), s) << name;
    }
    if (s >= 120 && s < 150) {
      EXPECT_EQ(CTValObj::SwordStyleAliasOfName(name), s) << name;
    }
  }
}

// A motion of the two-node figure; length tells the motions apart.
std::vector<uint8_t> Motion(float length, bool thirdTrack = false) {
  // One default key a track is enough, because the loader tests compare pointers and lengths and
  // never a pose. The optional third track gives the motion more tracks than the figure below has
  // nodes, which the loader has to refuse.
  writers::EvalMotionDesc d;
  d.flags = kVtgMotionNoControls;
  d.length = length;
  writers::MotionKey k;
  d.tracks = {{"hip", {k}}, {"leg", {k}}};
  if (thirdTrack) d.tracks.push_back({"arm", {k}});
  return writers::WriteEvalMotion(d);
}

// The type defaults to a motion entry; a test passes another value to offer an entry that has a
// fitting name but the wrong type.
PackageEntry M(const std::string& name, std::vector<uint8_t> bytes, uint16_t type = writers::kPackMotion) {
  return {type, name, std::move(bytes), {}};
}

// The resident pack: the figure, its motion 0 and the sword-style folder.
struct Resident {
  // Packs the styles as a folder entry inside the root package, next to the model and motion 0.
  // The folder's name is a parameter so that a test can supply the pack of a different character
  // code.
  explicit Resident(std::vector<PackageEntry> styles, const char* folder = "sin_ken.pac") {
    writers::ModelDesc d;
    d.nodes = {{"hip", -1, writers::Translation(0, 0, 1), {}}, {"leg", 0, writers::Translation(0, 0, 2), {}}};
    std::vector<PackageEntry> root = {M("body.vtr", writers::WriteModel(d), writers::kPackModel),
                                      M("sin000.vtm", Motion(5.0f))};
    root.push_back({writers::kPackFolder, folder, {}, std::move(styles)});
    const std::vector<uint8_t> bytes = writers::WritePackage(root);
    package = testutil::HoldPackage(bytes, &data);
    model = static_cast<VtgModelFile*>(CMPackage::FindData(package.get(), "body.vtr"));
  }
  // Returns the address of the entry held by the package. Comparing it with the player's table
  // therefore shows that the table refers to the package's own motion.
  VtgMotion* Find(const char* name) const { return static_cast<VtgMotion*>(CMPackage::FindData(package.get(), name)); }
  // Declared before the package on purpose: members are destroyed in reverse order, so the package
  // goes first and the buffer after it.
  std::unique_ptr<uint8_t[]> data;
  std::unique_ptr<CMPackage> package;
  VtgModelFile* model = nullptr;
};

// Copies just the counted part of the list, so a comparison checks the count, the slots and the
// order in which they were filed.
std::vector<uint16_t> Loaded(const CTValObj& a) {
  return std::vector<uint16_t>(a.swordSlots.get(), a.swordSlots.get() + a.swordSlotCount);
}

TEST(SwordStyleLoader, FilesEachEntryAtItsSlotAndAlias) {
  // Four names are good for the "sin" code and a motion type. The rest each fail in one way: no
  // token, a number past the style, another character's code, a different extension, or an entry
  // type of 0 with four bytes of data.
  const Resident r({M("sin_sei_02.vtm", Motion(2.0f)), M("sin_gok_03.vtm", Motion(3.0f)),
                    M("sin_3bankenzyutu.vtm", Motion(4.0f)), M("sin_kick.vtm", Motion(6.0f)),
                    M("sin_sei_99.vtm", Motion(7.0f)), M("sin_sei_30.vtm", Motion(8.0f)),
                    M("sui_sei_05.vtm", Motion(9.0f)), M("sin_sei_06.bin", Motion(10.0f)),
                    M("sin_sei_07.vtm", {1, 2, 3, 4}, 0)});
  CTMotionPlayer player;
  // The styles are filed from motion 90 on, so the table needs 90 places plus one for each style
  // slot; a smaller one would make the loader refuse the high slots.
  player.SetupNumbered(r.model, r.package.get(), "sin", actors::kSwordStyleSlots + 91);
  CTValObj a(nullptr, nullptr, nullptr, 0);
  a.LoadSwordStyleMotions(&player, r.package.get(), "sin", 90);
  // The list follows the order of the pack, and a technique with an alias adds its slot first and
  // the alias right behind it: "sin_sei_02" gives 1, 120. "sin_sei_30" has no alias and adds just
  // 29.
  EXPECT_EQ(Loaded(a), (std::vector<uint16_t>{1, 120, 177, 156, 29}));
  struct Filed {
    int32_t slot;
    const char* name;
  } filed[] = {{1, "sin_sei_02.vtm"}, {120, "sin_sei_02.vtm"}, {177, "sin_gok_03.vtm"},
               {156, "sin_3bankenzyutu.vtm"}, {29, "sin_sei_30.vtm"}};
  for (const Filed& f : filed) {
    // A slot is an offset from the base of 90, so slot 177 is motion 267. Slot 1 and alias 120
    // make motions 91 and 210 the same data.
    EXPECT_EQ(player.motions[90 + f.slot], r.Find(f.name)) << f.slot;
    EXPECT_EQ(player.GetLength(uint32_t(90 + f.slot)), VtgMotion__GetLength(r.Find(f.name))) << f.slot;
  }
  // Everything else is as the numbered set-up left it: only motion 0 exists.
  for (int32_t s : {0, 5, 6, 7, 98}) EXPECT_EQ(player.motions[90 + s], nullptr) << s;
  // The unused tail has to hold the empty marker, since code that walks the list may stop at the
  // marker instead of the count.
  for (int32_t i = 200; i < actors::kSwordSlotListSize; ++i) EXPECT_EQ(a.swordSlots[i], actors::kSwordSlotEmpty);
}

TEST(SwordStyleLoader, RefusesSlotsPastTheTableAndOtherSkeletons) {
  const Resident r({M("sin_sei_02.vtm", Motion(2.0f)), M("sin_gok_03.vtm", Motion(3.0f)),
                    M("sin_sei_04.vtm", Motion(4.0f, true))});
  CTMotionPlayer player;
  player.SetupNumbered(r.model, r.package.get(), "sin", 100);
  CTValObj a(nullptr, nullptr, nullptr, 0);
  a.LoadSwordStyleMotions(&player, r.package.get(), "sin", 90);
  // 91 fits a table of 100; 210 (the alias) and 267 do not; the three-track
  // motion would pose past the two tracks' buffer.
  EXPECT_EQ(Loaded(a), (std::vector<uint16_t>{1}));
  // Slot 1 plus the base 90 is 91, the one place of this pack inside the table of 100.
  EXPECT_EQ(player.motions[91], r.Find("sin_sei_02.vtm"));
  // Slot 3 would be motion 93, which is inside the table, so the extra track alone keeps
  // "sin_sei_04" out.
  EXPECT_EQ(player.motions[93], nullptr);
  // Refusing a slot must not enlarge the table.
  EXPECT_EQ(player.motionCount, 100u);
  // Below the table's start: slot 1 at -89 is refused, the alias lands at
  // 30 and style 5's third technique at 87.
  a.LoadSwordStyleMotions(&player, r.package.get(), "sin", -90);
  // A second load starts the list afresh: slot 1 from the first call is gone, though the same
  // actor is used.
  EXPECT_EQ(Loaded(a), (std::vector<uint16_t>{120, 177}));
  EXPECT_EQ(player.motions[30], r.Find("sin_sei_02.vtm"));
  EXPECT_EQ(player.motions[87], r.Find("sin_gok_03.vtm"));
}

TEST(SwordStyleLoader, AMissingPackLeavesTheMotionsAndAnEmptyList) {
  const Resident r({M("sui_sei_02.vtm", Motion(2.0f))}, "sui_ken.pac");
  CTMotionPlayer player;
  player.SetupNumbered(r.model, r.package.get(), "sin", 280);
  CTValObj a(nullptr, nullptr, nullptr, 0);
  a.LoadSwordStyleMotions(&player, r.package.get(), "sin", 90);
  // The list is allocated even when the folder is not found, so a reader can look at its first
  // entry, which is the empty marker.
  ASSERT_TRUE(a.swordSlots);
  EXPECT_EQ(a.swordSlotCount, 0);
  EXPECT_EQ(a.swordSlots[0], actors::kSwordSlotEmpty);
  EXPECT_EQ(player.motions[91], nullptr);
  // The same actor and player are used again, which shows that the failed load leaves nothing
  // behind that blocks a later one.
  a.LoadSwordStyleMotions(&player, r.package.get(), "sui", 90);
  EXPECT_EQ(Loaded(a), (std::vector<uint16_t>{1, 120})) << "the other character's pack, by its own code";
}

TEST(SwordStyleLoader, TheSlotListStopsAtItsSize) {
  // 130 entries of one alias name: each files a slot and an alias.
  std::vector<PackageEntry> styles;
  // Two places for each of the 130 entries makes 260, more than the list takes. Without a stop at
  // its size the writes would run past the allocation.
  for (int32_t i = 0; i < 130; ++i) styles.push_back(M("sin_sei_02.vtm", Motion(2.0f)));
  const Resident r(std::move(styles));
  CTMotionPlayer player;
  player.SetupNumbered(r.model, r.package.get(), "sin", 280);
  CTValObj a(nullptr, nullptr, nullptr, 0);
  a.LoadSwordStyleMotions(&player, r.package.get(), "sin", 90);
  EXPECT_EQ(a.swordSlotCount, actors::kSwordSlotListSize);
}

// A trail-ready actor: speed scale on, a sword (never drawn here) in the hand.
struct TrailActor : CTValObj {
  TrailActor() : CTValObj(nullptr, nullptr, nullptr, 0) {
    // The address of a plain integer stands in for a model. It serves the test for null and must
    // never be read as a model.
    sword.model = reinterpret_cast<VtgModelFile*>(&fakeSword);
    sword.shown = 1;
    motion.SetSpeedScaleFlag(1);
    trailFlash = 1.0f;
  }
  // This body runs before the base class's destructor, so the base never sees the fake pointer.
  ~TrailActor() override { sword.model = nullptr; }
  // Ring slot j holds the sample of age a (0 the newest, at slot 2).
  void FillRing(float x0, float y0, float z0) {
    // The index names the slot to be written next, so 3 makes slot 2 the newest. Ages run
    // backwards from there: slot 1 is age 1, slot 0 is age 2, slot 7 is age 3, and slot 3 is the
    // oldest at 7. Adding 8 before the remainder keeps it from going negative.
    trailIndex = 3;
    for (int32_t j = 0; j < 8; ++j) {
      const float a = float((2 - j + 8) % 8);
      // The x falls evenly by 10 a sample while z grows with the square of the age, so a strip
      // that merely joined the samples by straight lines would miss the expected z values.
      trailBase[j] = {x0 - 10.0f * a, y0, z0 + 2.0f * a * a, 1};
      trailTip[j] = {x0 - 10.0f * a, y0 - 70.0f + a, z0 + 2.0f * a * a + 5.0f, 1};
    }
  }
  uint32_t fakeSword = 0;
};

TEST(SwordTrail, TheStripOfAFixedRingMatchesTheHandComputedOne) {
  TrailActor a;
  a.FillRing(0, 0, 0);
  a.SetTrailColour({0.2f, 0.4f, 0.6f, 0.5f});
  actors::SwordTrailStrip strip;
  ASSERT_TRUE(a.BuildSwordTrail(&strip));
  // Uniform cubic B-spline over the newest sample three times and five older.
  static const float kGolden[20][6] = {
      {0, 0, 0, 0, -70, 5},
      {-0.0260417f, 0, 0.00520833f, -0.0260417f, -69.9974f, 5.00521f},
      {-0.208333f, 0, 0.0416667f, -0.208333f, -69.9792f, 5.04167f},
      {-0.703125f, 0, 0.140625f, -0.703125f, -69.9297f, 5.14062f},
      {-1.66667f, 0, 0.333333f, -1.66667f, -69.8333f, 5.33333f},
      {-3.20312f, 0, 0.651042f, -3.20312f, -69.6797f, 5.65104f},
      {-5.20833f, 0, 1.125f, -5.20833f, -69.4792f, 6.125f},
      {-7.52604f, 0, 1.78646f, -7.52604f, -69.2474f, 6.78646f},
      {-10, 0, 2.66667f, -10, -69, 7.66667f},
      {-12.5f, 0, 3.79167f, -12.5f, -68.75f, 8.79167f},
      {-15, 0, 5.16667f, -15, -68.5f, 10.1667f},
      {-17.5f, 0, 6.79167f, -17.5f, -68.25f, 11.7917f},
      {-20, 0, 8.66667f, -20, -68, 13.6667f},
      {-22.5f, 0, 10.7917f, -22.5f, -67.75f, 15.7917f},
      {-25, 0, 13.1667f, -25, -67.5f, 18.1667f},
      {-27.5f, 0, 15.7917f, -27.5f, -67.25f, 20.7917f},
      {-30, 0, 18.6667f, -30, -67, 23.6667f},
      {-32.5f, 0, 21.7917f, -32.5f, -66.75f, 26.7917f},
      {-35, 0, 25.1667f, -35, -66.5f, 30.1667f},
      {-37.5f, 0, 28.7917f, -37.5f, -66.25f, 33.7917f},
  };
  // Each of the five spline segments gives four rows, at 0, 1/4, 1/2 and 3/4. Row 8 starts the
  // third segment with weights 1, 4 and 1 over samples 0, 1 and 2: x is (0 - 40 - 20) / 6 = -10
  // and z is (0 + 8 + 8) / 6 = 2.66667. Samples of age 6 and 7 do not enter the strip.
  for (int32_t k = 0; k < 20; ++k) {
    // Vertices alternate along the strip, the base at even indices and the tip at odd ones.
    const VtgVector& b = strip.position[2 * k];
    const VtgVector& t = strip.position[2 * k + 1];
    EXPECT_NEAR(b.x, kGolden[k][0], 2e-4f) << k;
    EXPECT_NEAR(b.y, kGolden[k][1], 2e-4f) << k;
    EXPECT_NEAR(b.z, kGolden[k][2], 2e-4f) << k;
    EXPECT_NEAR(t.x, kGolden[k][3], 2e-4f) << k;
    EXPECT_NEAR(t.y, kGolden[k][4], 2e-4f) << k;
    EXPECT_NEAR(t.z, kGolden[k][5], 2e-4f) << k;
    EXPECT_EQ(b.w, 1.0f);
    EXPECT_EQ(t.w, 1.0f);
    // The strip uses part of the picture's width: u goes from 1 at the newest row to 1 - 0.02 * 19
    // = 0.62 at the last.
    EXPECT_FLOAT_EQ(strip.uv[2 * k].x, 1.0f - 0.02f * float(k));
    EXPECT_FLOAT_EQ(strip.uv[2 * k].y, 0.995f);
    EXPECT_FLOAT_EQ(strip.uv[2 * k + 1].y, 0.005f);
    EXPECT_EQ(strip.uv[2 * k + 1].z, 1.0f);
    // The base keeps the colour's alpha; the tip fades along the trail.
    EXPECT_FLOAT_EQ(strip.colour[2 * k].a, 0.5f);
    // The tip's alpha is 19 * 0.0840625 = 1.597 at row 0, so it starts above 1, and reaches
    // exactly 0 at row 19.
    EXPECT_FLOAT_EQ(strip.colour[2 * k + 1].a, float(19 - k) * 0.0840625f);
    EXPECT_FLOAT_EQ(strip.colour[2 * k + 1].g, 0.4f);
  }
}

TEST(SwordTrail, NothingShowsUnlessEveryConditionHolds) {
  struct Case {
    const char* what;
    void (*change)(TrailActor&);
  } cases[] = {
      {"trail flash 0", [](TrailActor& a) { a.trailFlash = 0.0f; }},
      {"speed scale off", [](TrailActor& a) { a.motion.SetSpeedScaleFlag(0); }},
      {"sword out of the hand", [](TrailActor& a) { a.sword.shown = 0; }},
      {"no sword", [](TrailActor& a) { a.sword.model = nullptr; }},
  };
  for (const Case& c : cases) {
    // A fresh, ready actor for each case, so that exactly one condition is broken at a time.
    TrailActor a;
    a.FillRing(0, 0, 0);
    c.change(a);
    actors::SwordTrailStrip strip;
    EXPECT_FALSE(a.BuildSwordTrail(&strip)) << c.what;
  }
}

// The trail through the graphics engine: a ribbon in front of the camera
// lights pixels of the frame; with the flash gone the frame stays clear.
int32_t LitPixels(float flash) {
  getest::Guest mem;
  drawtest::Frame frame(mem);
  TrailActor a;
  a.FillRing(20.0f, 30.0f, 150.0f);
  // Overrides the flash of 1 that the constructor sets, so the two calls differ in this value
  // alone.
  a.trailFlash = flash;
  a.SetTrailColour({1.0f, 0.5f, 0.25f, 1.0f});
  a.DrawSwordTrail(frame.packet);
  // The frame is cleared with its three colour channels at zero, so a pixel with any of them set
  // was drawn by the ribbon.
  const ge::Image image = frame.Render(0xFF000000);
  int32_t lit = 0;
  for (size_t i = 0; i + 3 < image.rgba.size(); i += 4)
    if (image.rgba[i] || image.rgba[i + 1] || image.rgba[i + 2]) ++lit;
  return lit;
}

TEST(SwordTrail, TheRibbonDrawsOnlyWhileTheFlashLasts) {
  EXPECT_GT(LitPixels(1.0f), 500);
  EXPECT_EQ(LitPixels(0.0f), 0);
}

}  // namespace

namespace {

// The callbacks below capture nothing, so what they count and point to lives at namespace scope.
int g_pictureLookups = 0;
uint8_t g_reload = 0;

TEST(SwordTrail, TexturesAreLookedUpOnceAndAgainAfterEachFieldLoad) {
  actors::TrailTextureSource source;
  source.pictures = []() -> const CMPictureList* {
    ++g_pictureLookups;
    return nullptr;
  };
  source.reloadSwitch = []() -> uint8_t* { return &g_reload; };
  g_pictureLookups = 0;
  g_reload = 0;
  actors::SetTrailTextureSource(source);
  EXPECT_EQ(actors::TrailTextureSlot(0), -1) << "a field without the pictures";
  EXPECT_EQ(actors::TrailTextureSlot(4), -1);
  // The lookup that found no pictures is remembered too: asking for a second element does not ask
  // the source again.
  EXPECT_EQ(g_pictureLookups, 1) << "first use only";
  g_reload = 1;  // the field loads
  EXPECT_EQ(actors::TrailTextureSlot(1), -1);
  EXPECT_EQ(g_pictureLookups, 2);
  EXPECT_EQ(g_reload, 0) << "the trail clears the switch";
  // An element outside 0 to 4 gives -1, and the lookup count stays at two.
  EXPECT_EQ(actors::TrailTextureSlot(5), -1) << "no sixth element";
  EXPECT_EQ(actors::TrailTextureSlot(-1), -1);
  EXPECT_EQ(g_pictureLookups, 2);
  // The source outlives the test, so it is put back to its default here.
  actors::SetTrailTextureSource({});
}

}  // namespace

namespace {

const CMPictureList* g_pictures = nullptr;

// The five trail pictures in the field's list, each its own colour; the
// trail of an element draws with its picture.
TEST(SwordTrail, EachElementTakesItsPictureAndTheDrawUsesIt) {
  getest::Guest mem;
  drawtest::Frame frame(mem);
  FreshTextures(frame.ctx);
  {
    // Element order: 0 "kiseki1", 1 "kiseki5", 2 "kiseki4", 3 "kiseki2", 4 "kiseki3".
    const char* names[5] = {"kiseki1", "kiseki5", "kiseki4", "kiseki2", "kiseki3"};
    const uint32_t colours[5] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FFFFu, 0xFFFF00FFu};
    std::vector<PackageEntry> entries;
    // Packs the pictures from last to first, so that an element's number does not match its place
    // in the pack and a lookup by position would fail.
    for (int i = 4; i >= 0; --i) entries.push_back({writers::kPackGim, std::string(names[i]) + ".gim", testutil::FlatPicture(8, 8, colours[i]), {}});
    const std::vector<uint8_t> bytes = writers::WritePackage(entries);
    std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size()]);
    std::memcpy(data.get(), bytes.data(), bytes.size());
    CMPackage package(data.get(), uint32_t(bytes.size()), nullptr, 1);
    CMPictureList list;
    list.LoadPackage(&package);
    CMPictureList::PublishTextures();
    g_pictures = &list;
    actors::TrailTextureSource source;
    source.pictures = [] { return g_pictures; };
    actors::SetTrailTextureSource(source);
    for (int32_t e = 0; e < 5; ++e) {
      EXPECT_EQ(actors::TrailTextureSlot(e), int32_t(CMPictureList::FindSlot(&list, names[e]))) << e;
    }
    TrailActor a;
    a.FillRing(20.0f, 30.0f, 150.0f);
    a.SetTrailColour({1.0f, 1.0f, 1.0f, 1.0f});
    a.DrawSwordTrail(frame.packet);  // no status: element 0
    const ge::Image image = frame.Render(0xFF000000);
    int32_t red = 0, other = 0;
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
      // Element 0's picture is pure red, and each of the other four has green or blue in it. A
      // pixel from a wrong picture therefore always lands in the second count.
      if (image.rgba[i] && !image.rgba[i + 1] && !image.rgba[i + 2]) ++red;
      if (image.rgba[i + 1] || image.rgba[i + 2]) ++other;
    }
    EXPECT_GT(red, 500);
    EXPECT_EQ(other, 0);
    // The list is a local of this block, so the source and the global pointer are cleared before
    // the list is destroyed.
    actors::SetTrailTextureSource({});
    g_pictures = nullptr;
  }
  // Runs after the block has closed, when the picture list and the package are already gone.
  Pict__SetAllocators(nullptr, nullptr);
  CMTextureMng::Destroy();
}

}  // namespace
