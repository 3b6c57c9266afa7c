// Two swinging hair chains per actor, whose bones follow the chain's points.
#include <cmath>
#include <cstdio>

#include "actors/CTFace.h"
#include "actors/CTValObj.h"
#include "math/MathUtil.h"
#include "vtg/VtgModel.h"

namespace actors {

namespace {

constexpr const char* kChainA[kHairBones] = {"Bip ponny_A1", "Bip ponny_A2", "Bip ponny_A3", "Bip ponny_A4"};
constexpr const char* kChainB[kHairBones] = {"Bip ponny_B1", "Bip ponny_B2", "Bip ponny_B3", "Bip ponny_B4"};
constexpr const char* const* kChainNames[kHairChains] = {kChainA, kChainB};
constexpr float kPi = 3.1415927f;

VtgVector Unit(const VtgVector& v) {
  const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero vector stays zero instead of dividing by zero, and MakeMatrixFromDirectionX tests for
  // that result.
  return l > 0.0f ? VtgVector{v.x / l, v.y / l, v.z / l, 0.0f} : VtgVector{0, 0, 0, 0};
}

VtgVector Cross(const VtgVector& a, const VtgVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

// Shared by all hair: built once, with the scale of the first actor stepped.
const VtgMatrix& HairTurn(const VtgVector& scale) {
  static VtgMatrix r;
  static bool built = false;
  if (!built) {
    built = true;
    VtgMatrix m;
    VtgMath__MtxIdentity(&m);
    VtgMath__MtxRotateY(&r, &m, -kPi / 2.0f);
    const float s[3] = {scale.x, scale.y, scale.z};
    // Scales whole columns, so the scale acts along the bone's own axes before the turn.
    for (int a = 0; a < 3; ++a) r.col[a].x *= s[a], r.col[a].y *= s[a], r.col[a].z *= s[a];
  }
  return r;
}

}  // namespace

void MakeMatrixFromDirectionX(VtgMatrix* out, const VtgVector& d) {
  VtgMath__MtxIdentity(out);
  const VtgVector z = Unit({-d.x, -d.y, -d.z, 0.0f});
  // Two points in the same place give no direction; the identity stays.
  if (z.x == 0.0f && z.y == 0.0f && z.z == 0.0f) return;
  VtgVector side{1, 0, 0, 0};
  // Close to the x axis the cross product with x would vanish, so y takes its place.
  if (std::fabs(z.x) > 0.999f) side = {0, 1, 0, 0};
  // For d = (0, -1, 0), z is (0, 1, 0), y becomes (0, 0, -1) and x comes out as (1, 0, 0).
  const VtgVector y = Unit(Cross(z, side));
  const VtgVector x = Cross(y, z);
  out->col[0] = x, out->col[1] = y, out->col[2] = z;
}

// Every bone is looked up before anything changes, so a failed call leaves earlier chains as they
// were.
bool CTValObj::InitHairChains(uint8_t mode) {
  if (!model || !motion.worldMatrices) return false;
  const int32_t spine = VtgModelFile__FindNodeIndex(model, "Bip01 Spine");
  int32_t nodes[kHairChains][kHairBones];
  bool complete = spine >= 0;
  for (int32_t c = 0; c < kHairChains; ++c)
    for (int32_t j = 0; j < kHairBones; ++j) {
      nodes[c][j] = VtgModelFile__FindNodeIndex(model, kChainNames[c][j]);
      complete = complete && nodes[c][j] >= 0;
    }
  // Hair that would write matrices of missing bones stays off.
  if (!complete) {
    std::fprintf(stderr, "actor: the model lacks the hair bones; the hair stays still\n");
    return false;
  }
  FreeHair();
  hairChains = new HairChain[kHairChains];
  for (int32_t c = 0; c < kHairChains; ++c) {
    HairChain& h = hairChains[c];
    h.boneNames = kChainNames[c];
    h.boneCount = kHairBones;
    h.mode = mode;
    for (int32_t j = 0; j < kHairBones; ++j) {
      h.bones[j] = int16_t(nodes[c][j]);
      // Points into the motion player's array, which must stay in place as long as the chains
      // exist, because StepHair writes through these pointers.
      h.boneMatrices[j] = &motion.worldMatrices[nodes[c][j]];
    }
    h.firstBone = h.bones[0];
    VtgMatrix m;
    VtgMath__MtxMul(&m, &world, h.boneMatrices[0]);
    h.anchor = m.col[3];
    // The chain is handed the address of the anchor, and below that of the capsule, so a HairChain
    // must not be moved or copied once set up. Five points give the four bones a segment each.
    h.chain.Init(&h.anchor, kHairPoints, 1.3f);
    h.chain.gravity = 0.05f;
    h.chain.capsules = &h.capsule;
    h.chain.capsuleCount = 1;
    h.chain.radius = 4.2f;
    h.spine = int16_t(spine);
  }
  hairEnabled = 1;
  return true;
}

void CTValObj::FreeHair() {
  if (!hairChains) return;
  // Each chain releases its points before the array holding the chains goes.
  for (int32_t c = 0; c < kHairChains; ++c) hairChains[c].chain.Free();
  delete[] hairChains;
  hairChains = nullptr;
  hairEnabled = 0;
}

// Needs this step's bone matrices and world matrix already in place, because it reads the spine
// and root bones and then overwrites the hair bones.
void CTValObj::StepHair() {
  if (!hairEnabled || !hairChains || !motion.worldMatrices) return;
  const VtgMatrix& turn = HairTurn(scale);
  VtgMatrix inverseWorld;
  VtgMath__MtxInverse(&inverseWorld, &world);
  // A steady push at an angle fixed to the actor's heading: yaw 0 gives -0.5 pi + 0.8 pi = 0.3 pi.
  const float drift = WrapAngle(WrapAngle(-kPi / 2.0f - yaw) + 0.8f * kPi);
  for (int32_t c = 0; c < kHairChains; ++c) {
    HairChain& h = hairChains[c];
    VtgMatrix s;
    VtgMath__MtxMul(&s, &world, &motion.worldMatrices[h.spine]);
    // The start has w = 1 and moves with the spine; the axis has w = 0, so it only turns and
    // scales with it.
    const VtgVector start{10, 28, 0, 1}, axis{-100, 0, 0, 0};
    VtgMath__MtxApplyVec4(&h.capsule.start, &s, &start);
    VtgMath__MtxApplyVec4(&h.capsule.axis, &s, &axis);
    VtgMatrix root;
    VtgMath__MtxMul(&root, &world, &motion.worldMatrices[h.firstBone]);
    // Anchor and capsule must be current before the chain updates, or the hair would trail the
    // body by a step.
    h.anchor = root.col[3];
    h.chain.Update();
    VtgVector* p = h.chain.positions;
    for (int32_t i = 0; i < kHairPoints; ++i) {
      // y grows downward: the hair never hangs below one unit above the feet.
      if (p[i].y > position.y - 1.0f) p[i].y = position.y - 1.0f;
      // Strongest at the root and weakest at the tip: 0.0005 for point 0, 0.0001 for point 4.
      // Added after the update, it takes effect in the next one.
      const float k = 0.0001f * float(kHairPoints - i);
      h.chain.velocities[i].x += std::cos(drift) * k;
      h.chain.velocities[i].z += std::sin(drift) * k;
    }
    for (int32_t j = 0; j < kHairBones; ++j) {
      VtgMatrix b, bt;
      MakeMatrixFromDirectionX(&b, {p[j].x - p[j + 1].x, p[j].y - p[j + 1].y, p[j].z - p[j + 1].z, 0.0f});
      b.col[3] = {p[j].x, p[j].y, p[j].z, 1.0f};
      VtgMath__MtxMul(&bt, &b, &turn);
      // The points are in world space but the bone matrices are in model space, hence the inverse.
      VtgMath__MtxMul(h.boneMatrices[j], &inverseWorld, &bt);
    }
  }
}

}  // namespace actors
