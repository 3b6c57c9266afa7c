// The field packs of the sample disc as the game loads them: every name the
// map loader, map 0's gimmicks, the actor and the player look up is there, the
// hero's motions all bind to his skeleton, the map is walkable from entry 0
// to its exit, and the generators give the same bytes on every run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/Lzs.h"
#include "graphics/CMPackage.h"
#include "graphics/CTMotionPlayer.h"
#include "platform/ge/GeImage.h"
#include "tests/common/RunCommand.h"
#include "tests/common/SamplePack.h"
#include "tests/vtg/NearestRay.h"
#include "vtg/VtgChunk.h"
#include "vtg/VtgCollide.h"
#include "vtg/VtgModel.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// One pack of the disc's archive tree, decoded and loaded as the game loads it.
using Pack = testutil::DiscPack;

// The layer colour of each material of a model.
std::vector<std::array<float, 4>> Colours(const VtgModelFile* model) {
  std::vector<std::array<float, 4>> out;
  const VtgChunk* root = &model->root;
  for (uint32_t m = 0; m < VtgChunk__GetListCount(root, 0); ++m) {
    const VtgChunk* layer = VtgMaterial__GetLayer(VtgChunk__GetListItem(root, 0, m), 0);
    if (const uint8_t* c = VtgChunk__GetData(VtgChunk__GetChild(VtgChunk__GetChild(layer, 0), 0))) {
      std::array<float, 4> v;
      std::memcpy(v.data(), c, 16);
      out.push_back(v);
    }
  }
  return out;
}

bool IsHeroColour(const std::array<float, 4>& c) { return c[0] == 1.0f && c[1] == 0.5f && c[2] == 0.0f; }

// The player plays "PREFIX%03d.vtm" from 000 and stops at the first one
// missing: all `count` are there and fit the figure, and the cycles named
// last more than a frame.
void ExpectEveryNumberedMotion(VtgModelFile* figure, CMPackage* package, const char* prefix, uint32_t count,
                               std::initializer_list<int> cycles) {
  CTMotionPlayer player;
  player.SetupNumbered(figure, package, prefix, count);
  EXPECT_EQ(player.incomplete, 0) << prefix;
  for (uint32_t i = 0; i < count; ++i) EXPECT_NE(player.motions[i], nullptr) << prefix << " " << i;
  for (int cycle : cycles) EXPECT_GT(player.lengths[cycle], 0.0f) << prefix << " " << cycle;
}

TEST(SamplePacks, MapZeroHoldsWhatItsLoaderAndGimmicksLookUp) {
  const Pack map("m000.lzs");
  ASSERT_TRUE(map.decoded);
  for (const char* name : {"main_map1.vtr", "main_map2.vtr", "main_map3.vtr", "main_map4.vtr", "main_map.vtc",
                           "ne2_Ltobir.vtc", "ne2_Rtobir.vtc", "ne2_battle.vtc"})
    EXPECT_NE(map.Find(name), nullptr) << name;
  auto* part1 = static_cast<VtgModelFile*>(map.Find("main_map1.vtr"));
  ASSERT_NE(part1, nullptr);
  for (const char* node : {"mon_L_CLOSE", "mon_L_OPEN", "mon_R_CLOSE", "mon_R_OPEN"})
    EXPECT_GE(VtgModelFile__FindNodeIndex(part1, node), 0) << node;
  for (const char* part : {"main_map1.vtr", "main_map2.vtr", "main_map3.vtr", "main_map4.vtr"})
    for (const auto& c : Colours(static_cast<VtgModelFile*>(map.Find(part)))) EXPECT_FALSE(IsHeroColour(c)) << part;
  auto* hit = static_cast<VtgCollision*>(map.Find("main_map.vtc"));
  ASSERT_NE(hit, nullptr);
  for (const char* name : {"TH_GROUND", "TH_WALL", "TH_MAPCHANGE", "TH_SHADOW", "TH_PUDDLE"})
    EXPECT_GE(VtgCollision__FindName(hit, name), 0) << name;
  for (const char* name : {"m000_tex.lzs", "epc000-0.lzs", "epc000-0_tex.lzs"}) EXPECT_TRUE(Pack(name).decoded) << name;
}

TEST(SamplePacks, MapZeroHoldsATownspersonGroupWithFacesHairAndMotions) {
  const Pack map("m000.lzs");
  ASSERT_TRUE(map.decoded);
  std::vector<std::vector<std::array<float, 4>>> looks;
  for (int look = 0; look < 5; ++look) {
    char name[16];
    std::snprintf(name, sizeof name, "ozi_%02d.vtr", look);
    auto* model = static_cast<VtgModelFile*>(map.Find(name));
    ASSERT_NE(model, nullptr) << name;
    for (const char* node : {"F_ago", "F_kuti_C_ue", "F_kuti_R_sita", "Bip01 Spine", "Bip01 Head", "Bip ponny_A1",
                             "Bip ponny_A4", "Bip ponny_B1", "Bip ponny_B4"})
      EXPECT_GE(VtgModelFile__FindNodeIndex(model, node), 0) << name << " " << node;
    EXPECT_NE(VtgModel__FindMaterial(&model->root, "Material0003"), nullptr) << name;
    const auto colours = Colours(model);
    for (const auto& c : colours) EXPECT_FALSE(IsHeroColour(c)) << name;
    looks.push_back(colours);
    std::sort(looks.back().begin(), looks.back().end());
  }
  // Each look's body in a colour of its own: no look's colours are all another's.
  for (int a = 0; a < 5; ++a)
    for (int b = a + 1; b < 5; ++b) EXPECT_NE(looks[a], looks[b]) << a << " " << b;
  auto* look0 = static_cast<VtgModelFile*>(map.Find("ozi_00.vtr"));
  CTMotionPlayer motions;
  motions.SetupNumbered(look0, map.package.get(), "ozi", 18);
  for (uint32_t i = 0; i < 18; ++i) EXPECT_NE(motions.motions[i], nullptr) << i;
}

// The bird beside the road with its eight motions, and the spawn table's one
// placement of kind 0x23 in the far corner.
TEST(SamplePacks, MapZeroHoldsItsBirdAndItsSpawnTable) {
  const Pack map("m000.lzs");
  ASSERT_TRUE(map.decoded);
  auto* bird = static_cast<VtgModelFile*>(map.Find("brd_00.vtr"));
  ASSERT_NE(bird, nullptr);
  for (const auto& c : Colours(bird)) EXPECT_FALSE(IsHeroColour(c));
  CTMotionPlayer motions;
  motions.SetupNumbered(bird, map.package.get(), "brd", 8);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_NE(motions.motions[i], nullptr) << i;
  EXPECT_EQ(CMPackage::FindSize(map.package.get(), "est000.bin"), 6160u);
  const auto* table = static_cast<const uint8_t*>(map.Find("est000.bin"));
  ASSERT_NE(table, nullptr);
  const uint8_t* r = table + 16;
  float at[4];
  std::memcpy(at, r, sizeof at);
  EXPECT_EQ(r[0x20], 0x23);
  EXPECT_EQ(r[0x18] & 0x80, 0x80) << "in use";
  EXPECT_EQ(r[0x17] & 3, 0) << "phase 0";
  EXPECT_FLOAT_EQ(at[0], 305.0f);
  EXPECT_FLOAT_EQ(at[2], 300.0f);
  EXPECT_FLOAT_EQ(at[3], 60.0f) << "the trigger radius";
  // Record 1 is the chest beside it, holding item 2.
  const uint8_t* chest = table + 16 + 48;
  EXPECT_EQ(chest[0x20], 0xFE);
  EXPECT_EQ(chest[0x18] & 0x80, 0x80) << "in use";
  EXPECT_EQ(chest[0x28] | chest[0x29] << 8, 2) << "the item";
  for (int i = 2; i < 128; ++i) EXPECT_EQ(table[16 + 48 * i + 0x18] & 0x80, 0) << "record " << i << " unused";
}

using vtgtest::Nearest;
using vtgtest::Ray;

TEST(SamplePacks, FromEntryZeroTheExitLiesAheadOverOpenFloor) {
  const Pack map("m000.lzs");
  auto* hit = static_cast<VtgCollision*>(map.Find("main_map.vtc"));
  ASSERT_NE(hit, nullptr);
  const float x = 70.57f, y = -0.16f, z = 526.71f, yaw = -0.70f;
  // The direction yaw faces: yaw = -pi/2 - atan2(z, x).
  const float dx = std::cos(-1.5707964f - yaw), dz = std::sin(-1.5707964f - yaw);
  const Nearest ground = Ray(hit, {x, y - 20, z, 0}, {0, 1, 0, 0});
  EXPECT_EQ(ground.name, "TH_GROUND");
  // The floor lies at the entry's height: a player placed there stands on it.
  EXPECT_NEAR(ground.t, 20.0f, 0.05f);
  const Nearest ahead = Ray(hit, {x, y - 4.4f, z, 0}, {dx, 0, dz, 0});
  EXPECT_EQ(ahead.name, "TH_MAPCHANGE");
  EXPECT_GE(ahead.t, 150.0f);
  EXPECT_LE(ahead.t, 250.0f);
  // Floor all the way: every 10 units along the line, ground right below.
  for (float d = 10; d < ahead.t; d += 10) {
    const Nearest below = Ray(hit, {x + dx * d, y - 20, z + dz * d, 0}, {0, 1, 0, 0});
    EXPECT_EQ(below.name, "TH_GROUND") << d;
    EXPECT_NEAR(below.t, 20.0f, 0.05f) << d;
  }
}

TEST(SamplePacks, ResidentPackHoldsTheHeroHisMotionsAndPictures) {
  const Pack resident("joutyu01_usa.lzs");
  ASSERT_TRUE(resident.decoded);
  for (const char* name : {"sin_00.vtr", "ken_00.vtr", "karikari_00.vtr", "font32bit.tm2"})
    EXPECT_NE(resident.Find(name), nullptr) << name;
  auto* hero = static_cast<VtgModelFile*>(resident.Find("sin_00.vtr"));
  ASSERT_NE(hero, nullptr);
  for (const char* node :
       {"Bip01", "Bip01 Spine1", "Bip01 Head", "Bip01 Neck", "Bip01 L Foot", "Bip01 R Foot", "Bip01 L Calf",
        "Bip01 R Calf", "Bip01 L Hand", "Bip01 R Hand", "Bip01 R ForeArm", "ken", "ken2", "tate", "body"})
    EXPECT_GE(VtgModelFile__FindNodeIndex(hero, node), 0) << node;
  const std::vector<std::array<float, 4>> heroColours = Colours(hero);
  EXPECT_TRUE(std::any_of(heroColours.begin(), heroColours.end(), IsHeroColour));
  for (const char* other : {"ken_00.vtr", "karikari_00.vtr"})
    for (const auto& c : Colours(static_cast<VtgModelFile*>(resident.Find(other)))) EXPECT_FALSE(IsHeroColour(c));
  // All 81 of the built-in table's numbers; the walks move.
  ExpectEveryNumberedMotion(hero, resident.package.get(), "sin", 81, {1, 2, 14, 15});

  const Pack pictures("joutyu01_usa_tex.lzs");
  ASSERT_TRUE(pictures.decoded);
  for (const char* name : {"sin_00_00.gim", "sin_00_01.gim", "sin_00_02.gim", "grid.gim"}) {
    CMPackageEntry* e = CMPackage::FindEntryInChain(pictures.package.get(), name);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_EQ(e->type, 4) << name;
  }
}

// The companion of id 2 lives in its weapon pack, in a colour of its own,
// with every motion the party characters' slot table names.
TEST(SamplePacks, CompanionPackHoldsItsFigureAndEveryMotionItsSlotsName) {
  const Pack pack("char/sui_ken.lzs");
  ASSERT_TRUE(pack.decoded);
  auto* figure = static_cast<VtgModelFile*>(pack.Find("sui_00.vtr"));
  ASSERT_NE(figure, nullptr);
  for (const char* node : {"Bip01", "Bip01 Head", "Bip01 R Hand", "ken"})
    EXPECT_GE(VtgModelFile__FindNodeIndex(figure, node), 0) << node;
  const auto colours = Colours(figure);
  ASSERT_FALSE(colours.empty());
  for (const auto& c : colours) EXPECT_FALSE(IsHeroColour(c));
  ExpectEveryNumberedMotion(figure, pack.package.get(), "sui", 39, {1, 2, 14, 15});
  const Pack twin("char/sui_ken_tex.lzs");
  EXPECT_TRUE(twin.decoded);
}

// The common enemies kke and kmo: their figures and colour tables, their
// paletted pictures, and the shared motions with the sword-style folder.
TEST(SamplePacks, CommonEnemyPacksHoldFiguresPalettedPicturesAndSharedMotions) {
  struct Code {
    const char* pack;
    const char* figure;
    std::vector<const char*> pictures;
  };
  const Code codes[] = {{"kke", "kke_00_00.vtr", {"kke_00_00.gim", "kke_00_01.gim"}},
                        {"kmo", "kmo_00_00.vtr", {"kmo_00_00.gim", "kmo_00_01.gim", "kmo_01_00.gim", "kmo_01_01.gim"}}};
  for (const Code& c : codes) {
    const Pack pack(std::string("char/") + c.pack + ".lzs");
    ASSERT_TRUE(pack.decoded) << c.pack;
    auto* figure = static_cast<VtgModelFile*>(pack.Find(c.figure));
    ASSERT_NE(figure, nullptr) << c.pack;
    EXPECT_GE(VtgModelFile__FindNodeIndex(figure, "ken"), 0) << c.pack;
    for (const char* part : {"_01_00.act", "_01_01.act"}) {
      const std::string name = std::string(c.pack) + part;
      EXPECT_EQ(CMPackage::FindSize(pack.package.get(), name.c_str()), 768u) << name;
    }
    const Pack twin(std::string("char/") + c.pack + "_tex.lzs");
    ASSERT_TRUE(twin.decoded) << c.pack;
    for (const char* name : c.pictures) {
      CMPackageEntry* e = CMPackage::FindEntryInChain(twin.package.get(), name);
      ASSERT_NE(e, nullptr) << name;
      EXPECT_EQ(e->type, 4) << name;
    }
  }
  const Pack shared("char/kke_mpac.lzs");
  ASSERT_TRUE(shared.decoded);
  EXPECT_NE(CMPackage::FindEntryInChain(shared.package.get(), "kke_ken.pac"), nullptr);
  const Pack kke("char/kke.lzs");
  ExpectEveryNumberedMotion(static_cast<VtgModelFile*>(kke.Find("kke_00_00.vtr")), shared.package.get(), "kke", 182,
                            {3, 13, 14});
}

TEST(SamplePacks, GeneratorsGiveTheSameBytesOnEveryRun) {
  const fs::path dir = fs::temp_directory_path() / ("vosk-samplepacks-" + std::to_string(::getpid()));
  const std::string field = std::string(VOSK_SOURCE_DIR) + "/data/sample/field/";
  for (const char* run : {"a", "b"}) {
    const auto figures =
        testutil::RunCommand(std::string(VOSK_PYTHON) + " " + field + "figures.py " + (dir / run).string());
    ASSERT_EQ(figures.status, 0) << figures.out;
    const auto pictures = testutil::RunCommand(std::string(VOSK_PYTHON) + " " + field + "pictures.py " +
                                               VOSK_SOURCE_DIR + "/graphics/DebugFont8x8.cpp " + (dir / run).string());
    ASSERT_EQ(pictures.status, 0) << pictures.out;
  }
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir / "a")) {
    const std::vector<uint8_t> a = Read(e.path()), b = Read(dir / "b" / e.path().filename());
    EXPECT_FALSE(a.empty()) << e.path();
    EXPECT_EQ(a, b) << e.path().filename();
    ++files;
  }
  EXPECT_EQ(files, 26u);
  fs::remove_all(dir);
}

}  // namespace

namespace {

// The field's sources are text: every byte printable ASCII, tab or line end.
TEST(SamplePacks, FieldSourcesAreText) {
  size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(VOSK_SOURCE_DIR) / "data/sample/field")) {
    if (!e.is_regular_file()) continue;
    ++files;
    const std::vector<uint8_t> bytes = Read(e.path());
    const bool text = std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) {
      return (b >= 0x20 && b < 0x7F) || b == '\n' || b == '\t' || b == '\r';
    });
    EXPECT_TRUE(text) << e.path();
  }
  EXPECT_GE(files, 13u);
}

}  // namespace

namespace {

// The hero through vosktool model render, at rest and in mid-stride: his
// orange shows, and the walk moves it.
TEST(SamplePacks, TheHeroDrawsAndWalks) {
  const fs::path packs = VOSK_SAMPLE_PACKS,
                 dir = fs::temp_directory_path() / ("vosk-hero-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string tool = std::string("env -u VOSK_HEAP_SIZE ") + VOSKTOOL_PATH + " model render " +
                           (packs / "joutyu01_usa/sin_00.vtr").string() + " ";
  const auto rest = testutil::RunCommand(tool + (dir / "rest.png").string());
  ASSERT_EQ(rest.status, 0) << rest.out;
  const auto walk = testutil::RunCommand(tool + (dir / "walk.png").string() + " --motion " +
                                         (packs / "joutyu01_usa/sin002.vtm").string() + " --time 0.25");
  ASSERT_EQ(walk.status, 0) << walk.out;
  ge::Image a, b;
  std::string error;
  ASSERT_TRUE(ge::ReadPng((dir / "rest.png").string(), a, &error)) << error;
  ASSERT_TRUE(ge::ReadPng((dir / "walk.png").string(), b, &error)) << error;
  size_t orange = 0, moved = 0;
  for (size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
    orange += a.rgba[i] > 150 && a.rgba[i + 1] > 50 && a.rgba[i + 1] < a.rgba[i] && a.rgba[i + 2] < 60;
    moved += a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2];
  }
  EXPECT_GT(orange, 3000u);
  EXPECT_GT(moved, 300u);
  fs::remove_all(dir);
}

}  // namespace
