// Characters made by id, rendered: a story character's close-up blinking and
// talking over a pack of its own (an eye plate on the cell-scrolled eye
// material, a lower lip on the jaw bone the face motion opens), and
// townspeople on the synthetic room's floor, one wandering, one standing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actors/CTFace.h"
#include "actors/CTFieldNpc.h"
#include "core/PowerState.h"
#include "core/Random.h"
#include "field/CMCameraMngImp.h"
#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "field/CTActorHitsImp.h"
#include "graphics/CMGimMemMngPsp.h"
#include "graphics/CMPackage.h"
#include "graphics/CMPictureList.h"
#include "graphics/CMTexRegistry.h"
#include "platform/ge/GeImage.h"
#include "rules/CMSaveBlock.h"
#include "tests/common/FreshTextures.h"
#include "tests/common/OneMeshModel.h"
#include "tests/common/TruecolourPicture.h"
#include "tests/common/WorldHostStandIn.h"
#include "tests/field/ActorRoom.h"
#include "tests/field/BareField.h"
#include "tests/field/SyntheticRoom.h"
#include "tests/vtg/VtgDrawFixture.h"
#include "tools/writers/ModelBuilder.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/PictureWriter.h"
#include "tools/writers/VtgMotionWriter.h"
#include "tools/writers/VtgWriter.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgPicture.h"

namespace {

using actors::CTFieldNpc;

// The model, the body motion and the face motion all use these names, so they must agree.
// "F_kuti_C_sita" is the bone with the lip mesh and the one that the face motion moves.
const char* const kFaceNodes[] = {"F_ago",         "F_kuti_C_ue", "F_kuti_C_sita", "F_kuti_L_ue",
                                  "F_kuti_L_sita", "F_kuti_R_ue", "F_kuti_R_sita"};
// Y grows down the picture: the eye plate at -60 lands in the upper half and the lip at 60 in the
// lower, so each can be measured by its half alone. Opening adds 30, which lowers the lip.
constexpr float kEyeY = -60.0f, kLipY = 60.0f, kLipOpen = 30.0f;
// The three colour bytes add up to 765, 384 and 144, well over the 100 that the blink test asks
// for between one eye frame and the next.
constexpr uint32_t kOpen = 0xFFFFFFFFu, kHalf = 0xFF808080u, kClosed = 0xFF103050u;

// scroll turns on the uv transform, which the eye layer needs to move between the cells of its
// picture. The lip has no texture and passes false.
writers::LayerDesc Unlit(const std::string& texture, bool scroll) {
  writers::LayerDesc l;
  l.texture = texture;
  l.uvTransform = scroll;
  l.hasColour = true;
  l.depthTest = 8;
  return l;
}

// A flat quad of half size h about (cx, cy) in its node's space, its uvs over
// one cell of the eye picture (two columns of four).
writers::MeshSurface Quad(int16_t material, float cx, float cy, float hx, float hy, std::array<float, 4> colour) {
  writers::MeshSurface s;
  s.material = material;
  s.uvs = true, s.colours = true;
  // The uvs stay inside the first cell, which spans 0 to 0.5 across and 0 to 0.25 down. On the
  // 16-pixel picture they cover 0.8 to 7.2 and 0.32 to 3.68, so neighbouring cells are kept out of
  // the plate's edges.
  const float corners[4][4] = {
      {-1, -1, 0.05f, 0.02f}, {1, -1, 0.45f, 0.02f}, {1, 1, 0.45f, 0.23f}, {-1, 1, 0.05f, 0.23f}};
  for (const auto& c : corners) {
    writers::MeshVertex v;
    v.position = {cx + c[0] * hx, cy + c[1] * hy, 0};
    v.uv = {c[2], c[3]};
    v.colour = colour;
    s.vertices.push_back(v);
  }
  s.triangles = {0, 1, 2, 0, 2, 3};
  return s;
}

// "sin_01.vtr": a root, the seven face bones and an eye node; the eye plate
// on the eye node, the lower lip on "F_kuti_C_sita".
std::vector<uint8_t> FaceModel() {
  writers::ModelDesc d;
  writers::LayerDesc lip = Unlit("", false);
  lip.colour = {0.75f, 0.12f, 0.12f, 1.0f};
  // The order matters: Quad takes a material by its index, 0 for the eye and 1 for the lip.
  d.materials = {{"Material0003", {Unlit("sin_01_f00", true)}}, {"lip", {lip}}};
  d.textureNames = {"sin_01_f00"};
  std::string error;
  EXPECT_TRUE(writers::AddMesh(d, {"eye", {Quad(0, 0, 0, 60, 20, {1, 1, 1, 1})}, false, {}}, &error)) << error;
  EXPECT_TRUE(writers::AddMesh(d, {"lip", {Quad(1, 0, 0, 40, 10, {1, 1, 1, 1})}, false, {}}, &error)) << error;
  d.nodes.push_back({"root", -1, writers::Identity(), {}, false});
  for (const char* n : kFaceNodes) {
    writers::NodeDesc node{n, 0, writers::Translation(0, kLipY, 0), {}, false};
    // All seven bones lie at the same place, but this one alone carries a mesh, so a change in the
    // lower half of the picture comes from it.
    if (std::strcmp(n, "F_kuti_C_sita") == 0) node.meshRefs = {{"lip", 1, {}}};
    d.nodes.push_back(node);
  }
  d.nodes.push_back({"eye", 0, writers::Translation(0, kEyeY, 0), {{"eye", 0, {}}}, false});
  writers::FinishBounds(d);
  return writers::WriteModel(d);
}

// Time is in seconds; the face motion divides its frame numbers by 60. Only the height differs
// between keys.
writers::MotionKey Key(float time, float y) {
  writers::MotionKey k;
  k.time = time;
  k.t = {0, y, 0, 1};
  return k;
}

// Every node still at its place; the face motion holds the lip shut up to
// frame 100 and open for the talking shapes 101..103.
std::vector<uint8_t> BodyMotion() {
  writers::EvalMotionDesc m;
  m.flags = kVtgMotionNoControls;
  m.length = 1.0f;
  m.tracks.push_back({"root", {Key(0, 0), Key(1, 0)}});
  // The face bones have tracks here too, at their resting place in the model, so the body motion
  // keeps the mouth shut.
  for (const char* n : kFaceNodes) m.tracks.push_back({n, {Key(0, kLipY), Key(1, kLipY)}});
  m.tracks.push_back({"eye", {Key(0, kEyeY), Key(1, kEyeY)}});
  return writers::WriteEvalMotion(m);
}
std::vector<uint8_t> FaceMotion() {
  writers::EvalMotionDesc m;
  m.flags = kVtgMotionNoControls;
  m.length = 104.0f / 60.0f;
  for (const char* n : kFaceNodes) {
    // The lip bone goes from 60 to 90 between frames 100 and 101 and stays there to the end at
    // 104. The other bones get the same height in all four keys and so stay still.
    const float open = std::strcmp(n, "F_kuti_C_sita") == 0 ? kLipY + kLipOpen : kLipY;
    m.tracks.push_back(
        {n, {Key(0, kLipY), Key(100.0f / 60.0f, kLipY), Key(101.0f / 60.0f, open), Key(m.length, open)}});
  }
  return writers::WriteEvalMotion(m);
}

// The eye picture: cell 0 (closed) dark, cell 1 (open) white, cell 2 (half) grey.
std::vector<uint8_t> EyePicture() {
  std::vector<uint8_t> px(16 * 16 * 4);
  for (uint32_t y = 0; y < 16; ++y)
    for (uint32_t x = 0; x < 16; ++x) {
      // A cell is 8 by 4 pixels. The unused right column is green and the fourth row magenta, so a
      // scroll to a wrong cell would show a colour that no eye frame has.
      const uint32_t rgba = x >= 8 ? 0xFF00FF00u : y < 4 ? kClosed : y < 8 ? kOpen : y < 12 ? kHalf : 0xFFFF00FFu;
      std::memcpy(&px[(y * 16 + x) * 4], &rgba, 4);
    }
  return testutil::TruecolourPicture(16, 16, std::move(px));
}

// The texture lookup is a lambda without captures and cannot reach the fixture's members, so it
// finds the list through this pointer.
const CMPictureList* g_pictures = nullptr;

class NpcRender : public BareField {
 protected:
  void SetUp() override {
    BareField::SetUp();
    // The pictures stay published for the whole test: the eyes take their
    // slots when the character is made.
    drawtest::Frame frame{mem_};
    FreshTextures(frame.ctx);
    const std::vector<uint8_t> pictures =
        writers::WritePackage({{writers::kPackGim, "sin_01_f00.gim", EyePicture(), {}}});
    // The package is built on a raw pointer. The bytes are copied into a member because the local
    // vector ends with SetUp, while the package is used for the whole test.
    pictureBytes_.reset(new uint8_t[pictures.size()]);
    std::memcpy(pictureBytes_.get(), pictures.data(), pictures.size());
    picturePackage_ = std::make_unique<CMPackage>(pictureBytes_.get(), uint32_t(pictures.size()), nullptr, 1);
    pictureList_ = std::make_unique<CMPictureList>();
    pictureList_->LoadPackage(picturePackage_.get());
    CMPictureList::PublishTextures();
    g_pictures = pictureList_.get();
    actors::SetTextureLookup([](const char* name) { return CMPictureList::FindSlotOrNone(g_pictures, name); });
  }
  void TearDown() override {
    // The base goes down first, while the packages, the pictures and the lookup still stand. After
    // it the lookup and its pointer are cleared before the list they lead to is deleted, and the
    // list goes before its package.
    BareField::TearDown();
    actors::SetTextureLookup(nullptr);
    g_pictures = nullptr;
    pictureList_.reset();
    picturePackage_.reset();
    Pict__SetAllocators(nullptr, nullptr);
    CMTextureMng::Destroy();
    package_.reset();
  }
  // Makes a package of the entries and hangs it on the field as its package chain. It has to run
  // before LoadNpcs, so that the character finds its models and motions there. The bytes stay in a
  // member for as long as the package does.
  void Pack(std::vector<writers::PackageEntry> entries) {
    const std::vector<uint8_t> bytes = writers::WritePackage(entries);
    bytes_.reset(new uint8_t[bytes.size()]);
    std::memcpy(bytes_.get(), bytes.data(), bytes.size());
    package_ = std::make_unique<CMPackage>(bytes_.get(), uint32_t(bytes.size()), nullptr, 1);
    field_->packageChain = package_.get();
  }
  // The actor drawn alone, 40 in front of the camera, or under the view given.
  ge::Image Shoot(actors::CTValObj* a, const VtgMatrix* view = nullptr) {
    // Each shot has a frame of its own and does not update the actor, so two shots with no Update
    // between them show the same state.
    drawtest::Frame frame{mem_};
    CMPictureList::PublishTextures();
    // The camera has to be set in the packet before the actor is drawn into it. Without a view,
    // the frame's own camera stays.
    if (view) VtgPacket__SetCamera(frame.packet, VtgCamera__Create(frame.ctx, &drawtest::kUsualCamera, view));
    a->DrawOpaque(frame.packet);
    return frame.Render();
  }
  getest::Guest mem_;
  std::unique_ptr<uint8_t[]> bytes_, pictureBytes_;
  std::unique_ptr<CMPackage> package_, picturePackage_;
  std::unique_ptr<CMPictureList> pictureList_;
};

// Pixels of the upper (eyes) or lower (mouth) half that differ between two frames.
uint32_t Differing(const ge::Image& a, const ge::Image& b, bool upper) {
  // The picture is 480 by 272, split at row 136. Three bytes per pixel are compared, which leaves
  // alpha out.
  uint32_t n = 0;
  for (uint32_t y = upper ? 0 : 136; y < (upper ? 136u : 272u); ++y)
    for (uint32_t x = 0; x < 480; ++x) n += std::memcmp(&a.rgba[(y * 480 + x) * 4], &b.rgba[(y * 480 + x) * 4], 3) != 0;
  return n;
}
uint32_t Drawn(const ge::Image& a, bool upper) {
  uint32_t n = 0;
  for (uint32_t y = upper ? 0 : 136; y < (upper ? 136u : 272u); ++y)
    for (uint32_t x = 0; x < 480; ++x) {
      const uint8_t* p = &a.rgba[(y * 480 + x) * 4];
      // A pixel counts as drawn when it differs from the background colour (0x20, 0x20, 0x30).
      n += p[0] != 0x20 || p[1] != 0x20 || p[2] != 0x30;
    }
  return n;
}

// Mean brightness of the drawn pixels of the upper half, and the mean row of
// those of the lower half.
float EyeBrightness(const ge::Image& a) {
  float sum = 0.0f;
  uint32_t n = 0;
  for (uint32_t i = 0; i < 136 * 480; ++i) {
    const uint8_t* p = &a.rgba[i * 4];
    if (p[0] == 0x20 && p[1] == 0x20 && p[2] == 0x30) continue;
    sum += float(p[0] + p[1] + p[2]), ++n;
  }
  // With nothing drawn the answer is 0, which avoids a division by zero.
  return n ? sum / float(n) : 0.0f;
}
float MouthRow(const ge::Image& a) {
  float sum = 0.0f;
  uint32_t n = 0;
  for (uint32_t i = 136 * 480; i < 272 * 480; ++i) {
    const uint8_t* p = &a.rgba[i * 4];
    if (p[0] == 0x20 && p[1] == 0x20 && p[2] == 0x30) continue;
    // The integer division gives the pixel's row, 136 to 271 here, so the mean grows as the lip
    // sinks.
    sum += float(i / 480), ++n;
  }
  return n ? sum / float(n) : 0.0f;
}

// Writes a PNG for viewing only if the environment names a directory; the checks do not depend on
// it.
void Save(const char* name, const ge::Image& image) {
  if (const char* dir = std::getenv("VOSK_ACTOR_FRAMES"))
    ge::WritePng(std::string(dir) + "/" + name + ".png", image, nullptr);
}

TEST_F(NpcRender, AStoryCharacterBlinksAndTalksInThePicture) {
  std::vector<writers::PackageEntry> entries = {{writers::kPackModel, "sin_01.vtr", FaceModel(), {}},
                                                {writers::kPackMotion, "sin_face.vtm", FaceMotion(), {}}};
  const std::vector<uint8_t> body = BodyMotion();
  // The same still body goes in under 82 names, sin000 to sin081, so the body keeps one pose
  // whichever of them is played.
  for (int i = 0; i < 82; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "sin%03d.vtm", i);
    entries.push_back({writers::kPackMotion, name, body, {}});
  }
  Pack(entries);
  const VtgVector at{0.0f, 0.0f, 40.0f, 1.0f};
  auto* npc = dynamic_cast<CTFieldNpc*>(field_->LoadNpcs(102, &at, 0.0f));
  ASSERT_NE(npc, nullptr);
  ASSERT_TRUE(npc->rec.flags & actors::AF_EYE_SCROLL);
  const RandomState saved = SaveRandomState();
  // A fixed seed makes the blink come at the same update in each run.
  SeedRandom();
  // The blink: each eye frame as it first shows, in the order it shows.
  std::vector<uint8_t> order;
  std::vector<ge::Image> eyes;
  for (int i = 0; i < 400 && order.size() < 4; ++i) {
    npc->Update();
    // A frame is recorded only when it differs from the last one, so the list holds the changes
    // and not their lengths. The loop ends after four entries, or after 400 updates if the blink
    // does not come.
    if (order.empty() || npc->eyeFrame != order.back()) {
      order.push_back(npc->eyeFrame);
      eyes.push_back(Shoot(npc));
    }
  }
  // Restored before the ASSERT below, which would leave the test at once on failure and so skip
  // it.
  RestoreRandomState(saved);
  // The eye closes by way of the half frame but opens straight from closed, so frame 2 appears
  // once.
  ASSERT_EQ(order, (std::vector<uint8_t>{1, 2, 0, 1})) << "open, half, closed, open";
  for (size_t i = 0; i < eyes.size(); ++i) Save(("blink" + std::to_string(i)).c_str(), eyes[i]);
  EXPECT_GT(Drawn(eyes[0], true), 500u);
  EXPECT_GT(Drawn(eyes[0], false), 200u);
  EXPECT_GT(Differing(eyes[0], eyes[1], true), 500u) << "half shut";
  EXPECT_GT(Differing(eyes[1], eyes[2], true), 500u) << "shut";
  EXPECT_GT(Differing(eyes[0], eyes[2], true), 500u);
  EXPECT_EQ(Differing(eyes[0], eyes[3], true), 0u) << "open again";
  EXPECT_GT(EyeBrightness(eyes[0]), EyeBrightness(eyes[1]) + 100.0f);
  EXPECT_GT(EyeBrightness(eyes[1]), EyeBrightness(eyes[2]) + 100.0f);
  for (size_t i = 1; i < eyes.size(); ++i) {
    EXPECT_EQ(Differing(eyes[0], eyes[i], false), 0u) << "the mouth stays shut while blinking";
  }

  // The talk: the mouth moves until the timer runs out, then shuts again.
  const ge::Image shut = Shoot(npc);
  npc->blinkTimer = 250;
  npc->SetTalking(true);
  // Set after SetTalking so that 40 holds whatever that call leaves in the timer.
  npc->talkTimer = 40;
  uint32_t moving = 0;
  float lowest = MouthRow(shut);
  // 39 updates stay one short of the timer. A shot at every fourth, i = 3, 7 and so on to 35,
  // gives nine, of which at least three must differ from the shut mouth by more than 100 pixels.
  for (int i = 0; i < 39; ++i) {
    npc->Update();
    if (i % 4 == 3) {
      const ge::Image talk = Shoot(npc);
      if (i == 19) Save("talk", talk);
      moving += Differing(shut, talk, false) > 100u;
      lowest = std::max(lowest, MouthRow(talk));
    }
  }
  EXPECT_GE(moving, 3u) << "the mouth opens while talking";
  EXPECT_GT(lowest, MouthRow(shut) + 10.0f) << "the jaw drops";
  // These take the talk to 59 updates, past the timer's 40, so the mouth must match the shut
  // picture exactly.
  for (int i = 0; i < 20; ++i) npc->Update();
  EXPECT_EQ(npc->talking, 0);
  const ge::Image after = Shoot(npc);
  Save("talked", after);
  EXPECT_EQ(Differing(shut, after, false), 0u) << "shut once the talk timer ran out";
}

// A townsperson's figure: two crossed plates, seen from any side.
std::vector<uint8_t> TownModel() {
  writers::ModelDesc d;
  writers::LayerDesc body = Unlit("", false);
  body.colour = {0.2f, 0.6f, 1.0f, 1.0f};
  d.materials = {{"ozi_body", {body}}};
  writers::MeshSurface s;
  s.colours = true;
  for (int plate = 0; plate < 2; ++plate)
    for (const auto& c : {std::array<float, 2>{-20, -60}, {20, -60}, {20, 0}, {-20, 0}}) {
      writers::MeshVertex v;
      // The first plate lies across z and the second across x. The figure runs from -60 to 0 in y,
      // so its feet are at the origin and it stands on the floor at the actor's own height.
      v.position = plate ? std::array<float, 3>{c[0], c[1], 0} : std::array<float, 3>{0, c[1], c[0]};
      s.vertices.push_back(v);
    }
  // Two triangles for each plate; the second plate's corners are vertices 4 to 7.
  s.triangles = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
  return testutil::OneMeshModel(d, "ozi", s);
}

struct Centre {
  float x = 0, y = 0;
  uint32_t count = 0;
};
// The mean place of the pixels that are not background. With none drawn, all three fields stay 0,
// so the count has to be checked before the centre means anything.
Centre CentreOf(const ge::Image& a) {
  Centre c;
  for (uint32_t y = 0; y < 272; ++y)
    for (uint32_t x = 0; x < 480; ++x) {
      const uint8_t* p = &a.rgba[(y * 480 + x) * 4];
      if (p[0] == 0x20 && p[1] == 0x20 && p[2] == 0x30) continue;
      c.x += float(x), c.y += float(y), ++c.count;
    }
  if (c.count) c.x /= float(c.count), c.y /= float(c.count);
  return c;
}

TEST_F(NpcRender, AWanderingTownspersonWalksOnTheFloorAndATalkOnlyOneStands) {
  room::ActorRoom actorRoom;
  ASSERT_TRUE(actorRoom.file.ok());
  Pack({{writers::kPackModel, "ozi_00.vtr", TownModel(), {}}, {writers::kPackModel, "ozi_02.vtr", TownModel(), {}}});
  CMCameraMngImp* cameras = CreateCameraMng();
  cameras->SetMode(3);
  struct Case {
    uint32_t id;
    float x;
    bool wanders;
  };
  // Apart, so that neither pushes the other.
  for (const Case& c : {Case{150, -15.0f, true}, Case{147, -35.0f, false}}) {
    SCOPED_TRACE(c.id);
    // Looking down at the floor from above its near edge.
    const VtgVector home{c.x, 0.0f, -25.0f, 1.0f}, eye{c.x, -30.0f, 5.0f, 1.0f};
    // The field's fixed camera gets the same eye and target as the view that the shots are drawn
    // with.
    cameras->GetFixedCamera(0)->SetEye(eye);
    cameras->GetFixedCamera(0)->SetLookAt(home);
    VtgMatrix view;
    const VtgVector dir{home.x - eye.x, home.y - eye.y, home.z - eye.z, 0}, up{0, 1, 0, 0};
    VtgMath__MtxLookDir(&view, &eye, &dir, &up);
    auto* npc = dynamic_cast<CTFieldNpc*>(field_->LoadNpcs(c.id, &home, 0.0f));
    ASSERT_NE(npc, nullptr);
    const RandomState saved = SaveRandomState();
    SeedRandom();
    // One update before the first shot, whose centre is the start that later shots are measured
    // from.
    npc->Update();
    const ge::Image first = Shoot(npc, &view);
    const Centre start = CentreOf(first);
    EXPECT_GT(start.count, 200u) << "seen at once";
    float farthest = 0.0f, lowest = 1e9f, highest = -1e9f, farthestPixels = 0.0f;
    // Six rounds of 40 make 240 updates. The height is taken at every update, but the distance
    // from home only at the end of a round.
    for (int shot = 1; shot <= 6; ++shot) {
      for (int i = 0; i < 40; ++i) {
        npc->Update();
        lowest = std::min(lowest, npc->position.y), highest = std::max(highest, npc->position.y);
      }
      const ge::Image image = Shoot(npc, &view);
      if (shot == 6) Save(c.wanders ? "wander" : "stand", image);
      const Centre now = CentreOf(image);
      EXPECT_GT(now.count, 200u);
      const float dx = npc->position.x - home.x, dz = npc->position.z - home.z;
      farthest = std::max(farthest, std::sqrt(dx * dx + dz * dz));
      farthestPixels = std::max(farthestPixels, std::hypot(now.x - start.x, now.y - start.y));
    }
    RestoreRandomState(saved);
    EXPECT_EQ(npc->rec.state == 14, c.wanders);
    EXPECT_NEAR(lowest, 0.0f, 0.05f) << "on the floor";
    EXPECT_NEAR(highest, 0.0f, 0.05f);
    if (c.wanders) {
      // No script has given it a wander radius: it paces a small loop about its place.
      EXPECT_GT(farthest, 0.2f);
      // The upper bound keeps the walk a small loop; the lower one above shows that it moved at
      // all.
      EXPECT_LT(farthest, 3.0f);
      EXPECT_GT(farthestPixels, 2.0f) << "its picture moves";
    } else {
      EXPECT_LT(farthest, 1e-3f);
      EXPECT_LT(farthestPixels, 0.5f) << "its picture stays put";
    }
  }
  DestroyCameraMng();
  // The actor hits pointer is cleared while the local actorRoom still exists, so it does not stay
  // set for the tests after this one.
  SetActorHits(nullptr);
}

}  // namespace
