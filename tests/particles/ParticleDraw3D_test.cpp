// The 3D draw: culling, the pass words, the custom draws and the billboards
// on screen.
#include <gtest/gtest.h>

#include <cmath>

#include "ParticleFixture.h"
#include "tests/vtg/VtgDrawFixture.h"
#include "tests/vtg/VtgTestFrame.h"

namespace {

using Draw3D = ptest::Particles;

constexpr float kDegree = 3.14159265f / 180.0f;

// A visible camera-facing billboard of the pass, side `size`.
CTParticle* Board(CMParticleMngImp* mng, VtgVector at, float size, uint32_t flags = 0) {
  // The flags are assigned, not added, so PF_ALIVE has to be given again. The mode 0x8 is the
  // billboard, and with no pass bits in `flags` the particle belongs to pass 0. A caller that
  // wants another mode must allow for the 0x8 already set.
  CTParticle* p = mng->CreateBlank();
  if (!p) return nullptr;
  p->m_nFlags = PF_ALIVE | PF_VISIBLE | 0x8 | flags;
  p->m_vPosition = at;
  p->m_vScale = {size, size, size, 1.0f};
  return p;
}

// A point `degrees` off the view axis (+z) at `distance` from the eye.
VtgVector OffAxis(const VtgVector& eye, float degrees, float distance) {
  // The point swings toward +x and keeps its distance at every angle. For 50 degrees at 100 it is
  // about 76.6 to the side and 64.3 ahead.
  return {eye.x + distance * std::sin(degrees * kDegree), eye.y, eye.z + distance * std::cos(degrees * kDegree), 1};
}

std::vector<uint32_t> FrameWords(drawtest::Frame& frame) {
  VtgContext__EndFrame(frame.ctx);
  return FlattenList(VtgContext__GetFrameList(frame.ctx)).words;
}

bool Has(const std::vector<uint32_t>& words, uint32_t w) { return std::find(words.begin(), words.end(), w) != words.end(); }

void Keep(CTParticleBase&) {}

// The cases place the cone's limit between 40 and 50 degrees. A particle at the eye has no
// direction to measure and counts as outside, unless PF_NOCULL skips the test.
TEST_F(Draw3D, BillboardsOutsideTheConeOrAtTheEyeAreCulled) {
  getest::Guest mem;
  drawtest::Frame frame{mem};
  CMParticleMngImp* mng = Make();
  struct Case {
    const char* name;
    VtgVector at;
    uint32_t flags;
    bool culled;
  } cases[] = {
      {"at the eye", eye, 0, true},
      {"50 degrees off", OffAxis(eye, 50, 100), 0, true},
      {"40 degrees off", OffAxis(eye, 40, 100), 0, false},
      {"straight ahead", OffAxis(eye, 0, 100), 0, false},
      {"50 degrees off, never culled", OffAxis(eye, 50, 100), PF_NOCULL, false},
      {"at the eye, never culled", eye, PF_NOCULL, false},
  };
  std::vector<CTParticle*> made;
  // Particles are made in the order of the cases, and the check at the end pairs them by index.
  for (const Case& c : cases) made.push_back(Board(mng, c.at, 10, c.flags | PF_UNTEXTURED));
  // A mark left by an earlier frame goes once the particle is back in the cone.
  made[2]->m_nFlags |= PF_CULLED;
  mng->Draw3D(frame.packet, 0);
  for (size_t i = 0; i < made.size(); ++i)
    EXPECT_EQ((made[i]->m_nFlags & PF_CULLED) != 0, cases[i].culled) << cases[i].name;
}

TEST_F(Draw3D, RenderModeZeroMovesToThe2DListAndOtherPassesAreLeft) {
  getest::Guest mem;
  drawtest::Frame frame{mem};
  CMParticleMngImp* mng = Make();
  CTParticle* flat = Board(mng, OffAxis(eye, 0, 50), 1);
  // Clearing the mode bits gives render mode 0, which belongs to the 2D list. The move takes place
  // during the 3D draw, so the counts are read after it.
  flat->m_nFlags &= ~uint32_t(PF_MODE_MASK);
  // The pass number sits at bit 22. This particle is 50 degrees off and would be marked as culled
  // if pass 0 tested it; the mark staying clear is the proof that it was skipped.
  CTParticle* later = Board(mng, OffAxis(eye, 50, 50), 1, 2u << 22);
  mng->Draw3D(frame.packet, 0);
  EXPECT_EQ(mng->Count2D(), 1u);
  EXPECT_EQ(mng->Count3D(), 1u);
  EXPECT_EQ(later->m_nFlags & PF_CULLED, 0u) << "another pass's particle is not looked at";
}

TEST_F(Draw3D, PassThreeIsFoggedAndTheOthersAreNot) {
  for (int32_t pass : {0, 1, 2, 3}) {
    getest::Guest mem;
    drawtest::Frame frame{mem};
    CMParticleMngImp* mng = Make();
    Board(mng, OffAxis(eye, 0, 50), 1, PF_UNTEXTURED | (uint32_t(pass) << 22));
    // Pass 3 has an entry point of its own, while passes 0 to 2 go through Draw3D with their
    // number.
    if (pass == 3) mng->Draw3DPass3(frame.packet);
    else mng->Draw3D(frame.packet, pass);
    const std::vector<uint32_t> words = FrameWords(frame);
    // The fog word leads the pass's fixed run of state words.
    const auto run = std::find(words.begin(), words.end(), 0x20000000u);
    // Both ends are asserted because run[-1] is read next: there has to be a word before the run,
    // and the run has to exist.
    ASSERT_NE(run, words.begin()) << pass;
    ASSERT_NE(run, words.end()) << pass;
    EXPECT_EQ(run[-1], pass == 3 ? 0x1F000001u : 0x1F000000u) << pass;
    // The check above looks at the one word before the run. This one covers the whole frame, so
    // fog switched on anywhere in passes 0 to 2 fails too.
    EXPECT_EQ(Has(words, 0x1F000001), pass == 3) << pass;
    // What follows the pass finds texturing off and depth writes on again.
    const uint32_t restore[] = {0x1E000000u, 0xE7000000u};
    EXPECT_NE(std::search(run, words.end(), std::begin(restore), std::end(restore)), words.end()) << pass;
    for (uint32_t w : {0x20000000u, 0x22000001u, 0xDBFF0007u, 0xE90000FFu, 0xC7000000u, 0xC9000100u})
      EXPECT_TRUE(Has(words, w)) << pass << " " << std::hex << w;
    CMParticleMng::Destroy();
  }
}

// CountDraw reports through these globals because a behaviour receives nothing but the particle.
// Two tests share the counter, so each sets it to 0 before it draws.
int g_customDraws = 0;
uint32_t g_cursorSeen = 0;
bool g_matrixSeen = false;

// The cursor and the matrix are sampled while the pass is running. The matrix has to be read here,
// as the manager gives null for it again once the pass is over.
void CountDraw(CTParticleBase&) {
  CMParticleMngImp* mng = CMParticleMngImp::Instance();
  ++g_customDraws;
  g_cursorSeen = *mng->GetDisplayListCursor();
  g_matrixSeen = mng->GetDrawMatrix() != nullptr;
}

TEST_F(Draw3D, ACustomDrawRunsOnlyInItsOwnPassWithTheDrawStateSet) {
  constexpr uint8_t kDraw = 121;
  ptest::BehaviourSwap draw(kDraw, CountDraw);
  getest::Guest mem;
  drawtest::Frame frame{mem};
  CMParticleMngImp* mng = Make();
  CTParticle* own = Board(mng, OffAxis(eye, 0, 50), 1, PF_UNTEXTURED | (2u << 22));
  // Board has set mode 0x8 already, and adding 0x18 makes it mode 24, which has no billboard and
  // draws through its draw kind alone. The second particle keeps mode 0x8 and gets its custom draw
  // from PF_CUSTOMDRAW.
  own->m_nFlags |= 0x18;
  own->m_nDrawKind = kDraw;
  CTParticle* after = Board(mng, OffAxis(eye, 0, 60), 1, PF_UNTEXTURED | PF_CUSTOMDRAW | (2u << 22));
  after->m_nDrawKind = kDraw;
  g_customDraws = 0;
  // Both particles are in pass 2, so pass 1 must leave the counter at 0. The two calls share one
  // frame and one packet.
  mng->Draw3DPass1(frame.packet);
  EXPECT_EQ(g_customDraws, 0);
  mng->Draw3DPass2(frame.packet);
  EXPECT_EQ(g_customDraws, 2) << "the mode 24 particle and the billboard that also draws itself";
  EXPECT_NE(g_cursorSeen, 0u);
  EXPECT_TRUE(g_matrixSeen);
  // A custom draw must not keep the matrix pointer for later: it is valid during the draw only.
  EXPECT_EQ(mng->GetDrawMatrix(), nullptr);
}

TEST_F(Draw3D, CustomDrawsPastThe512thOfAPassAreLeftAndLoggedOnce) {
  constexpr uint8_t kDraw = 121;
  ptest::BehaviourSwap draw(kDraw, CountDraw);
  ptest::BehaviourSwap keep(0, Keep);
  getest::Guest mem;
  drawtest::Frame frame{mem};
  // The pool is made larger than the 520 particles, so the limit met is the pass's 512 and not a
  // failed CreateBlank. Eight draws are left out, yet one message covers them all.
  CMParticleMngImp* mng = Make(1024);
  for (int i = 0; i < 520; ++i) {
    CTParticle* p = Board(mng, OffAxis(eye, 0, 50), 1, PF_UNTEXTURED | 0x18);
    ASSERT_NE(p, nullptr);
    p->m_nDrawKind = kDraw;
  }
  g_customDraws = 0;
  mng->Draw3D(frame.packet, 0);
  EXPECT_EQ(g_customDraws, 512);
  EXPECT_EQ(ptest::Messages().size(), 1u);
}

size_t CountOf(const std::vector<uint32_t>& words, uint32_t w) { return size_t(std::count(words.begin(), words.end(), w)); }

TEST_F(Draw3D, APageIsBoundOncePerChangeAndTheBlendOnlyWhenItChanges) {
  getest::Guest mem;
  drawtest::Frame frame{mem};
  for (const char* name : {"a0", "a1", "b0", "b1"}) AddTexture(name, 16, 16);
  CMTexNameEntry* names = Names({"a0", "a1", "b0", "b1"}, 1);
  // Names gives all four entries page 1; the last two are moved to page 2 here. Texture sets 0 and
  // 1 then share a page, and so do 2 and 3.
  names[2].word = names[3].word = 2;
  CMParticleMngImp* mng = Make(256, names, 4);
  // Pages 1 1 2 2 1 and blends add add add normal normal.
  const struct {
    uint16_t set;
    uint32_t blend;
  } order[] = {{0, 0x20}, {1, 0x20}, {2, 0x20}, {3, 0}, {0, 0}};
  for (const auto& o : order) {
    CTParticle* p = Board(mng, OffAxis(eye, 0, 50), 1, o.blend);
    p->m_nTexSet = o.set;
  }
  mng->Draw3D(frame.packet, 0);
  // The binds are page 1, page 2 and page 1 again. Three of them show that the billboards are
  // drawn in the order they were made: grouped by page, they would need two.
  EXPECT_EQ(mng->GetRebindCount(), 3u);
  const std::vector<uint32_t> words = FrameWords(frame);
  // Each bind repeats the blend in force; otherwise it is written on change only.
  EXPECT_EQ(CountOf(words, 0xDF0000A2), 2u) << "additive: its change and the bind to page 2";
  EXPECT_EQ(CountOf(words, 0xC9000100), 5u) << "the texture function for every billboard";
}

TEST_F(Draw3D, ADrawOnItsOwnSegmentLeavesTheDrawsDescriptionAsItWas) {
  getest::Guest mem;
  drawtest::Frame frame{mem};
  AddTexture("a0", 16, 16);
  CMParticleMngImp* mng = Make(256, Names({"a0"}, 1), 1);
  // The lambda captures nothing, so what it records has to live in statics. These outlast one run
  // of the test, which is why calls is set back to 0 before drawing.
  static VtgStateDesc seen[2];
  static int calls;
  calls = 0;
  constexpr uint8_t kDraw = 121;
  ptest::BehaviourSwap draw(kDraw, [](CTParticleBase&) {
    CMParticleMngImp* m = CMParticleMngImp::Instance();
    // The draw asks for a segment of its own with order key 5. If that key stayed in the shared
    // description, the copy taken on the next line would hold 5 instead of 3000, and the second
    // particle would inherit it. Two particles are used to see both moments.
    m->BindTexturePageEx(0, 5.0f);
    if (calls < 2) seen[calls] = *m->GetStateDescription();
    ++calls;
  });
  for (int i = 0; i < 2; ++i) {
    CTParticle* p = Board(mng, OffAxis(eye, 0, 50), 1, 0x18);
    p->m_nDrawKind = kDraw;
  }
  mng->Draw3D(frame.packet, 0);
  ASSERT_EQ(calls, 2);
  for (const VtgStateDesc& d : seen) {
    EXPECT_EQ(d.orderKey, 3000.0f);
    EXPECT_EQ(d.direction, 0u);
    EXPECT_EQ(d.extra, 0u);
  }
  const std::vector<uint32_t> words = FrameWords(frame);
  EXPECT_GE(CountOf(words, 0xE7000001), 2u);
}

// The frame-probe scene: the manager's eye is the frame camera's.
using Draw3DPicture = ptest::FrameCameraEye<Draw3D>;

constexpr uint32_t kGrey = 0xFF606060;

TEST_F(Draw3DPicture, AnAdditiveBillboardAheadBrightensItsSpotOnly) {
  getest::Guest mem;
  drawtest::Frame frame{mem};
  CMParticleMngImp* mng = Make();
  CTParticle* p = Board(mng, {0, 0, 100, 1}, 20, PF_UNTEXTURED | 0x20);
  p->m_vColor = {0.5f, 0.5f, 0.5f, 1.0f};
  mng->Draw3D(frame.packet, 0);
  frame.Render(kGrey);
  float cx, cy, ex, ey;
  ASSERT_TRUE(frame.WorldToPixel({0, 0, 100, 1}, &cx, &cy));
  // The board is 20 wide, so a point 10 to the side projects onto its edge and half is half its
  // width in pixels. The probes at 2 * half then lie a full half width outside it.
  ASSERT_TRUE(frame.WorldToPixel({10, 10, 100, 1}, &ex, &ey));
  const drawtest::RegionProbe centre = drawtest::ProbeRegion(int(cx) - 2, int(cy) - 2, int(cx) + 2, int(cy) + 2);
  for (int k = 0; k < 3; ++k) EXPECT_GT(centre.mean[k], 0x60 + 80) << k;
  const int half = int(ex - cx);
  // The centre probe reaches 2 pixels each way and must stay inside the quad, so a quad too small
  // on screen stops the test here.
  ASSERT_GT(half, 4);
  // Well beyond the quad's corners on every side.
  for (const auto& at : {std::pair{int(cx) + 2 * half, int(cy)}, std::pair{int(cx) - 2 * half, int(cy)},
                         std::pair{int(cx), int(cy) + 2 * half}, std::pair{int(cx), int(cy) - 2 * half}})
    EXPECT_EQ(getest::Pixel(at.first, at.second) & 0xFFFFFF, kGrey & 0xFFFFFF) << at.first << "," << at.second;
}

TEST_F(Draw3DPicture, ABillboardWhosePictureIsNotLoadedIsNotDrawn) {
  getest::Guest mem;
  drawtest::Frame frame{mem};
  // The two billboards miss their picture in different ways. The first names an entry whose
  // texture was never added; the second uses set 7 where the table has one entry.
  CMParticleMngImp* mng = Make(256, Names({"missing"}, 1), 1);
  Board(mng, {0, 0, 100, 1}, 40, 0x20)->m_vColor = {0.5f, 0.5f, 0.5f, 1.0f};
  Board(mng, {0, 0, 100, 1}, 40, 0x20)->m_nTexSet = 7;
  mng->Draw3D(frame.packet, 0);
  frame.Render(kGrey);
  const drawtest::RegionProbe all = drawtest::ProbeRegion(0, 0, 480, 272);
  // An additive billboard can only brighten, so a maximum equal to the background over the whole
  // screen means that nothing was drawn.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(all.max[k], 0x60) << k;
}

TEST_F(Draw3DPicture, ALargeBillboardOutsideTheConeChangesNothingAndOneAt20DegreesDrawsWhereItProjects) {
  {
    getest::Guest mem;
    drawtest::Frame frame{mem};
    CMParticleMngImp* mng = Make();
    // The size matters here. The centre is about 76.6 to the side, but half of 200 is 100, so the
    // quad would reach over the view axis if drawn. It is left out because the cone test goes by
    // the position and not by the extent.
    Board(mng, OffAxis(eye, 50, 100), 200, PF_UNTEXTURED | 0x20)->m_vColor = {0.5f, 0.5f, 0.5f, 1.0f};
    mng->Draw3D(frame.packet, 0);
    frame.Render(kGrey);
    const drawtest::RegionProbe all = drawtest::ProbeRegion(0, 0, 480, 272);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(all.max[k], 0x60) << k;
    CMParticleMng::Destroy();
  }
  getest::Guest mem;
  drawtest::Frame frame{mem};
  CMParticleMngImp* mng = Make();
  const VtgVector at = OffAxis(eye, 20, 100);
  Board(mng, at, 10, PF_UNTEXTURED | 0x20)->m_vColor = {0.5f, 0.5f, 0.5f, 1.0f};
  mng->Draw3D(frame.packet, 0);
  frame.Render(kGrey);
  float x, y;
  ASSERT_TRUE(frame.WorldToPixel(at, &x, &y));
  // The screen's centre is x = 240, so the spot lies to the right, on the side OffAxis turns to.
  // The last check makes sure that the centre itself stayed grey.
  EXPECT_GT(x, 260.0f);
  const drawtest::RegionProbe spot = drawtest::ProbeRegion(int(x) - 1, int(y) - 1, int(x) + 1, int(y) + 1);
  EXPECT_GT(spot.mean[0], 0x60 + 80);
  EXPECT_EQ(getest::Pixel(240, 136) & 0xFFFFFF, kGrey & 0xFFFFFF);
}

}  // namespace

namespace {

// Mode 16 keeps its own turn and stretch: a quad 20 wide and 4 tall, then the
// same turned a quarter about z so it stands 20 tall.
TEST_F(Draw3DPicture, AnOrientedQuadTakesItsTurnAndScale) {
  for (bool turned : {false, true}) {
    getest::Guest mem;
    drawtest::Frame frame{mem};
    CMParticleMngImp* mng = Make();
    CTParticle* p = Board(mng, {0, 0, 100, 1}, 1, PF_UNTEXTURED | 0x20);
    // The old mode is cleared first: adding 0x10 to the billboard's 0x8 would give 0x18, the mode
    // of the custom draws.
    p->m_nFlags = (p->m_nFlags & ~uint32_t(PF_MODE_MASK)) | 0x10;
    p->m_vScale = {20, 4, 1, 1};
    p->m_vColor = {0.5f, 0.5f, 0.5f, 1.0f};
    const float s = std::sqrt(0.5f);
    // The rotation is a quaternion in the order x, y, z, w. A quarter turn about z takes the sine
    // and cosine of half its angle, 45 degrees, and both are the root of 0.5.
    p->m_vRotation = turned ? VtgVector{0, 0, s, s} : VtgVector{0, 0, 0, 1};
    mng->Draw3D(frame.packet, 0);
    frame.Render(kGrey);
    float wx, wy, tx, ty;
    // Half the long side is 10, so a point 8 out along it lies inside the quad. Half the short
    // side is 2, so the point 6 out on the next line lies outside. Turning the quad swaps the two
    // axes, and a quad that ignored its turn would fail both checks.
    ASSERT_TRUE(frame.WorldToPixel(turned ? VtgVector{0, 8, 100, 1} : VtgVector{8, 0, 100, 1}, &wx, &wy));
    ASSERT_TRUE(frame.WorldToPixel(turned ? VtgVector{6, 0, 100, 1} : VtgVector{0, 6, 100, 1}, &tx, &ty));
    EXPECT_GT(getest::Pixel(int(wx), int(wy)) & 0xFF, 0x60u + 80) << "along the long side, turned " << turned;
    EXPECT_EQ(getest::Pixel(int(tx), int(ty)) & 0xFFFFFF, kGrey & 0xFFFFFF) << "past the short side, turned " << turned;
    CMParticleMng::Destroy();
  }
}

}  // namespace
