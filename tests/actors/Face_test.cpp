// Faces, eyes and hair: the eye frame bounds of both eye modes, the blink
// cycle, the talking mouth and the settled hair.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actors/CTFace.h"
#include "actors/CTValObj.h"
#include "core/Random.h"
#include "graphics/CMPackage.h"
#include "graphics/CTMotionPlayer.h"
#include "tests/common/HeldPackage.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/VtgMotionWriter.h"
#include "tests/vtg/VtgFileFixture.h"
#include "tools/writers/VtgWriter.h"
#include "vtg/VtgModel.h"

namespace {

// Builds small models and motion packages in memory with the writers, puts actors on them, and
// calls the eye, mouth and hair methods directly or through Update. Results are read back from the
// actor's public fields, from the texture slot in the model's eye layer, or from the node
// matrices. FaceModel serves the eye, mouth and hair tests, while FacePack adds a body motion and
// a face motion for the expression test. The model or package is declared before the actor that
// points at it, so the actor is destroyed first.
const char* kHairBones[] = {"Bip01 Spine",  "Bip ponny_A1", "Bip ponny_A2", "Bip ponny_A3", "Bip ponny_A4",
                            "Bip ponny_B1", "Bip ponny_B2", "Bip ponny_B3", "Bip ponny_B4"};

// A figure with one eye material (a scrolling layer on the eye texture) and
// the named nodes, in a row 10 apart above the origin.
struct FaceModel {
  // The initialisers run in the order the members are declared, so copy has to stay above model,
  // which is taken from it. Relocation comes before any lookup in the model.
  explicit FaceModel(std::vector<std::string> nodes = {}, bool eyeLayer = true)
      : copy(Write(nodes, eyeLayer)), model(copy.As<VtgModelFile>()) {
    VtgModelFile__Relocate(model, copy.size);
  }
  // Node i hangs from the root at y = -10 * (i + 1), so three names land at -10, -20 and -30.
  // Without eyeLayer the material is still written, only with no layers, which is a different case
  // from a material that is absent.
  static std::vector<uint8_t> Write(const std::vector<std::string>& nodes, bool eyeLayer) {
    writers::ModelDesc d;
    writers::MaterialDesc eye{"Material0003", {}};
    if (eyeLayer) {
      writers::LayerDesc l;
      l.texture = "sin_01_f00";
      l.uvTransform = true;
      eye.layers.push_back(l);
    }
    d.materials.push_back(eye);
    d.textureNames = {"sin_01_f00"};
    d.nodes.push_back({"root", -1, writers::Identity(), {}, false});
    for (size_t i = 0; i < nodes.size(); ++i)
      d.nodes.push_back({nodes[i], 0, writers::Translation(0, -10.0f * float(i + 1), 0), {}, false});
    return writers::WriteModel(d);
  }
  // Reads the slot number the layer holds at this moment, which is how a test sees that the eye
  // texture changed. The model must have been written with its eye layer.
  uint32_t EyeSlot() const {
    VtgChunk* layer = VtgMaterial__GetLayer(VtgModel__FindMaterial(&model->root, "Material0003"), 0);
    uint32_t slot;
    std::memcpy(&slot, VtgChunk__GetData(layer) + kVtgLayerTextureIndex, 4);
    return slot;
  }
  GuestCopy copy;
  VtgModelFile* model;
};

// Made with new, in the game heap, as the field makes actors: the eye layer
// keeps a guest address of the actor's UV offset.
class Figure final : public actors::CTValObj {
 public:
  // A prefix without motions on the disc still sizes the motion player by the model.
  explicit Figure(VtgModelFile* m) : actors::CTValObj(m, nullptr, "none", 0) {}
};

// Maps the eight-character prefix plus a number to slot 40 plus that number: sin_01_f00 gives 40
// and sin_01_f01 gives 41. A name with another prefix gives -1.
int32_t EyeTextures(const char* name) {
  const std::string n = name;
  if (n.rfind("sin_01_f", 0) != 0) return -1;
  return 40 + std::stoi(n.substr(8));
}

TEST(Eyes, EyeFramesAtOrBeyondTheLimitOfEitherModeChangeNothing) {
  actors::SetTextureLookup(EyeTextures);
  struct Case {
    bool scroll;
    int32_t count, frame;
    bool accepted;
  };
  // In texture mode the limit is the texture count; in scroll mode each texture holds eight
  // frames. Two textures therefore accept frames up to 1 in the first mode and up to 15 in the
  // second, so frame 15 appears with both outcomes.
  const Case cases[] = {
      {false, 2, 0, true}, {false, 2, 1, true},  {false, 2, 2, false}, {false, 2, 15, false},
      {false, 4, 3, true}, {false, 4, 4, false}, {true, 1, 7, true},   {true, 1, 8, false},
      {true, 2, 15, true}, {true, 2, 16, false}, {false, 2, -1, false},
  };
  for (const Case& c : cases) {
    FaceModel face;
    std::unique_ptr<Figure> owner(new Figure(face.model));
  Figure& a = *owner;
    a.InitEyeTextures("sin_01_f", c.count);
    if (c.scroll) {
      ASSERT_TRUE(a.InitEyeScroll("Material0003"));
    }
    // Marker values that a refused call must leave alone. An accepted call replaces the 99 and
    // also clears autoBlink, so both fields tell the two outcomes apart.
    a.eyeFrame = 99, a.autoBlink = 1;
    a.SetEyeFrame(c.frame);
    SCOPED_TRACE(testing::Message() << "scroll " << c.scroll << " count " << c.count << " frame " << c.frame);
    if (!c.accepted) {
      EXPECT_EQ(a.eyeFrame, 99);
      EXPECT_EQ(a.autoBlink, 1);
      continue;
    }
    EXPECT_EQ(a.autoBlink, 0);
    if (c.scroll) {
      // The eight cells lie in two columns of four. Frame 15 is cell 7 of the second texture: x =
      // 1 * 0.5, y = 3 * 0.25 and slot 40 + 1 = 41.
      const int32_t cell = c.frame % 8;
      EXPECT_EQ(a.eyeFrame, cell);
      EXPECT_FLOAT_EQ(a.eyeUv.x, float(cell / 4) * 0.5f);
      EXPECT_FLOAT_EQ(a.eyeUv.y, float(cell % 4) * 0.25f);
      EXPECT_EQ(face.EyeSlot(), uint32_t(40 + c.frame / 8));
    } else {
      EXPECT_EQ(a.eyeFrame, c.frame);
      EXPECT_EQ(face.EyeSlot(), uint32_t(40 + c.frame));
    }
  }
  // The lookup is shared by the whole process, so it is taken out again for the tests that follow.
  actors::SetTextureLookup(nullptr);
}

TEST(Eyes, AMissingEyeMaterialOrLayerLeavesTheEyesStillAndTheGameGoesOn) {
  FaceModel noLayer({}, false);
  // The first name finds a material without layers, the second finds no material. Both must make
  // InitEyeScroll fail and leave the scroll flag clear, so that SetEyeFrame still goes by the
  // texture count.
  for (auto [model, name] : {std::pair{noLayer.model, "Material0003"}, std::pair{noLayer.model, "Material0009"}}) {
    std::unique_ptr<Figure> owner(new Figure(model));
    Figure& a = *owner;
    a.InitEyeTextures("sin_01_f", 2);
    EXPECT_FALSE(a.InitEyeScroll(name));
    EXPECT_EQ(a.rec.flags & actors::AF_EYE_SCROLL, 0u);
    a.SetEyeFrame(1);
    EXPECT_EQ(a.eyeFrame, 1) << "the texture mode still works";
  }
}

TEST(Eyes, ABlinkIsHalfForOneFrameClosedForFourAndOpenForLongOrAQuickFive) {
  FaceModel face;
  std::unique_ptr<Figure> owner(new Figure(face.model));
  Figure& a = *owner;
  a.InitEyeTextures("sin_01_f", 2);
  ASSERT_TRUE(a.InitEyeScroll("Material0003"));
  a.blinkTimer = 0, a.eyeOpen = 1, a.eyeHalf = 2, a.autoBlink = 1;
  a.SetEyeFrame(1);
  // SetEyeFrame has just switched the automatic blink off, so it has to be switched on again
  // before the cycle can run.
  a.autoBlink = 1;
  // The open time is drawn at random. The generator's state is put back at the end so that this
  // test does not shift the numbers other code draws.
  const RandomState saved = SaveRandomState();
  SeedRandom();
  bool sawLong = false, sawQuick = false;
  for (int blink = 0; blink < 60; ++blink) {
    a.UpdateBlink();
    EXPECT_EQ(a.eyeFrame, 2);
    EXPECT_EQ(a.blinkTimer, 1);
    // The half-shut phase starts with a timer of 1, and two calls bring the closed frame with a
    // timer of 4. Five more calls, in the loop below, bring the open frame.
    a.UpdateBlink();
    a.UpdateBlink();
    EXPECT_EQ(a.eyeFrame, 0) << "closed";
    EXPECT_EQ(a.blinkTimer, 4);
    for (int i = 0; i < 5; ++i) a.UpdateBlink();
    EXPECT_EQ(a.eyeFrame, 1) << "open again";
    EXPECT_TRUE(a.blinkTimer == 5 || (a.blinkTimer >= 80 && a.blinkTimer <= 259)) << int(a.blinkTimer);
    sawQuick = sawQuick || a.blinkTimer == 5;
    sawLong = sawLong || a.blinkTimer >= 80;
    EXPECT_EQ(a.autoBlink, 1);
    while (a.blinkTimer) a.UpdateBlink();
  }
  EXPECT_TRUE(sawLong && sawQuick);
  RestoreRandomState(saved);
  // The last wait ran the timer down to 0, so a cycle still running would show the half-shut frame
  // 2 at the next update. Staying on 3 proves that it stopped.
  a.SetEyeFrame(3);
  a.UpdateBlink();
  EXPECT_EQ(a.eyeFrame, 3) << "a direct frame stops the cycle";
}

// A mouth player without a face motion runs the timing alone.
struct Talker {
  // The reference a is bound through owner, and owner is built on face.model, so the three members
  // must keep their order.
  Talker() : owner(new Figure(face.model)), a(*owner) {
    a.mouthPlayer = new CTMotionPlayer;
    a.mouthPlayer->SetupFromList(face.model, nullptr, nullptr);
  }
  FaceModel face;
  std::unique_ptr<Figure> owner;
  Figure& a;
};

TEST(Mouth, ATalkTimerOfOneClosesTheMouthNextFrameAndZeroLetsItMove) {
  Talker t;
  t.a.SetTalking(true);
  t.a.talkTimer = 1;
  t.a.UpdateMouth();
  EXPECT_EQ(t.a.talking, 0);
  EXPECT_EQ(t.a.talkTimer, 0);

  t.a.SetTalking(true);
  // The timer is 0 from the step above. Here that means no time limit, not a limit already
  // reached, so 200 updates must leave the figure talking.
  for (int i = 0; i < 200; ++i) t.a.UpdateMouth();
  EXPECT_EQ(t.a.talking, 1) << "no time-out";
  EXPECT_LE(t.a.mouthShape, 3);
}

TEST(Mouth, CloseOnRestStopsRightAfterShapeZeroIsShown) {
  struct Case {
    uint8_t shape;
    uint8_t talkingAfter;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 1}}) {
    Talker t;
    t.a.SetTalking(true);
    // Switching talk off after switching it on only asks for a close at rest: with shapes 1 to 3
    // the figure must still be talking after the next update.
    t.a.SetTalking(false);
    // A timer of 0 makes the coming update choose a new shape at once instead of waiting out the
    // current one.
    t.a.mouthShape = c.shape, t.a.mouthTimer = 0;
    t.a.UpdateMouth();
    EXPECT_EQ(t.a.talking, c.talkingAfter) << int(c.shape);
    EXPECT_NE(t.a.mouthShape, c.shape == 0 ? 0 : 255);
    // The next shape depends on the present one: from 0 or 1 it is at least 1, from 2 or 3 at most
    // 1, so the mouth swings between more open and more shut.
    if (c.shape <= 1) {
      EXPECT_GE(t.a.mouthShape, 1);
    } else {
      EXPECT_LE(t.a.mouthShape, 1);
    }
  }
  Talker t;
  t.a.SetTalking(false);
  t.a.UpdateMouth();
  EXPECT_EQ(t.a.mouthTimer, 0) << "not talking: nothing runs";
}

// A figure whose body motion holds every node still, and a face motion
// that moves the jaw and a brow along x by one unit a face frame.
struct FacePack {
  static writers::MotionKey Key(float time, float x) {
    writers::MotionKey k;
    k.time = time;
    k.t = {x, 0, 0, 1};
    return k;
  }
  FacePack() {
    writers::ModelDesc m;
    m.nodes.push_back({"root", -1, writers::Identity(), {}, false});
    for (const char* n : {"Bip01", "F_ago", "F_brow"}) m.nodes.push_back({n, 0, writers::Identity(), {}, false});
    writers::EvalMotionDesc body;
    body.flags = kVtgMotionNoControls;
    body.length = 1.0f;
    for (const char* n : {"root", "Bip01", "F_ago", "F_brow"}) body.tracks.push_back({n, {Key(0, 0)}});
    writers::EvalMotionDesc face;
    face.flags = kVtgMotionNoControls;
    face.length = 4.0f;
    // The keys run from 0 to 240 over a length of 4. At 60 frames per unit of time that is 240
    // frames, so a node's x equals the face frame number: frame 30 puts it at 30.
    for (const char* n : {"F_ago", "F_brow"}) face.tracks.push_back({n, {Key(0, 0), Key(4.0f, 240.0f)}});
    const std::vector<uint8_t> bytes = writers::WritePackage({{writers::kPackModel, "fig.vtr", writers::WriteModel(m), {}},
                                                              {writers::kPackMotion, "fig000.vtm", writers::WriteEvalMotion(body), {}},
                                                              {writers::kPackMotion, "fig_face.vtm", writers::WriteEvalMotion(face), {}}});
    package = testutil::HoldPackage(bytes, &data);
    model = static_cast<VtgModelFile*>(CMPackage::FindData(package.get(), "fig.vtr"));
  }
  std::unique_ptr<uint8_t[]> data;
  std::unique_ptr<CMPackage> package;
  VtgModelFile* model = nullptr;
};

class Faced final : public actors::CTValObj {
 public:
  Faced(VtgModelFile* m, CMPackage* chain) : actors::CTValObj(m, chain, "fig", 1) { motion.Play(0, 1.0f); }
  // Takes x from the motion's own matrix, without the actor's world matrix, so the actor's
  // position and scale do not enter. The name must belong to a node of the model.
  float NodeX(const char* name) { return motion.worldMatrices[VtgModelFile__FindNodeIndex(model, name)].col[3].x; }
};

TEST(Face, TheExpressionPosesItsNodesAndTheMouthTheJawOnTopOfTheBody) {
  FacePack pack;
  ASSERT_NE(pack.model, nullptr);
  std::unique_ptr<Faced> owner(new Faced(pack.model, pack.package.get()));
  Faced& a = *owner;
  a.InitFace("fig_face.vtm");
  ASSERT_NE(a.expressionPlayer, nullptr);
  EXPECT_FLOAT_EQ(a.frameStep, 1.0f / (4.0f * 60.0f));
  EXPECT_EQ(a.faceBones[0], VtgModelFile__FindNodeIndex(pack.model, "F_ago"));
  EXPECT_EQ(a.faceBones[1], -1);
  a.SetFaceFrame(30);
  // Forty updates give the new expression time to arrive in full. Going back to frame 0 further
  // down gets a single update, because the rest face must not be eased in.
  for (int i = 0; i < 40; ++i) a.Update();
  EXPECT_NEAR(a.NodeX("F_brow"), 30.0f, 1e-3f);
  EXPECT_NEAR(a.NodeX("F_ago"), 30.0f, 1e-3f);
  a.SetMouthFrame(50);
  for (int i = 0; i < 40; ++i) a.Update();
  EXPECT_NEAR(a.NodeX("F_ago"), 50.0f, 1e-3f) << "the jaw from the mouth player";
  EXPECT_NEAR(a.NodeX("F_brow"), 30.0f, 1e-3f) << "the brow from the expression";
  EXPECT_NEAR(a.NodeX("Bip01"), 0.0f, 1e-6f);
  a.SetFaceFrame(0);
  a.Update();
  EXPECT_NEAR(a.NodeX("F_brow"), 0.0f, 1e-3f) << "the rest face at once";
}

TEST(Hair, SettledHairStaysAboveTheFeetAndItsBonesFollowTheChain) {
  FaceModel face({kHairBones, kHairBones + 9});
  std::unique_ptr<Figure> owner(new Figure(face.model));
  Figure& a = *owner;
  a.position = {5, 0, 3, 1};
  a.SetScale(0.1f, 0.1f, 0.1f);
  // The update puts the new position and scale into the world matrix before the chains are started
  // from it.
  a.Update();
  ASSERT_TRUE(a.InitHairChains(2));
  for (int i = 0; i < 64; ++i) a.StepHair();
  for (int32_t c = 0; c < actors::kHairChains; ++c) {
    const actors::HairChain& h = a.hairChains[c];
    EXPECT_EQ(h.mode, 2);
    for (int32_t i = 0; i < actors::kHairPoints; ++i) {
      // The y axis points down, so a smaller y is higher: each point must stay at least one unit
      // above the feet.
      EXPECT_LE(h.chain.positions[i].y, a.position.y - 1.0f);
    }
    // This kHairBones is a count from the actors namespace, not the array of names above. Bone
    // matrix j is relative to the actor, so world times that matrix must land on chain point j.
    for (int32_t j = 0; j < actors::kHairBones; ++j) {
      VtgMatrix w;
      VtgMath__MtxMul(&w, &a.world, h.boneMatrices[j]);
      const VtgVector& p = h.chain.positions[j];
      EXPECT_NEAR(w.col[3].x, p.x, 1e-3f);
      EXPECT_NEAR(w.col[3].y, p.y, 1e-3f);
      EXPECT_NEAR(w.col[3].z, p.z, 1e-3f);
    }
  }
}

// Only the last bone of the second chain is absent, yet hair must stay off for the whole figure,
// and a later Update must cope with that.
TEST(Hair, AChainWithAMissingBoneIsNotSwitchedOn) {
  FaceModel face({kHairBones, kHairBones + 8});  // no "Bip ponny_B4"
  std::unique_ptr<Figure> owner(new Figure(face.model));
  Figure& a = *owner;
  EXPECT_FALSE(a.InitHairChains(0));
  EXPECT_EQ(a.hairEnabled, 0);
  a.Update();  // nothing written through missing nodes
}

TEST(Hair, TheBoneFramesThirdAxisPointsFromOnePointToTheNext) {
  const VtgVector ds[] = {{0, 2, 0, 0}, {-3, 0, 0, 0}, {1, -1, 2, 0}};
  for (const VtgVector& d : ds) {
    VtgMatrix m;
    // The direction ends up negated in the third column: {0, 2, 0} has length 2 and must give {0,
    // -1, 0}.
    actors::MakeMatrixFromDirectionX(&m, d);
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    EXPECT_NEAR(m.col[2].x, -d.x / l, 1e-5f);
    EXPECT_NEAR(m.col[2].y, -d.y / l, 1e-5f);
    EXPECT_NEAR(m.col[2].z, -d.z / l, 1e-5f);
    // Dotting each column with each other one and with itself shows that the axes are
    // perpendicular and of length 1, whatever the length of the input.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const VtgVector& a = m.col[i];
        const VtgVector& b = m.col[j];
        EXPECT_NEAR(a.x * b.x + a.y * b.y + a.z * b.z, i == j ? 1.0f : 0.0f, 1e-5f);
      }
  }
}

}  // namespace
