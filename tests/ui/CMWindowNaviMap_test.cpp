// The navigation map: nothing without its picture or before a calibration,
// the player's picture point in the middle of the square, the marker's
// heading, and a world rectangle without extent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/ui/UiFixture.h"
#include "tools/writers/PictureWriter.h"
#include "ui/CMTextureHolder.h"
#include "ui/CMWindowNaviMap.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// A picture of one flat colour. Red is the low byte, as in the pixels read back: 0xFF0000FF is
// opaque red.
std::vector<uint8_t> Gim(uint16_t w, uint16_t h, uint32_t rgba) {
  return writers::WriteFlatGim(w, h, rgba);
}

// The middle of the map window's texture corners.
void UvCentre(const CMWindowNaviMapRep* rep, float* u, float* v) {
  // Corners 0 and 3 lie diagonally opposite, so their mean is the centre, which is the picture
  // point of the player.
  const VtgVector* uv = rep->GetMapUv();
  *u = (uv[0].x + uv[3].x) / 2.0f;
  *v = (uv[0].y + uv[3].y) / 2.0f;
}

// Puts a texture pack with a red map and a white marker on the test disc. LoadPictures has to run
// before the window is constructed, since the tests expect HasMap straight after construction. The
// tests delete the window themselves, before TearDown releases the textures.
class NaviMap : public uitest::WithManager {
 protected:
  void LoadPictures() {
    uitest::TheWorld().Write("dvdtest/navitest.tex", writers::WriteTexturePack({{"navimap", Gim(128, 64, 0xFF0000FF)},
                                                                                {"nmap_p", Gim(16, 16, 0xFFFFFFFF)}}));
    ASSERT_TRUE(pictures_.Load("dvdtest/navitest.tex"));
    CMTextureHolder::PublishTextures();
  }
  void TearDown() override {
    pictures_.Release();
    uitest::WithManager::TearDown();
  }
  CMTextureHolder pictures_;
};

TEST_F(NaviMap, WithoutItsPictureNothingIsDrawn) {
  auto* map = new CMWindowNaviMap;
  EXPECT_FALSE(map->Rep()->HasMap());
  // The setters still have to accept their values without a picture; an x1 of 0 means that no
  // pixel was covered.
  map->SetMapRect(0, 0, 100, 100);
  map->SetWorldRect(0.0f, 0.0f, 100.0f, 100.0f);
  map->SetPlayer({50.0f, 0.0f, 50.0f, 1.0f}, 0.0f);
  uitest::RenderFrame([&](VtgPacket* p) { map->Draw(p); });
  EXPECT_EQ(uitest::Covered().x1, 0) << "nothing drawn";
  delete map;
}

TEST_F(NaviMap, DrawsOnlyAfterACalibration) {
  LoadPictures();
  auto* map = new CMWindowNaviMap;
  ASSERT_TRUE(map->Rep()->HasMap());
  EXPECT_EQ(map->Rep()->GetMapOffset()[0], 128) << "the picture's size";
  EXPECT_EQ(map->Rep()->GetMapOffset()[1], 64);
  map->SetPlayer({0.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
  uitest::RenderFrame([&](VtgPacket* p) { map->Draw(p); });
  EXPECT_EQ(uitest::Covered().x1, 0) << "no calibration yet";
  map->SetMapRect(0, 0, 128, 64);
  // The offset starts as the picture's size, 128 and 64, so it has to be set to 0 before picture
  // points can be compared with plain numbers.
  map->SetMapOffset(0, 0);
  // World and picture rectangles have the same size, so a world unit is one texel and the player
  // at (64, 32) stands in the middle of the picture.
  map->SetWorldRect(0.0f, 0.0f, 128.0f, 64.0f);
  map->SetPlayer({64.0f, 0.0f, 32.0f, 1.0f}, 0.0f);
  uitest::RenderFrame([&](VtgPacket* p) { map->Draw(p); });
  const uitest::Box b = uitest::Covered();
  EXPECT_EQ(b.x0, 377);
  EXPECT_EQ(b.y0, 136);
  EXPECT_EQ(b.x1, 477);
  EXPECT_EQ(b.y1, 236);
  // The map at half alpha over black, the marker white in the middle.
  EXPECT_NEAR(uitest::Pixel(390, 150) & 0xFF, 128, 2);
  EXPECT_EQ(uitest::Pixel(390, 150) >> 8 & 0xFFFF, 0u);
  EXPECT_EQ(uitest::Pixel(426, 185) & 0xFFFFFF, 0xFFFFFFu);
  delete map;
}

TEST_F(NaviMap, ThePlayerAtCornerASeesTheRectanglesCornerPlusTheOffset) {
  LoadPictures();
  auto* map = new CMWindowNaviMap;
  map->SetMapRect(16, 40, 327, 70);
  map->SetMapOffset(5, -3);
  // The arguments are x and z of corner A, then x and z of corner B. Here z falls from 20 to -60,
  // so the mapping has to keep the sign of the extent. The player's y of -7 plays no part.
  map->SetWorldRect(-100.0f, 20.0f, 300.0f, -60.0f);
  map->SetPlayer({-100.0f, -7.0f, 20.0f, 1.0f}, 0.0f);
  float u, v;
  UvCentre(map->Rep(), &u, &v);
  EXPECT_FLOAT_EQ(u, 16.0f + 5.0f);
  EXPECT_FLOAT_EQ(v, 40.0f - 3.0f);
  const VtgVector* uv = map->Rep()->GetMapUv();
  // The visible square spans 77 texels both ways, although the rectangle scales x by 311 / 400 and
  // z by 30 / 80.
  EXPECT_FLOAT_EQ(uv[3].x - uv[0].x, 77.0f);
  EXPECT_FLOAT_EQ(uv[3].y - uv[0].y, 77.0f);
  // At corner B the other corner of the picture rectangle.
  map->SetPlayer({300.0f, 0.0f, -60.0f, 1.0f}, 0.0f);
  UvCentre(map->Rep(), &u, &v);
  EXPECT_FLOAT_EQ(u, 327.0f + 5.0f);
  EXPECT_FLOAT_EQ(v, 70.0f - 3.0f);
  // A quarter turn of the map: the world's x runs along the picture's v.
  map->SetWorldRect(0.0f, 0.0f, 100.0f, -100.0f);
  map->SetMapRect(0, 0, 100, 100);
  map->SetMapOffset(0, 0);
  map->SetMapTurn(kPi / 2.0f);
  // Unturned, z = -50 is half of the extent of -100 and would give (0, 50); the quarter turn moves
  // it to (50, 0).
  map->SetPlayer({0.0f, 0.0f, -50.0f, 1.0f}, 0.0f);
  UvCentre(map->Rep(), &u, &v);
  EXPECT_NEAR(u, 50.0f, 1e-3);
  EXPECT_NEAR(v, 0.0f, 1e-3);
  delete map;
}

TEST_F(NaviMap, TheMarkerTurnsToTheHeadingWithinMinusPiToPi) {
  LoadPictures();
  auto* map = new CMWindowNaviMap;
  map->SetPlayer({0.0f, 0.0f, 0.0f, 1.0f}, 3.5f);
  EXPECT_FLOAT_EQ(map->Rep()->GetMarkerAngle(), 3.5f - 2.0f * kPi);
  map->SetMarkerTurn(-1.0f);
  map->SetPlayer({0.0f, 0.0f, 0.0f, 1.0f}, 3.5f);
  // The marker turn is added before the wrap: 3.5 - 1 = 2.5 is already in range and stays as it
  // is. The new turn shows after the next SetPlayer.
  EXPECT_FLOAT_EQ(map->Rep()->GetMarkerAngle(), 2.5f);
  map->SetMarkerTurn(0.0f);
  map->SetPlayer({0.0f, 0.0f, 0.0f, 1.0f}, -3.5f);
  EXPECT_FLOAT_EQ(map->Rep()->GetMarkerAngle(), -3.5f + 2.0f * kPi);
  // Unturned: the 15 x 15 square from (419, 178); a quarter turn keeps its centre.
  map->SetPlayer({0.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
  // This pointer is read again after the next SetPlayer, so the corners have to be rewritten in
  // place. The centre is (426.5, 185.5), and the corner 7.5 left of it and 7.5 above goes to 7.5
  // right and 7.5 above, (434, 178).
  const VtgVector* c = map->Rep()->GetMarkerCorners();
  EXPECT_FLOAT_EQ(c[0].x, 419.0f);
  EXPECT_FLOAT_EQ(c[0].y, 178.0f);
  EXPECT_FLOAT_EQ(c[3].x, 434.0f);
  EXPECT_FLOAT_EQ(c[3].y, 193.0f);
  map->SetPlayer({0.0f, 0.0f, 0.0f, 1.0f}, kPi / 2.0f);
  EXPECT_NEAR(c[0].x, 434.0f, 1e-4) << "the top left corner turned to the top right";
  EXPECT_NEAR(c[0].y, 178.0f, 1e-4);
  delete map;
}

TEST_F(NaviMap, AWorldRectangleWithoutExtentIsIgnored) {
  LoadPictures();
  auto* map = new CMWindowNaviMap;
  map->SetWorldRect(5.0f, 1.0f, 5.0f, 9.0f);
  EXPECT_FALSE(map->Rep()->IsReady()) << "no calibration taken";
  map->SetMapRect(0, 0, 100, 100);
  map->SetMapOffset(0, 0);
  map->SetWorldRect(0.0f, 0.0f, 100.0f, 100.0f);
  map->SetPlayer({25.0f, 0.0f, 75.0f, 1.0f}, 0.0f);
  float u, v;
  UvCentre(map->Rep(), &u, &v);
  EXPECT_FLOAT_EQ(u, 25.0f);
  EXPECT_FLOAT_EQ(v, 75.0f);
  // One axis without extent rejects the whole rectangle. Had x from 3 to 7 been taken, the player
  // at 50 would give (50 - 3) / 4 * 100 = 1175 instead of 50.
  map->SetWorldRect(3.0f, 0.0f, 7.0f, 0.0f);  // z has no extent
  map->SetPlayer({50.0f, 0.0f, 10.0f, 1.0f}, 0.0f);
  UvCentre(map->Rep(), &u, &v);
  EXPECT_FLOAT_EQ(u, 50.0f) << "the old rectangle still maps";
  EXPECT_FLOAT_EQ(v, 10.0f);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(map->Rep()->GetMapUv()[i].x));
  delete map;
}

}  // namespace
