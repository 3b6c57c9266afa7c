// Enemies on screen, through our GE: an animal's ground shadow darkening the
// floor under it, and a large enemy's palette-textured model that takes a
// colour table's colours and is culled well off the view axis.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

#include "EnemyWorldDouble.h"
#include "tests/common/PalettedPicture.h"
#include "enemies/CTAnimal.h"
#include "enemies/CTLargeEnemy.h"
#include "graphics/CMGimMemMngPsp.h"
#include "graphics/CMPackage.h"
#include "graphics/CMPictureList.h"
#include "graphics/CMTexRegistry.h"
#include "particles/CTParticle.h"
#include "platform/ge/GeImage.h"
#include "tests/common/FreshTextures.h"
#include "tests/common/OneMeshModel.h"
#include "tests/ge/GeTestKit.h"
#include "tests/particles/ParticleFixture.h"
#include "tests/vtg/VtgDrawFixture.h"
#include "tools/writers/ModelBuilder.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/PictureWriter.h"
#include "tools/writers/VtgWriter.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgPicture.h"

namespace {

constexpr uint32_t kFloor = 0xFF909090;

// Drops the top byte, so comparisons look at colour and not at alpha.
uint32_t Rgb(int x, int y) { return getest::Pixel(x, y) & 0xFFFFFF; }
// The sum of the three colour bytes, from 0 to 765, whatever their order. The floor's grey gives 3
// * 144 = 432.
int Brightness(uint32_t rgb) { return int(rgb & 0xFF) + int(rgb >> 8 & 0xFF) + int(rgb >> 16 & 0xFF); }

class AnimalPicture : public ptest::Particles {
 protected:
  void SetUp() override {
    ptest::Particles::SetUp();
    // Set after the base's set-up, so this eye at the origin is the one that stays.
    eye = {0, 0, 0, 1};
  }
};

// The bird stands on the floor at y 10; its shadow follows it there.
TEST_F(AnimalPicture, TheFloorUnderTheAnimalIsDarkerThanBesideIt) {
  getest::Guest mem;
  drawtest::Frame frame{mem};
  // The texture is added before the manager is made, since the manager is given its name. "absent"
  // gets no texture and only holds the first place, which puts "shadow" second.
  AddTexture("shadow", 32, 32);
  CMParticleMngImp* mng = Make(256, Names({"absent", "shadow"}), 2);
  // The same height as the bird, so it stands exactly on the floor. Positive y points down, which
  // puts the floor below the eye at 0.
  world.floorY = 10.0f;
  enemies::CTAnimal bird(nullptr, nullptr, nullptr, nullptr, 0);
  bird.position = {0, 10, 60, 0};
  bird.Update();  // its first state puts the shadow down
  ASSERT_NE(bird.m_pShadow.Get(), nullptr);
  // The comma makes both calls the loop's body. The bird goes first, so the particles update with
  // its position of the same frame.
  for (int i = 0; i < 2; ++i) bird.Update(), mng->Update();
  mng->Draw3D(frame.packet, 1);  // the shadows' pass
  frame.Render(kFloor);
  float ux = 0, uy = 0, bx = 0, by = 0;
  ASSERT_TRUE(frame.WorldToPixel({0, 10, 60, 1}, &ux, &uy));
  // 30 to the side at the same height and depth, so the two points differ only in whether the
  // shadow covers them.
  ASSERT_TRUE(frame.WorldToPixel({30, 10, 60, 1}, &bx, &by));
  // The floor beside the bird has brightness 432, so the pixel under it must be below 372. The
  // margin of 60 keeps a faint rounding difference from passing as a shadow.
  EXPECT_LT(Brightness(Rgb(int(ux), int(uy))) + 60, Brightness(Rgb(int(bx), int(by))));
  EXPECT_EQ(Rgb(int(bx), int(by)), kFloor & 0xFFFFFF) << "the floor beside it is untouched";
}

// A 16 x 16 picture of palette index 1, green in its own palette.
std::vector<uint8_t> PalettePicture() {
  // 256 colours of 4 bytes each. Entry 1 starts at byte 4, and the others stay zero, so any index
  // but 1 would show up as not green.
  std::vector<uint8_t> colours(1024, 0);
  const uint8_t green[4] = {0, 255, 0, 255};
  std::memcpy(&colours[4], green, 4);
  return testutil::IndexOnePicture(colours);
}

// A square of half size 10 facing the camera, unlit, under the picture.
std::vector<uint8_t> SquareModel() {
  writers::ModelDesc d;
  writers::LayerDesc l;
  l.texture = "kind_tex";
  l.hasColour = true;
  l.depthTest = 8;
  d.materials = {{"skin", {l}}};
  d.textureNames = {"kind_tex"};
  writers::MeshSurface s;
  s.material = 0;
  s.uvs = true, s.colours = true;
  // Each row holds the signs of x and y, then u and v. The coordinates stay between 0.1 and 0.9,
  // away from the picture's edges.
  const float corners[4][4] = {{-1, -1, 0.1f, 0.1f}, {1, -1, 0.9f, 0.1f}, {1, 1, 0.9f, 0.9f}, {-1, 1, 0.1f, 0.9f}};
  for (const auto& c : corners) {
    writers::MeshVertex v;
    v.position = {c[0] * 10, c[1] * 10, 0};
    v.uv = {c[2], c[3]};
    // White corners leave the square's colour to the picture alone, which the pixel counts rely
    // on.
    v.colour = {1, 1, 1, 1};
    s.vertices.push_back(v);
  }
  // Two triangles sharing the diagonal from corner 0 to corner 2.
  s.triangles = {0, 1, 2, 0, 2, 3};
  return testutil::OneMeshModel(d, "square", s);
}

// The smallest enemy that can be drawn: it makes no decisions and does not react to hits, so
// between two shots only what the test changes can differ.
class PictureKind final : public enemies::CTLargeEnemy {
 public:
  PictureKind(VtgModelFile* model, CMPackage* chain) : CTLargeEnemy(model, chain, nullptr, nullptr, 0) {}
  void Think() override {}
  void OnHit() override {}
};

class KindPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    drawtest::Frame frame{mem_};
    FreshTextures(frame.ctx);
    // The bytes are kept in a member because the package receives a bare pointer to them; they
    // have to outlive it.
    pictureBytes_ = Copy(writers::WritePackage({{writers::kPackGim, "kind_tex.gim", PalettePicture(), {}}}));
    picturePackage_ = std::make_unique<CMPackage>(pictureBytes_.data(), uint32_t(pictureBytes_.size()), nullptr, 1);
    pictures_ = std::make_unique<CMPictureList>();
    pictures_->LoadPackage(picturePackage_.get());
    CMPictureList::PublishTextures();
    std::vector<uint8_t> red(800, 0);  // longer than the 768 bytes read
    // Sets the first byte of each group of three, so all 256 colours (256 * 3 = 768 bytes) become
    // pure red.
    for (size_t i = 0; i < 768; i += 3) red[i] = 255;
    bytes_ = Copy(writers::WritePackage({{writers::kPackModel, "kind.vtr", SquareModel(), {}},
                                         {writers::kPackGim, "red.act", red, {}}}));
    package_ = std::make_unique<CMPackage>(bytes_.data(), uint32_t(bytes_.size()), nullptr, 1);
    // The enemy's chain is this package, which holds both the model and red.act; the picture
    // itself lives in the other one.
    world_.chain = package_.get();
    world_.eye = &eye_;
    world_.dir = &dir_;
    BindEnemyWorld(&world_);
    model_ = static_cast<VtgModelFile*>(CMPackage::FindData(package_.get(), "kind.vtr"));
    ASSERT_NE(model_, nullptr);
    CMTextureMng* textures = CMTextureMng::Get();
    // Binding comes after the textures were published, since the model's texture names are matched
    // against the registry's entries.
    VtgModelFile__BindTextures(model_, textures->GetEntry(0), textures->GetCount());
  }
  // Undone from the user to the used: the world is unbound before the package it points to goes,
  // the picture list is dropped before the package it was loaded from, and the texture registry
  // goes last.
  void TearDown() override {
    BindEnemyWorld(nullptr);
    package_.reset();
    pictures_.reset();
    picturePackage_.reset();
    Pict__SetAllocators(nullptr, nullptr);
    CMTextureMng::Destroy();
  }
  static std::vector<uint8_t> Copy(const std::vector<uint8_t>& v) { return v; }
  ge::Image Shoot(enemies::CTLargeEnemy& e) {
    drawtest::Frame frame{mem_};
    // Published again for each shot, so that a palette changed since the last one reaches this
    // frame.
    CMPictureList::PublishTextures();
    e.DrawOpaque(frame.packet);
    // The background is opaque black, which counts neither as red nor as green.
    return frame.Render(0xFF000000);
  }
  // Pixels whose colour is mostly the channel (0 red, 1 green).
  static uint32_t Count(const ge::Image& img, int channel) {
    uint32_t n = 0;
    for (uint32_t y = 0; y < img.height; ++y)
      for (uint32_t x = 0; x < img.width; ++x) {
        const uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
        const int r = p[0], g = p[1], b = p[2];
        // Each test yields 0 or 1 and is added directly. The gap between 60 and 200 leaves out
        // blended pixels, such as those at the square's edge.
        n += channel == 0 ? (r > 200 && g < 60 && b < 60) : (g > 200 && r < 60 && b < 60);
      }
    return n;
  }
  getest::Guest mem_;
  std::vector<uint8_t> pictureBytes_, bytes_;
  std::unique_ptr<CMPackage> picturePackage_, package_;
  std::unique_ptr<CMPictureList> pictures_;
  enemies_test::WorldDouble world_;
  // The world double points at these two, so a test can turn the view just by writing to dir_.
  VtgVector eye_{0, 0, 0, 1}, dir_{0, 0, 1, 0};
  VtgModelFile* model_ = nullptr;
};

TEST_F(KindPicture, ThePaletteTakesTheColourTableAndTheConeCulls) {
  PictureKind e(model_, package_.get());
  // Straight ahead on the view axis, which runs along +z, so the first two shots cannot be culled.
  e.position = {0, 0, 40, 0};
  e.Update();
  const ge::Image before = Shoot(e);
  EXPECT_GT(Count(before, 1), 200u) << "the picture's own green";
  EXPECT_EQ(Count(before, 0), 0u);
  ASSERT_TRUE(e.ApplyActPalette("kind_tex", "red.act"));
  e.Update();
  const ge::Image after = Shoot(e);
  EXPECT_GT(Count(after, 0), 200u) << "red from the next frame on";
  EXPECT_EQ(Count(after, 1), 0u);
  // 50 degrees off the view axis the enemy is not drawn at all.
  const float a = 50.0f * 3.14159265f / 180.0f;
  // The enemy stays at z 40 while the axis swings away to about (0.77, 0, 0.64), which puts it 50
  // degrees off.
  dir_ = {std::sin(a), 0, std::cos(a), 0};
  // The culling flag is worked out in Update, so the new direction has no effect on a shot until
  // this has run.
  e.Update();
  EXPECT_EQ(e.m_bCulled, 1);
  const ge::Image culled = Shoot(e);
  EXPECT_EQ(Count(culled, 0) + Count(culled, 1), 0u);
}

}  // namespace
