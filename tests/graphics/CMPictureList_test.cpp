// The texture registry, the GIM memory manager and picture loading, ending
// with a registered texture drawn through a state block on our GE.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/CMHeapMng.h"
#include "graphics/CMGimMemMngPsp.h"
#include "graphics/CMPackage.h"
#include "graphics/CMPictureList.h"
#include "graphics/CMTexRegistry.h"
#include "platform/GuestMemory.h"
#include "platform/ge/GeInterpreter.h"
#include "platform/ge/GeRegs.h"
#include "tests/common/FreshTextures.h"
#include "tests/common/PalettedPicture.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/PictureWriter.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgPicture.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgSystem.h"

namespace {

// The static pointer reserves the context from guest RAM once per process. Every test then shares
// that block, which is why SetUp must initialise it again each time.
VtgContext* Context() {
  static auto* ctx = static_cast<VtgContext*>(guest::ReserveRam(512, 16, "picture test context"));
  return ctx;
}

class Registry : public testing::Test {
 protected:
  // The context has to be initialised before FreshTextures receives it. The registry pointer is
  // fetched anew for each test because TearDown destroys the registry, so a pointer kept from an
  // earlier test would dangle.
  void SetUp() override {
    VtgGe__ResetState();
    VtgContext__Init(Context(), VtgSystem__GetWorkArea(), kVtgWorkAreaSize, 2);
    FreshTextures(Context());
    reg = CMTextureMng::Get();
  }
  void TearDown() override {
    Pict__SetAllocators(nullptr, nullptr);
    CMTextureMng::Destroy();
  }
  // Puts a non-null texture address in a slot that AllocSlot has just handed out. The address is
  // only a marker that tests compare; no texture is read through it.
  void Give(uint32_t slot) { reg->GetEntry(slot)->texture = Ptr32<VtgTexture>(0x08000000); }
  CMTextureMng* reg = nullptr;
};

// The count includes the system slot, so an empty registry reports 1. With slots 0 to 3 held,
// freeing 3 brings the count to 3, and freeing 2 and then 1 brings it back to 1, never to 0.
TEST_F(Registry, SystemSlotIsZeroAndFreedSlotsComeBackLowestFirst) {
  EXPECT_EQ(reg->GetSystemSlot(), 0u);
  EXPECT_STREQ(TextureEntryName(reg->GetEntry(0)), "Sys00");
  EXPECT_EQ(reg->GetCount(), 1u);
  for (uint32_t want : {1u, 2u, 3u}) {
    ASSERT_EQ(reg->AllocSlot(), want);
    Give(want);
  }
  reg->FreeSlot(2);
  EXPECT_EQ(reg->AllocSlot(), 2u);
  Give(2);
  reg->FreeSlot(3);
  EXPECT_EQ(reg->GetCount(), 3u);
  reg->FreeSlot(2);
  reg->FreeSlot(1);
  EXPECT_EQ(reg->GetCount(), 1u);
  reg->FreeSlot(40);  // beyond the count: nothing
  EXPECT_EQ(reg->GetCount(), 1u);
}

TEST_F(Registry, ReplaceMovesTheSourceAndFreesIt) {
  // The entries keep only the 32-bit guest addresses of these characters, so both vectors must
  // live until the last name lookup below.
  std::vector<char>* names = new std::vector<char>[2]{{'f', 'i', 'v', 'e', 0}, {'n', 'i', 'n', 'e', 0}};
  for (uint32_t i = 1; i < 10; ++i) {
    ASSERT_EQ(reg->AllocSlot(), i);
    Give(i);
  }
  reg->GetEntry(5)->owner = guest::ToGuest(names[0].data());
  reg->GetEntry(9)->owner = guest::ToGuest(names[1].data());
  // Slot 5 still holds the address from Give, so a different one here proves that Replace moved
  // the texture as well as the name.
  reg->GetEntry(9)->texture = Ptr32<VtgTexture>(0x08000090);
  // Source and target are the same slot here. Moving and then freeing the source without a check
  // for this would empty the entry, so the name must survive.
  reg->Replace(5, 5);
  EXPECT_STREQ(TextureEntryName(reg->GetEntry(5)), "five");
  reg->Replace(5, 9);
  EXPECT_STREQ(TextureEntryName(reg->GetEntry(5)), "nine");
  EXPECT_EQ(reg->GetEntry(5)->texture.addr, 0x08000090u);
  EXPECT_EQ(reg->GetEntry(9)->texture.addr, 0u);
  EXPECT_EQ(reg->GetIndex("nine"), 5u);
  // Ten slots, 0 to 9, were held. The move emptied slot 9, which leaves nine.
  EXPECT_EQ(reg->GetCount(), 9u);
  delete[] names;
}

TEST_F(Registry, AllSlotsTakenGivesNone) {
  // Starts at 1 because the system entry already holds slot 0, so the loop takes exactly the slots
  // that remain.
  for (uint32_t i = 1; i < kTextureSlotCount; ++i) {
    ASSERT_EQ(reg->AllocSlot(), i);
    Give(i);
  }
  EXPECT_EQ(reg->AllocSlot(), kNoTextureSlot);
  // With the table full, the slot just freed is the only one the next AllocSlot can return.
  reg->FreeSlot(700);
  EXPECT_EQ(reg->AllocSlot(), 700u);
}

// One expected layout per mode; a scratch value of -1 means that the mode has no scratch lines.
struct VramCase {
  uint32_t mode, base, size;
  int32_t scratch;
};
TEST_F(Registry, VramLayoutByModeAndStrictFit) {
  // In each row base plus size is 0x200000, for example 0x174000 + 0x8C000, so a change to one
  // value needs the opposite change to the other. Mode 7 shows that a mode outside 0 to 3 gets the
  // layout of mode 0.
  const VramCase cases[] = {{0, 0x174000, 0x8C000, 256}, {1, 0x17C000, 0x84000, 256}, {2, 0x164000, 0x9C000, 128},
                            {3, 0x154000, 0xAC000, -1},  {7, 0x174000, 0x8C000, 256}};
  for (const VramCase& c : cases) {
    CMGimMemMngPsp::SetVramMode(c.mode);
    EXPECT_EQ(CMGimMemMngPsp::GetVramBase(), c.base) << c.mode;
    EXPECT_EQ(CMGimMemMngPsp::GetVramSize(), c.size) << c.mode;
    EXPECT_EQ(CMGimMemMngPsp::GetScratchLines(), c.scratch) << c.mode;
    EXPECT_EQ(CMGimMemMngPsp::HasScratch(), c.mode != 3) << c.mode;
  }
  CMGimMemMngPsp::SetVramMode(0);
  // Nothing is on offer at this point, before SetUseVram(true), although the mode already has a
  // size.
  EXPECT_EQ(CMGimMemMngPsp::GetVramRemain(), 0u);
  CMGimMemMngPsp::SetUseVram(true);
  CMPictureList list;
  // The scope below names this list, whose small work area then serves the requests that do not go
  // to VRAM.
  list.Alloc(1, 4096);
  CMGimMemMngPsp scope(&list);
  auto inVram = [](void* p) { return p && guest::ToGuest(p) >= guest::kVramBase && guest::ToGuest(p) < guest::kRamBase; };
  // The whole area does not fit (strict), and the 4 KB work area cannot take it either.
  EXPECT_EQ(CMGimMemMngPsp::VramAlloc(0x8C000), nullptr);
  // Sixteen bytes short of the whole area is accepted, and the block starts exactly at the base of
  // mode 0.
  void* fits = CMGimMemMngPsp::VramAlloc(0x8C000 - 16);
  EXPECT_EQ(guest::ToGuest(fits), guest::kVramBase + 0x174000);
  EXPECT_EQ(CMGimMemMngPsp::GetVramRemain(), 16u);
  CMGimMemMngPsp::VramFree(fits);
  // Freeing does not move the offset back, so VRAM is handed out in one direction until Reset
  // rewinds it.
  EXPECT_EQ(CMGimMemMngPsp::GetVramOffset(), 0x8C000u - 16);
  CMGimMemMngPsp::Reset();  // also forgets the list: a new scope names it again
  CMGimMemMngPsp again(&list);
  void* small = CMGimMemMngPsp::VramAlloc(16);
  EXPECT_TRUE(small && !inVram(small));  // 16 bytes never go to VRAM
  CMGimMemMngPsp::VramAlloc(20);
  // The 20 bytes are rounded up to a multiple of 16, which gives 32. The 16-byte request before it
  // went to the work area and added nothing to the offset.
  EXPECT_EQ(CMGimMemMngPsp::GetVramOffset(), 32u);
  // The switch is static and would otherwise stay on for the tests that follow.
  CMGimMemMngPsp::SetUseVram(false);
}

// The default colour is opaque red, since red sits in the lowest byte.
std::vector<uint8_t> Gim(uint16_t w, uint16_t h, uint32_t rgba = 0xFF0000FF) {
  return writers::WriteFlatGim(w, h, rgba);
}

// Owns both the byte copy and the package built on it, and deletes the package first. An implicit
// copy of this struct would delete both pointers twice, so keep it as a named local.
struct Package {
  explicit Package(const std::vector<writers::PackageEntry>& entries) {
    const auto bytes = writers::WritePackage(entries);
    data = new uint8_t[bytes.size()];
    std::memcpy(data, bytes.data(), bytes.size());
    pkg = new CMPackage(data, uint32_t(bytes.size()), nullptr, 1);
  }
  ~Package() {
    delete pkg;
    delete[] data;
  }
  uint8_t* data;
  CMPackage* pkg;
};

TEST_F(Registry, WorkAreaIsSizedByTheVramRules) {
  // Three images of about 200 KB with 300 KB of VRAM left: one goes to VRAM.
  const auto big = Gim(256, 200);
  Package p({{writers::kPackGim, "a.gim", big, {}}, {writers::kPackGim, "b", big, {}}, {writers::kPackGimAlt, "c", big, {}}});
  uint32_t req[2];
  ASSERT_EQ(Pict__PlanLoad(big.data(), uint32_t(big.size()), 0, req), 1u);
  // Each picture's share of the work area is its planned size rounded up to 16 bytes.
  const uint32_t block = (req[0] + 15) & ~15u;
  CMGimMemMngPsp::SetUseVram(true);
  {
    // This scope only uses up VRAM: 0x8C000 is 573440 bytes, and taking all but 307200 leaves room
    // for one picture of 256 x 200 x 4 = 204800 bytes, not for two.
    CMPictureList dummy;
    CMGimMemMngPsp scope(&dummy);
    CMGimMemMngPsp::VramAlloc(0x8C000 - 300 * 1024);
  }
  CMPictureList list;
  // Loading continues from the offset left above. Had it rewound VRAM first, two pictures would
  // have fitted and the work size would hold one block instead of two.
  list.LoadPackageVramAppend(p.pkg);
  EXPECT_EQ(list.GetWorkSize(), 16 + 2 * block);
  ASSERT_EQ(list.GetCount(), 3);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_NE(reg->GetEntry(list.GetSlot(i))->texture.addr, 0u) << i;
  EXPECT_EQ(CMPictureList::FindSlot(&list, "a"), list.GetSlot(0));
  EXPECT_EQ(CMPictureList::FindSlot(&list, "b"), list.GetSlot(1));
  // The extension is dropped when the picture is registered, so a search that includes it finds
  // nothing.
  EXPECT_EQ(CMPictureList::FindSlotOrNone(&list, "a.gim"), -1);
}

TEST_F(Registry, ChainedListsFindTheFirstAndReleaseFreesTheirSlots) {
  const auto gim = Gim(8, 8);
  Package p({{writers::kPackGim, "tex", gim, {}}});
  // The same picture sits inside a folder here and has an extension, yet it is registered under
  // the same name as the one in the first package.
  Package q({{writers::kPackFolder, "dir", {}, {{writers::kPackGim, "tex.gim", gim, {}}}}});
  {
    CMPictureList first, second;
    first.LoadPackage(p.pkg);
    second.LoadPackage(q.pkg);
    first.SetNext(&second);
    ASSERT_EQ(second.GetCount(), 1);
    EXPECT_EQ(CMPictureList::FindSlot(&first, "tex"), first.GetSlot(0));
    EXPECT_EQ(CMPictureList::FindSlot(&second, "tex"), second.GetSlot(0));
    // The system slot plus one for each list, so the equal names did not make the lists share a
    // slot.
    EXPECT_EQ(reg->GetCount(), 3u);
  }
  EXPECT_EQ(reg->GetCount(), 1u);
}

TEST_F(Registry, PictureFileKindsAndPackBounds) {
  const auto gim = Gim(16, 16);
  const auto pack = writers::WriteTexturePack({{"one", gim}, {"two", Gim(8, 8)}});
  // The file kinds are told by the path; ".TM2" is not ".tm2".
  EXPECT_FALSE(CMPictureFile::IsSinglePicture("x.TM2"));
  EXPECT_FALSE(CMPictureFile::IsSinglePicture("x.tex"));
  EXPECT_TRUE(CMPictureFile::IsSinglePicture("x.tm2"));
  EXPECT_TRUE(CMPictureFile::IsSinglePicture("dvdtest/Font16x16.gim"));
  {
    CMPictureFile file;
    auto* data = new uint8_t[pack.size()];
    std::memcpy(data, pack.data(), pack.size());
    EXPECT_TRUE(file.LoadPack(data, uint32_t(pack.size())));
    ASSERT_EQ(file.GetCount(), 2);
    EXPECT_STREQ(TextureEntryName(reg->GetEntry(file.GetSlot(1))), "two");
    EXPECT_NE(reg->GetEntry(file.GetSlot(1))->texture.addr, 0u);
    // Moves the file's first picture into the system slot, and its name goes with it.
    file.MoveToSlot(reg->GetSystemSlot());
    EXPECT_STREQ(TextureEntryName(reg->GetEntry(0)), "one");
    delete[] data;
  }
  auto bad = pack;
  // One megabyte is far past the end of a pack holding two such small pictures, so the bounds
  // check must refuse it.
  const uint32_t far = 0x100000;
  std::memcpy(&bad[4 + 12 + 4], &far, 4);  // the second picture's data offset
  auto* data = new uint8_t[bad.size()];
  std::memcpy(data, bad.data(), bad.size());
  CMPictureFile file;
  EXPECT_FALSE(file.LoadPack(data, uint32_t(bad.size())));
  // The failure is reported, but the picture read before the bad entry stays loaded.
  EXPECT_EQ(file.GetCount(), 1);
  delete[] data;
}

TEST_F(Registry, PaletteEntriesOfAGimPicture) {
  const auto file = testutil::IndexOnePicture(std::vector<uint8_t>(1024, 0));
  CMPictureList list;
  auto* data = new uint8_t[file.size()];
  std::memcpy(data, file.data(), file.size());
  ASSERT_EQ(list.LoadSingle(data, uint32_t(file.size())), 1u);
  const VtgTextureEntry* e = reg->GetEntry(list.GetSlot(0));
  // A picture loaded on its own brings no name, so one is made from its slot number.
  EXPECT_STREQ(TextureEntryName(e), ("CTTex" + std::to_string(list.GetSlot(0))).c_str());
  EXPECT_EQ(CMPictureList::GetClutEntryBits(e), 32u);
  CMPictureList::SetClutEntry(e, 1, 0x80FF00FFu);
  EXPECT_EQ(CMPictureList::GetClutEntry(e, 1), 0x80FF00FFu);
  CMPictureList::SetClutEntry(e, 300, 1);  // outside the palette: ignored
  EXPECT_EQ(CMPictureList::GetClutEntry(e, 300), 0u);
  delete[] data;
}

// A sprite of the texture in `slot` through a state block, texels (0, 0) to
// (u, v) over screen (x0, y0) to (x1, y1), rendered by our GE into a cleared
// 512-wide 32-bit screen at the start of VRAM.
void DrawSprite(uint32_t slot, int16_t u, int16_t v, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  VtgContext* ctx = Context();
  VtgContext__BeginFrame(ctx);
  VtgPacket* packet = VtgPacket__Create(ctx, 0.0f);
  const uint32_t slots[1] = {slot};
  const VtgStateDesc desc{2.0f, slots, 1, 0, 0, 0};
  VtgStateBlock* block = VtgPacket__GetStateBlock(packet, &desc);
  VtgPacket__SetState(packet, block);
  struct Vertex {
    int16_t u, v;
    uint32_t color;
    int16_t x, y, z, pad;
  };
  auto* verts = VtgContext__AllocFrameAs<Vertex>(ctx, 2);
  verts[0] = {0, 0, 0xFFFFFFFF, x0, y0, 0, 0};
  verts[1] = {u, v, 0xFFFFFFFF, x1, y1, 0, 0};
  uint32_t* w = guest::FromGuest<uint32_t>(VtgPacket__BeginPostSegment(packet), 64);
  w = VtgStateBlock__EmitTexture(w, block, 0);
  *w++ = 0x23000000;  // depth test off
  *w++ = 0x22000000;  // alpha test off
  w = VtgGe__EnableTexture(w, 1);
  w = VtgGe__DrawPrim(w, 6, 0x80011E, 2, 0, guest::ToGuest(verts));
  VtgPacket__EndPostSegment(packet, VtgGe__Addr(w));
  ASSERT_EQ(VtgContext__EndFrame(ctx), 0u);

  std::memset(guest::VramBase(), 0, 0x110000);
  ge::Engine engine;
  engine.Reset();
  for (uint32_t word : {uint32_t(ge::kPsm) << 24 | 3, uint32_t(ge::kFbp) << 24, uint32_t(ge::kFbw) << 24 | 512,
                        uint32_t(ge::kZbp) << 24 | 0x110000, uint32_t(ge::kZbw) << 24 | 512})
    engine.Apply(word);
  engine.Run(VtgContext__GetFrameList(ctx));
}

uint32_t ScreenPixel(uint32_t x, uint32_t y) {
  uint32_t c;
  std::memcpy(&c, guest::VramBase() + (y * 512 + x) * 4, 4);
  return c;
}

TEST_F(Registry, RegisteredTextureAppearsOnScreen) {
  CMGimMemMngPsp::SetUseVram(true);
  const auto gim = Gim(16, 16, 0xFF20C040);  // red 0x40, green 0xC0, blue 0x20
  Package p({{writers::kPackGim, "probe", gim, {}}});
  CMPictureList list;
  list.LoadPackageVramReset(p.pkg);
  CMPictureList::PublishTextures();
  const uint32_t slot = CMPictureList::FindSlot(&list, "probe");
  ASSERT_LT(slot, reg->GetCount());
  DrawSprite(slot, 16, 16, 100, 50, 132, 82);
  EXPECT_EQ(ScreenPixel(110, 60) & 0xFFFFFF, 0x20C040u);
  EXPECT_EQ(ScreenPixel(90, 60) & 0xFFFFFF, 0u);
  CMGimMemMngPsp::SetUseVram(false);
}

// The engine reads a picture at its power-of-two size: a 40 x 257 picture of
// 8-bit indices is a 64 x 512 texture with rows of 48 bytes, and smoothing
// at its top edge, repeating, blends in row 511, which the file does not
// hold. The picture's work area comes from the top of the heap, below the
// list's arrays and a block of stale bytes taken just before the load, as in
// the game; whatever that block holds, the frame is the same, and the rows
// the file does not hold read as index 0.
TEST_F(Registry, RowsPastAPackPictureDrawTheSameWhateverFollowsIt) {
  std::vector<uint8_t> pack;
  {
    writers::GimImageDesc img;
    img.format = 5, img.width = 40, img.height = 257;
    img.blocks = {std::vector<uint8_t>(48 * 257, 1)};
    writers::GimImageDesc pal;
    pal.format = 3, pal.width = 256;
    pal.blocks.resize(1);
    for (uint32_t i = 0; i < 256; ++i)
      pal.blocks[0].insert(pal.blocks[0].end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 255});
    pack = writers::WriteTexturePack({{"wheel", writers::WriteGim({{{img}, {pal}, {}}})}});
  }
  std::vector<uint8_t> copy = pack;
  std::vector<uint32_t> frames[2];
  for (auto& f : frames) f.reserve(80 * 128);
  const uint8_t fills[2] = {0x5A, 0xC3};
  for (int i = 0; i < 2; ++i) {
    void* stale = GetHeapMng()->Alloc(64 * 1024, 16, 0);
    ASSERT_TRUE(stale);
    std::memset(stale, fills[i], 64 * 1024);
    {
      CMPictureFile file;
      ASSERT_TRUE(file.LoadPack(copy.data(), uint32_t(copy.size())));
      CMPictureList::PublishTextures();
      const VtgTexture* t = reg->GetEntry(file.GetSlot(0))->texture.get();
      ASSERT_TRUE(t);
      ASSERT_EQ(t->magnify, 1u);  // smoothed
      ASSERT_EQ(t->wrapV, 0u);    // repeating
      // The picture's top at twice its size: the top row of the screen samples
      // a quarter texel above the picture's first row.
      DrawSprite(file.GetSlot(0), 40, 64, 100, 10, 180, 138);
      for (uint32_t y = 10; y < 138; ++y)
        for (uint32_t x = 100; x < 180; ++x) frames[i].push_back(ScreenPixel(x, y));
    }
    GetHeapMng()->Free(stale);
  }
  EXPECT_EQ(frames[0], frames[1]);
  ASSERT_EQ(frames[0].size(), 80u * 128);
  // The top row blends the picture's index 1 with index 0 from row 511.
  EXPECT_NE(frames[0][40], frames[0][100 * 80 + 40]);
  EXPECT_EQ(frames[0][100 * 80 + 40] & 0xFFFFFF, 0x07FE01u);
}

}  // namespace
