// The statue: where it stands, its palette modes (cycle, rest, fades, wipe)
// on the picture's own palette, always given back as loaded, and the
// overlay that fades in, pulses and fades out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "effects/CTEffectModel.h"
#include "effects/scenery/CTEffectToshintetu.h"
#include "graphics/CMGimMemMngPsp.h"
#include "graphics/CMPackage.h"
#include "graphics/CMPictureList.h"
#include "graphics/CMTexRegistry.h"
#include "platform/ge/GeImage.h"
#include "tests/common/GuestPackage.h"
#include "tests/common/PalettedPicture.h"
#include "tests/common/ProcessTempDir.h"
#include "tests/effects/EffectFixture.h"
#include "tests/effects/ObjModel.h"
#include "tests/vtg/VtgDrawFixture.h"
#include "tests/vtg/VtgFileFixture.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/PictureWriter.h"
#include "tools/import/Import.h"
#include "tools/writers/VtgWriter.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgPicture.h"

namespace etest2 {
namespace {

// Entry i: (i, 255 - i, i / 2, 255).
std::vector<uint8_t> Loaded() {
  // Every entry starts with its own index as the first byte, so no two entries are equal and a
  // test can tell from one entry's colour where in the loaded palette it came from. Entry 100, for
  // example, is (100, 155, 50, 255).
  std::vector<uint8_t> p(1024);
  for (int i = 0; i < 256; ++i) p[4 * i] = uint8_t(i), p[4 * i + 1] = uint8_t(255 - i), p[4 * i + 2] = uint8_t(i / 2), p[4 * i + 3] = 255;
  return p;
}

// The texels count 0 to 255, so each palette index occurs once and a texel's place gives its
// index.
std::vector<uint8_t> PaletteGim() {
  std::vector<uint8_t> ramp(256);
  for (int i = 0; i < 256; ++i) ramp[size_t(i)] = uint8_t(i);
  return testutil::PalettedPicture(ramp, Loaded());
}

// Node 0 is the root (parent -1) and the others hang directly off it. The node count matters to
// the tests, which index nodeVisible and nodeColour by it.
std::vector<uint8_t> Model(const std::string& name, int nodes) {
  writers::ModelDesc d;
  d.materials.push_back({"m", {writers::LayerDesc{"stone", 2, false}}});
  for (int i = 0; i < nodes; ++i)
    d.nodes.push_back({name + std::to_string(i), int16_t(i ? 0 : -1), writers::Identity(), {}, true});
  return writers::WriteModel(d);
}

// The tests share one palette: the picture's own, which a statue changes in place. A statue that
// is still alive therefore affects what Live() shows, which is why many tests put statues in inner
// scopes.
class Statue : public Effects {
 protected:
  void SetUp() override {
    Effects::SetUp();
    Pict__SetAllocators(CMTextureMng::RecordAllocHook, CMTextureMng::RecordFreeHook);
    CMGimMemMngPsp::SetVramMode(0);
    CMGimMemMngPsp::SetUseVram(false);
    CMGimMemMngPsp::Reset();
    bytes = writers::WritePackage({{writers::kPackGim, "ss2_palet_01a.gim", PaletteGim(), {}},
                                   {writers::kPackModel, "ss2_toshi.vtr", Model("toshi", 4), {}},
                                   {writers::kPackModel, "ck5_shadow.vtr", Model("shadow", 2), {}},
                                   {writers::kPackModel, "tou_ef01.vtr", Model("glow", 3), {}},
                                   {0, "ss2_toshi.vtc", std::vector<uint8_t>(64, 0), {}}});
    pack.Hold(bytes);
    pictures.LoadPackage(pack.package.get());
    CMPictureList::PublishTextures();
    // The particles' picture package holds the palette picture.
    CMParticleMng::Destroy();
    CMParticleMng::Create(nullptr, 0, &pictures, &viewDirection, &eye, 512);
    particles = CMParticleMngImp::Instance();
    // The package has to be set before a test builds a statue, since its models and collision data
    // are found there by name.
    Start()->SetPackage(pack.package.get());
  }
  // Takes things down in the reverse order of SetUp: the effects and particles go before the
  // pictures they use, and the allocator hooks are cleared only after the pictures have been
  // released through them.
  void TearDown() override {
    DestroyEffectMngImp();
    CMParticleMng::Destroy();
    pictures.Release();
    Pict__SetAllocators(nullptr, nullptr);
    Effects::TearDown();
  }
  // Looks the picture up by name on each call and returns null when it is not loaded. The pointer
  // leads to the palette in use, not to a copy, so it shows changes made by later updates.
  const uint8_t* Live() {
    const int32_t slot = CMPictureList::FindSlotOrNone(&pictures, "ss2_palet_01a");
    return slot < 0 ? nullptr : CMPictureList::GetClut(CMPictureList::GetTexture(uint32_t(slot)));
  }
  // Reads entry i as one 32-bit value, so a single comparison covers all four channels. The memcpy
  // avoids assuming anything about the alignment of the byte pointer.
  uint32_t At(const uint8_t* p, int i) {
    uint32_t v;
    std::memcpy(&v, p + 4 * i, 4);
    return v;
  }
  CMPictureList pictures;
  std::vector<uint8_t> bytes;
  testutil::GuestPackage pack;
};

TEST_F(Statue, ItStandsByItsPlacementWithItsShadowAndCollision) {
  WithWorld();
  {
    // Placement 1 has no shadow and placement 0, further down, has one. The inner scope ends this
    // statue's life so that its collision record can be checked afterwards.
    CTEffectToshintetu statue(1);
    EXPECT_EQ(statue.GetKind(), 71);
    ASSERT_NE(statue.GetStatue(), nullptr);
    EXPECT_FLOAT_EQ(statue.GetStatue()->position.z, 400.91f);
    EXPECT_FLOAT_EQ(statue.GetStatue()->scale.x, 0.7f);
    EXPECT_EQ(statue.GetShadow(), nullptr);
    ASSERT_EQ(field.collisions.size(), 1u);
    const auto& record = field.collisions.back();
    EXPECT_EQ(record.data, CMPackage::FindData(pack.package.get(), "ss2_toshi.vtc"));
    EXPECT_FLOAT_EQ(record.owner->col[3].x, 0.0f) << "the record follows the identity";
    statue.SetVisible(0);
    // Hiding adds bit 0x10 and leaves bit 0 set, so the record stays in use but switched off. Only
    // the statue's destruction clears bit 0.
    EXPECT_EQ(record.flags, 0x11u);
    EXPECT_EQ(statue.GetStatue()->visible, 0);
    statue.SetVisible(1);
    EXPECT_EQ(record.flags, 0x1u);
  }
  EXPECT_EQ(field.collisions.back().flags & 1u, 0u) << "the field drops the record with the statue";
  CTEffectToshintetu statue(0);
  EXPECT_FLOAT_EQ(statue.GetPosition().x, 2.5f);
  EXPECT_FLOAT_EQ(statue.GetPosition().z, -100.0f);
  ASSERT_NE(statue.GetShadow(), nullptr);
  // The shadow does not sit at the statue's own position: it is 1.9 further along x (2.5 to 4.4)
  // and 8.3 further along z (-100 to -91.7).
  EXPECT_NEAR(statue.GetShadow()->position.x, 4.4f, 1e-5f);
  EXPECT_NEAR(statue.GetShadow()->position.y, 0.65f, 1e-5f);
  EXPECT_NEAR(statue.GetShadow()->position.z, -91.7f, 1e-4f);
  EXPECT_FLOAT_EQ(statue.GetShadow()->nodeColour[1].a, 0.8f);
  // Mask 1 leaves only node 2 showing out of the four; IsolatePart2(false) then brings node 0
  // back.
  statue.SetNodeMask(1);
  EXPECT_EQ(std::vector<uint8_t>(statue.GetStatue()->nodeVisible, statue.GetStatue()->nodeVisible + 4),
            (std::vector<uint8_t>{0, 0, 1, 0}));
  statue.IsolatePart2(false);
  EXPECT_EQ(statue.GetStatue()->nodeVisible[0], 1);
}

TEST_F(Statue, WithoutAFieldItHasNoRecordToSwitch) {
  // WithWorld() is not called here, so there is no field to hold a record. SetVisible must still
  // switch the model.
  CTEffectToshintetu statue(1);
  EXPECT_EQ(statue.GetCollision(), nullptr);
  statue.SetVisible(0);
  EXPECT_EQ(statue.GetStatue()->visible, 0);
}

TEST_F(Statue, CyclingMovesThePaletteBySpeedAndDirection) {
  // This statue stays in mode 0 and lives through all the cases; it serves to put the palette back
  // between them.
  CTEffectToshintetu statue(1);
  ASSERT_EQ(statue.GetLivePalette(), Live());
  const std::vector<uint8_t> loaded = Loaded();
  const struct {
    // A positive speed moves 2 * speed entries on every update, so 3 gives 6. A negative one moves
    // 2 entries on every |speed|-th update, starting with the first. Zero stands still.
    int32_t speed;
    uint8_t direction;
    std::vector<int> shifts;  // after each update
  } cases[] = {
      {-3, 0, {2, 2, 2, 4, 4, 4, 6}},  // 2 entries every third frame
      {1, 0, {2, 4, 6}},
      {3, 1, {-6, -12}},
      {0, 0, {0, 0}},
  };
  for (const auto& c : cases) {
    statue.RestorePalette();
    CTEffectToshintetu fresh(1);  // the frame counter from 0
    fresh.SetModeByte(1);
    fresh.SetWord(c.speed);
    fresh.SetFlagByte(c.direction);
    for (size_t f = 0; f < c.shifts.size(); ++f) {
      fresh.Update();
      const uint8_t* live = Live();
      EXPECT_EQ(At(live, 0), At(loaded.data(), 0)) << "entry 0 never moves";
      for (int i : {1, 100, 254, 255}) {
        // Only entries 1 to 255 turn, a ring of 255, hence the shift to base 0 and back. With a
        // shift of 2, entry 255 lands on 1 + 256 % 255 = 2. The added 255 handles negative shifts,
        // as % keeps the sign in C++: entry 1 moved by -6 gives 1 + 249 = 250.
        const int to = 1 + ((i - 1 + c.shifts[f]) % 255 + 255) % 255;
        EXPECT_EQ(At(live, to), At(loaded.data(), i)) << "speed " << c.speed << " update " << f << " entry " << i;
      }
    }
  }
}

TEST_F(Statue, ModesThatEndAndModesThatKeepRunning) {
  const struct {
    uint8_t mode;
    int32_t speed;
    int endsAfter;  // updates until mode 0; 0: never within 400
  } cases[] = {{3, 1, 255}, {4, 100, 3}, {9, 127, 2}, {5, 100, 0}, {6, 100, 0}, {2, 1, 0}};
  for (const auto& c : cases) {
    CTEffectToshintetu statue(1);
    statue.SetModeByte(c.mode);
    statue.SetWord(c.speed);
    int ended = 0;
    // Counting starts at 1 so that 0 can mean the mode never ended.
    for (int f = 1; f <= 400 && !ended; ++f) {
      statue.Update();
      if (statue.GetPaletteMode() == 0) ended = f;
    }
    EXPECT_EQ(ended, c.endsAfter) << "mode " << int(c.mode);
    if (c.mode == 3) {
      EXPECT_EQ(std::memcmp(Live(), Loaded().data(), 1024), 0) << "back to the loaded look";
    }
    if (c.mode == 4) {
      // Mode 4 ends on opaque white; entry 77 was loaded as (77, 178, 38, 255).
      EXPECT_EQ(At(Live(), 77), 0xFFFFFFFFu);
    }
    if (c.mode == 5) {
      const uint8_t* e = Live() + 4 * 200;
      EXPECT_EQ((std::vector<uint8_t>(e, e + 4)), (std::vector<uint8_t>{69, 52, 0, 255})) << "brown";
    }
    if (c.mode == 6) {
      // Mode 6 is still set after 400 updates, but the colours have settled on the loaded ones.
      EXPECT_EQ(std::memcmp(Live(), Loaded().data(), 1024), 0) << "the saved colours";
    }
  }
}

TEST_F(Statue, DeletingItInAnyModeLeavesThePaletteAsLoaded) {
  for (uint8_t mode : {1, 3, 4, 5, 6, 7, 8, 9}) {
    {
      CTEffectToshintetu statue(0);
      statue.SetWord(5);
      // Some modes lead back to the loaded colours and would change nothing if started from them.
      // Three updates of mode 4 at this low speed move the palette off without finishing, so the
      // check inside the scope can hold for every mode listed.
      statue.SetModeByte(4);  // away from the loaded colours first
      for (int f = 0; f < 3; ++f) statue.Update();
      statue.SetModeByte(mode);
      for (int f = 0; f < 2; ++f) statue.Update();
      EXPECT_NE(std::memcmp(Live(), Loaded().data(), 1024), 0) << "mode " << int(mode) << " changed it";
    }
    EXPECT_EQ(std::memcmp(Live(), Loaded().data(), 1024), 0) << "mode " << int(mode);
  }
}

TEST_F(Statue, TheWipeSweepsInFromTheTopAndStaysInsideThePalette) {
  const std::vector<uint8_t> loaded = Loaded();
  {
    CTEffectToshintetu statue(1);
    statue.SetModeByte(7);
    statue.SetWord(1);  // 2 entries a frame
    statue.Update();
    // The wipe works on the upper half, entries 128 to 255. After one update the last two loaded
    // colours stand at its start, and entry 130 is not reached yet.
    EXPECT_EQ(At(Live(), 128), At(loaded.data(), 254));
    EXPECT_EQ(At(Live(), 129), At(loaded.data(), 255));
    EXPECT_EQ(At(Live(), 130), At(loaded.data(), 130));
    // With the update above this makes 64, and 64 * 2 = 128 entries fill the whole upper half,
    // which then matches the loaded one (512 bytes) and moves the wipe to phase 1.
    for (int f = 1; f < 64; ++f) statue.Update();
    EXPECT_EQ(statue.GetWipePhase(), 1);
    EXPECT_EQ(std::memcmp(Live() + 4 * 128, loaded.data() + 4 * 128, 512), 0);
  }
  // A step of 200 is cut to 127: every phase stays within the 256 entries.
  CTEffectToshintetu statue(1);
  statue.SetModeByte(7);
  statue.SetWord(100);
  uint8_t phases = 0;
  for (int f = 0; f < 40; ++f) {
    statue.Update();
    // Collects one bit per phase seen. The final 0xF needs phases 0 to 3 all to occur, and a phase
    // 4 would set a further bit and fail.
    phases |= uint8_t(1u << statue.GetWipePhase());
    EXPECT_EQ(At(Live(), 0), At(loaded.data(), 0));
  }
  EXPECT_EQ(phases, 0xF) << "all four phases ran";
}

TEST_F(Statue, WithoutThePalettePictureTheModesDoNothing) {
  // The picture has to be missing from the particle manager's package as well, so the manager is
  // made again with none.
  pictures.Release();
  CMParticleMng::Destroy();
  CMParticleMng::Create(nullptr, 0, nullptr, &viewDirection, &eye, 512);
  Logged().clear();
  CTEffectToshintetu statue(1);
  EXPECT_EQ(statue.GetLivePalette(), nullptr);
  EXPECT_NE(statue.GetStatue(), nullptr) << "the model stands all the same";
  // There is nothing to compare here: the updates and the restore only have to get through with a
  // null palette.
  statue.SetModeByte(1);
  for (int f = 0; f < 5; ++f) statue.Update();
  statue.RestorePalette();
}

TEST_F(Statue, TheOverlayFadesInPulsesAndFadesOut) {
  CTEffectToshintetu statue(1);
  // The overlay is driven through the base class, while its state is read from the statue itself.
  DUV_Irizeraduz& scripted = statue;
  EXPECT_FALSE(scripted.HasOverlayModel());
  scripted.CreateOverlayModel();
  scripted.SetSecondMode(10);
  CTEffectModel* overlay = statue.GetOverlay();
  ASSERT_NE(overlay, nullptr);
  EXPECT_FLOAT_EQ(overlay->scale.x, 0.75f);
  EXPECT_EQ(overlay->colourOverride, 1);
  int f = 0;
  while (statue.GetOverlayState() == 10 && f < 200) statue.Update(), ++f;
  EXPECT_NEAR(f, 84, 1) << "tan reaches 1 after about 84 frames";
  EXPECT_EQ(statue.GetOverlayState(), 12);
  // The overlay's own alpha may overshoot 1 on the last step, but the node alphas must be exactly
  // 1.
  EXPECT_GE(overlay->alpha, 1.0f);
  EXPECT_FLOAT_EQ(overlay->nodeColour[2].a, 1.0f) << "the node alphas clamped";
  f = 0;
  while (statue.GetOverlayState() == 12 && f < 400) statue.Update(), ++f;
  EXPECT_EQ(statue.GetOverlayState(), 11) << "dims, then brightens";
  EXPECT_LE(overlay->nodeColour[0].r, 0.11f);
  scripted.CreateOverlayModel();
  EXPECT_EQ(statue.GetOverlay(), overlay) << "one overlay";
  // State 13 fades the overlay out. The statue then lets go of it with an end request instead of
  // deleting it, and the loop stops on that same update, so the old pointer is still read below.
  scripted.SetSecondMode(13);
  for (f = 0; f < 200 && statue.GetOverlay(); ++f) statue.Update();
  EXPECT_EQ(statue.GetOverlay(), nullptr);
  EXPECT_EQ(statue.GetOverlayState(), 0);
  EXPECT_TRUE(overlay->endRequest);
}

// A square facing the eye whose every corner samples texel (4, 6) of the
// palette picture, index 100, drawn through the registry's own texture.
TEST_F(Statue, OnScreenTheProbedTexelTakesTheRotatedEntrysColourNextFrame) {
  const std::string dir = ProcessTempDir("vosk-statue");
  std::filesystem::create_directories(dir);
  ge::Image any;
  any.width = any.height = 16;
  any.rgba.assign(16 * 16 * 4, 255);
  std::string error;
  ASSERT_TRUE(ge::WritePng(dir + "/ss2_palet_01a.png", any, &error)) << error;
  std::ofstream(dir + "/s.mtl") << "newmtl Stone\nKd 1 1 1\nmap_Kd ss2_palet_01a.png\n";
  // The centre of texel (4, 6) in a 16 by 16 picture: 4.5 / 16 and 6.5 / 16. Its index is 6 * 16 +
  // 4 = 100.
  const std::string uv = "vt 0.28125 0.40625\n";
  // The second face repeats the square with the opposite winding, so it shows whichever side is
  // culled.
  std::ofstream(dir + "/s.obj") << "mtllib s.mtl\no Statue\nv -20 -20 100\nv 20 -20 100\nv 20 20 100\nv -20 20 100\n" + uv +
                                       "usemtl Stone\nf 1/1 2/1 3/1 4/1\nf 4/1 3/1 2/1 1/1\n";
  // Hides the fixture's member of the same name: this one holds the imported model, not the
  // package.
  std::vector<uint8_t> bytes;
  std::vector<importer::Picture> unused;
  ASSERT_TRUE(etest2::ImportObjModel(dir + "/s.obj", &bytes, &unused, &error)) << error;
  GuestCopy copy(bytes);
  auto* file = copy.As<VtgModelFile>();
  ASSERT_EQ(VtgModelFile__SetRelocation(file, copy.size, 1), 0);
  const int32_t slot = CMPictureList::FindSlotOrNone(&pictures, "ss2_palet_01a");
  ASSERT_GE(slot, 0);
  VtgTextureEntry* entry = CMPictureList::GetTexture(uint32_t(slot));
  auto* table = static_cast<VtgTextureEntry*>(guest::ReserveRam(sizeof(VtgTextureEntry), 16, "statue table"));
  *table = VtgTextureEntry{};
  // The entry is keyed by the address of the model's first texture name, which can be read only
  // after relocation. Its texture is the registry's, so palette changes made there reach the
  // drawing.
  table->owner = VtgModelFile__GetHeader(file)->textureNames.get()[0].addr;
  table->texture = entry->texture.get();
  VtgModelFile__BindTextures(file, table, 1);
  // Every fourth entry red, the ones between blue: a turn by 2 swaps them.
  for (uint32_t i = 1; i < 256; ++i) CMPictureList::SetClutEntry(entry, i, i % 4 == 0 ? 0xFF0000FFu : 0xFFFF0000u);

  getest::Guest mem;
  auto square = std::make_unique<CTEffectModel>(file);
  // The model bound itself to the registry; the statue's own table stands
  // in for it, as the frame's is.
  VtgModelFile__BindTextures(file, table, 1);
  // Draws a new frame on each call and returns the red, green and blue of pixel (240, 136), the
  // middle of the 480 by 272 screen.
  auto shot = [&] {
    drawtest::Frame frame{mem};
    VtgContext__SetTextureTable(frame.ctx, table, 1);
    square->DrawOpaque(frame.packet);
    const ge::Image image = frame.Render(0xFF000000);
    const uint8_t* p = &image.rgba[(136 * 480 + 240) * 4];
    return std::vector<uint8_t>(p, p + 3);
  };
  CTEffectToshintetu statue(1);
  statue.SetModeByte(1);
  const std::vector<uint8_t> first = shot();
  EXPECT_GT(first[0], first[2] + 4) << "entry 100 is red";
  // No speed is set, and the default turns by 2 entries. Index 100 now holds old entry 98, which
  // is blue as 98 % 4 is 2; the next update brings 96, red again. A drawing that kept its earlier
  // decoded colours would stay red here.
  statue.Update();
  const std::vector<uint8_t> next = shot();
  EXPECT_GT(next[2], next[0] + 4) << "the texel now shows entry 98's blue";
  statue.Update();
  const std::vector<uint8_t> third = shot();
  EXPECT_GT(third[0], third[2] + 4) << "and red again two entries on";
}

}  // namespace
}  // namespace etest2
