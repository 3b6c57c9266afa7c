// The world map (page 16) and its information box (page 17) over a package
// of small synthetic pictures written to the test disc: where the player is
// put on the map, the cursor's pull towards discovered places, the clamps,
// the markers, the package paths, the drawn layer and the box's texts.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "MenuFixture.h"
#include "flow/CMMenuLinks.h"
#include "flow/MenuLinksStandIn.h"
#include "graphics/CMTexNameList.h"
#include "iface/CMSprite2D.h"
#include "menu/CMWorldMapInfoPage.h"
#include "menu/CMWorldMapLinks.h"
#include "menu/CMWorldMapPage.h"
#include "rules/CMSaveBlock.h"
#include "tests/menu/WorldMapPackage.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/LzsWriter.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/PictureWriter.h"
#include "vtg/VtgCamera.h"
#include "vtg/VtgRenderQueue.h"

namespace {

using menutest::MenuTest;

const char* const kNames[] = {"pmenuwin",    "pmenuwin1",   "pmenuwin2",   "pmenuwin3",    "pmenuwin4",
                              "pmenuwin5",   "wmap",        "wmap01",      "wmap_point1",  "wmap_point2",
                              "wmap_point3", "wmap_point4", "wmap_point5", "wmap_point6",  "wmap_point7",
                              "wmap_cursor1", "wmap_cursor2"};
constexpr int kNameCount = sizeof(kNames) / sizeof(kNames[0]);

// The map's pictures in the US edition's package twin.
void WritePackage() {
  std::string err;
  ASSERT_TRUE(menutest::WriteWorldMapPackage(/*map=*/32, /*pointW=*/8, /*pointH=*/6, &err)) << err;
}

CMTexNameEntry* Names() {
  static CMTexNameEntry* names = menutest::MakeNameTable(kNames, kNameCount);
  return names;
}

// What the field would say; a test sets it before the group opens.
struct FieldView {
  int32_t map = -1;
  bool player = false;
  float x = 0, z = 0;
};
FieldView g_field;

class WorldMap : public MenuTest {
 protected:
  static void SetUpTestSuite() { WritePackage(); }
  void SetUp() override {
    MenuTest::SetUp();
    CMParticleMng::Destroy();
    CMParticleMng::Create(Names(), kNameCount, nullptr, nullptr, nullptr, 0);
    g_field = {};
    CMWorldMapLinks l;
    l.mapNumber = [] { return g_field.map; };
    l.playerPosition = [](float* x, float* z) { return *x = g_field.x, *z = g_field.z, g_field.player; };
    BindWorldMapLinks(l);
    CreateSaveBlock();
  }
  void TearDown() override {
    ResetMenuState();
    FreeSaveBlock();
    BindWorldMapLinks({});
    BindMenuLinks({});
    ResetMenuStandIn();
    MenuTest::TearDown();
  }
  // Group 7 opened and its fades run.
  void Open() {
    CMMenuMng::RequestGroup(7);
    Frames(12);
    ASSERT_NE(Map(), nullptr);
  }
  static CMWorldMapPage* Map() { return static_cast<CMWorldMapPage*>(CMMenuPage::Find(16)); }
  static CMWorldMapInfoPage* Info() { return static_cast<CMWorldMapInfoPage*>(CMMenuPage::Find(17)); }
  static bool Shown(const CMSprite2D* s) { return s && (s->flags & kSpriteVisible); }
};

TEST(WorldMapLocation, MapListsAndReferencePointsPlaceThePlayer) {
  struct Case {
    int32_t map;
    bool player;
    float x, z;
    int32_t wantX, wantY;
  } cases[] = {
      {-1, false, 0, 0, 405, 302},        // no list: point 0 itself
      {6, false, 0, 0, 400, 297},         // list 0: point 0, 5 up and left
      {12, true, 0, 0, 417, 250},         // list 1: a player changes nothing there
      {51, false, 0, 0, 250, 312},        // in lists 8 and 9: the first
      {81, false, 0, 0, 244, 243},        // list 11
      {61, false, 0, 0, 226, 276},        // list 12: point 28
      {3, false, 0, 0, 343, 310},         // area 0 without a player: its fixed point
      {70, false, 0, 0, 274, 358},        // area 12's second map
      {31, false, 0, 0, 192, 324},        // map 31 as area 10
      {31, true, -1730.0f, -275.3f, 202, 358},  // ... spot 3 wherever the player is
      {32, false, 0, 0, 130, 202},        // map 32 as area 7
      {32, true, 213.3f, 226.3f, 139, 204},     // ... nearest reference point: spot 1
      {14, false, 0, 0, 326, 136},        // in list 3 and area 5: the area wins
      {14, true, 2174.1f, 541.0f, 289, 130},
      {1, true, 0, 0, 371, 239},          // area 2: the first point is nearest
      {1, true, 1400.0f, -70.0f, 383, 223},     // area 2's spot 5 by its second point
      {20, true, 3900.0f, 700.0f, 326, 328},    // area 12's last spot
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.map);
    const CMWorldMapPos at = FindWorldMapLocation(c.map, c.player, c.x, c.z);
    EXPECT_EQ(at.x, c.wantX);
    EXPECT_EQ(at.y, c.wantY);
  }
}

TEST(WorldMapLocation, EachLanguageHasItsPackage) {
  const char* want[] = {"battle/worldmap.lzs",     "battle/worldmap_usa.lzs", "battle/worldmap_chi.lzs",
                        "battle/worldmap_kor.lzs", "battle/worldmap_bri.lzs", "battle/worldmap_fra.lzs",
                        "battle/worldmap_ger.lzs", "battle/worldmap_ita.lzs", "battle/worldmap_spa.lzs"};
  for (int32_t i = 0; i < 9; ++i) EXPECT_STREQ(WorldMapPackagePath(i), want[i]) << i;
  EXPECT_STREQ(WorldMapPackagePath(9), want[0]);
}

TEST_F(WorldMap, TheCursorAndTheViewStartAroundTheLocation) {
  g_field.map = 3;
  Open();
  EXPECT_TRUE(CMWorldMapPage::IsPackageLoaded());
  EXPECT_EQ(Map()->location.x, 343);
  EXPECT_EQ(Map()->location.y, 310);
  // The location marker sits on the location, 4 pixels in.
  const CMSprite2D* marker = Map()->mapPanel->LocationMarker();
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->width, 16);
  const float mapX = 24.0f - static_cast<float>(Map()->origin.x) - 1.0f;
  EXPECT_EQ(marker->x, mapX + 343 + 4 - 8);
}

TEST_F(WorldMap, TheCursorIsDrawnToANearbyPlaceAndPageSeventeenDescribesIt) {
  Open();
  // Point 2 (328, 224) is known to a new game; the cursor 20 pixels left.
  Map()->cursor = {308, 224};
  int frames = 0;
  while (frames < 40 && !(Map()->cursor.x == 328 && Map()->cursor.y == 224)) Frames(1), ++frames;
  EXPECT_LE(frames, 20);
  Frames(10);
  EXPECT_EQ(Map()->cursor.x, 328);
  EXPECT_EQ(Map()->cursor.y, 224);
  EXPECT_EQ(CMWorldMapPage::GetSelectedPoint(Map()), 2);
  ASSERT_NE(Info(), nullptr);
  EXPECT_EQ(Label(Info()->Line(0)), "65.0");
  EXPECT_EQ(Label(Info()->Line(9)), "65.9");
  EXPECT_TRUE(Visible(Info()->Root()));

  // Into empty map: the box fades out and keeps its text.
  Map()->cursor = {40, 40};
  Frames(12);
  EXPECT_EQ(CMWorldMapPage::GetSelectedPoint(Map()), 255);
  EXPECT_FALSE(Visible(Info()->Root()));
  EXPECT_EQ(Label(Info()->Line(0)), "65.0");
}

TEST_F(WorldMap, TheCursorStopsAtTheRightEdgeAndTheViewAtItsLimit) {
  Open();
  Map()->cursor = {400, 40};
  for (int i = 0; i < 120; ++i) Frames(1, {kPadRight});
  EXPECT_EQ(Map()->cursor.x, 471);
  EXPECT_EQ(Map()->origin.x, 208);
  EXPECT_EQ(Map()->mapPanel->Map()->x, 24.0f - 208.0f - 1.0f);
}

TEST_F(WorldMap, HiddenMarkersStillSelectTheirPlace) {
  Open();
  // Point 23 (458, 225) is known but never drawn; point 0 is drawn.
  Map()->cursor = {458, 225};
  Frames(1);
  EXPECT_EQ(CMWorldMapPage::GetSelectedPoint(Map()), 23);
  EXPECT_FALSE(Shown(Map()->mapPanel->Marker(23)));
  EXPECT_TRUE(Shown(Map()->mapPanel->Marker(0)));
  EXPECT_FALSE(Shown(Map()->mapPanel->Marker(3))) << "undiscovered";
  EXPECT_FALSE(Shown(Map()->mapPanel->Overlay(0))) << "a new game reveals no overlay";
  EXPECT_EQ(Map()->mapPanel->Marker(0)->layer, 3);
}

TEST_F(WorldMap, RevealedOverlaysAreShown) {
  SetMapPointState(29, 0x01);
  SetMapPointState(31, 0x04);
  Open();
  for (int k = 0; k < kWorldMapOverlays; ++k)
    EXPECT_EQ(Shown(Map()->mapPanel->Overlay(k)), k == 0 || k == 18) << k;
  const CMSprite2D* o = Map()->mapPanel->Overlay(12);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->width, 128);
  EXPECT_EQ(o->uvRect->right, 511);
  EXPECT_EQ(o->depth, 90.0f - 10.0f + 11.0f);
}

TEST_F(WorldMap, DrawLayerDrawsSpriteLayerThreeClippedToTheView) {
  static std::vector<float> keys;
  static VtgPacket* last = nullptr;
  keys.clear();
  ResetMenuStandIn();
  GetMenuStandIn().particles = true;
  CMMenuLinks links;
  links.newPacket = [](VtgContext* context, float key) {
    keys.push_back(key);
    return last = VtgPacket__Create(context, key);
  };
  BindMenuLinks(links);
  VtgContext* ctx = menutest::TheWorld().ctx;
  VtgContext__BeginFrame(ctx);
  CMWorldMapPage::DrawLayer(ctx);
  EXPECT_TRUE(keys.empty()) << "nothing without the package";

  Open();
  CMWorldMapPage::DrawLayer(ctx);
  VtgContext__EndFrame(ctx);
  ASSERT_EQ(keys, std::vector<float>{2.5f});
  EXPECT_NE(GetMenuStandIn().log.Text().find("ParticleLayer(3,camera)"), std::string::npos)
      << GetMenuStandIn().log.Text();
  const VtgCamera* camera = VtgPacket__GetCamera(last);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->rect[0], 24);
  EXPECT_EQ(camera->rect[1], 64);
  EXPECT_EQ(camera->rect[2], 304);
  EXPECT_EQ(camera->rect[3], 180);
}

TEST_F(WorldMap, InfoPagesFollowTheStateByte) {
  SetMapPointState(0, 0x82);
  Open();
  Map()->cursor = {405, 302};
  Frames(2);
  EXPECT_EQ(Label(Info()->Line(0)), "63.10");
  SetMapPointState(1, 0x81);
  Map()->cursor = {422, 255};
  Frames(2);
  EXPECT_EQ(Label(Info()->Line(0)), "64.0");
  // A damaged save's page 0 reads as page 1.
  SetMapPointState(0, 0x80);
  Map()->cursor = {405, 302};
  Frames(2);
  EXPECT_EQ(Label(Info()->Line(3)), "63.3");
}

TEST(WorldMapInfo, EveryStateByteGivesAnIndexInsideTheGroup) {
  for (int32_t state = 0; state < 256; ++state)
    for (int32_t lines : {3, 10}) {
      const int32_t page = state & 0x7F;
      const int32_t first = WorldMapInfoMessageIndex(state, lines, 0);
      EXPECT_GE(first, 0) << state;
      EXPECT_EQ(first, lines * (page == 0 ? 0 : page - 1)) << state;
      EXPECT_EQ(WorldMapInfoMessageIndex(state, lines, lines - 1), first + lines - 1);
    }
}

TEST_F(WorldMap, WithoutTheMapTheBoxStaysHidden) {
  CMMenuMng::CreateRoots();
  CMMenuPage::Factory(17);
  ASSERT_NE(Info(), nullptr);
  for (int i = 0; i < 12; ++i) {
    CMMenuPage::UpdateById(17);
    CMMenuPage::ShowById(17, 1, -1);
  }
  EXPECT_EQ(Info()->shownPoint, 255);
  EXPECT_FALSE(Visible(Info()->Root()));
}

}  // namespace
