// Faces, eyes and hair of the actors: the hair chain record and the hooks
// the field gives the eye code.
#pragma once

#include <cstdint>

#include "math/CTPointChain.h"
#include "vtg/VtgMath.h"

struct VtgModelFile;

namespace actors {

inline constexpr int32_t kHairChains = 2;
inline constexpr int32_t kHairBones = 4;
inline constexpr int32_t kHairPoints = 5;
inline constexpr int32_t kFaceBones = 7;
inline constexpr int32_t kMaxEyeTextures = 4;
// Mouth frames are kMouthBase + 10 x set + shape; kMouthBase alone is closed.
inline constexpr int32_t kMouthBase = 100;

// One swinging strand: a rope of points from the anchor, pushed out of one
// capsule on the back, that the chain's four bones follow.
struct HairChain {
  CTPointChain chain;
  CTChainCapsule capsule{};
  VtgMatrix* boneMatrices[kHairBones] = {};  // model-space matrices in the motion player
  VtgVector anchor{0, 0, 0, 1};
  const char* const* boneNames = nullptr;
  int32_t boneCount = kHairBones;
  uint8_t mode = 0;  // given by the class, kept
  int16_t firstBone = -1;
  int16_t bones[kHairBones] = {-1, -1, -1, -1};
  int16_t spine = -1;
};

// The texture-registry slot of a texture name as the field finds it; -1
// when it has none. Without a lookup every name is missing.
using TextureLookup = int32_t (*)(const char* name);
void SetTextureLookup(TextureLookup lookup);

// A rotation whose third axis points along -d (from point j to point j + 1
// when d is point j - point j + 1); its first axis lies in the plane of that
// axis and x. No translation.
void MakeMatrixFromDirectionX(VtgMatrix* out, const VtgVector& d);

// The layer texture name of every material layer equal to name takes the
// slot; each material's change counter counts up.
void SetMeshValueByTexture(::VtgModelFile* model, const char* name, uint32_t slot);

}  // namespace actors
