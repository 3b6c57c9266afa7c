// The face players, the mouth while talking and the blinking eyes.
#include "actors/CTFace.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "actors/CTValObj.h"
#include "core/Random.h"
#include "graphics/CTMotionPlayer.h"
#include "platform/GuestMemory.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgTextureSlot.h"

namespace actors {

namespace {

// InitFace resolves these names into faceBones index for index, and ApplyFacePose skips an entry
// that came out negative.
constexpr const char* kFaceBoneNames[kFaceBones] = {"F_ago",        "F_kuti_C_ue",   "F_kuti_C_sita", "F_kuti_L_ue",
                                                    "F_kuti_L_sita", "F_kuti_R_ue", "F_kuti_R_sita"};

TextureLookup g_textureLookup = nullptr;

int32_t LookUpTexture(const char* name) { return g_textureLookup ? g_textureLookup(name) : -1; }

// The body track that drives node, or -1.
int32_t BodyTrack(const CTMotionPlayer& body, uint32_t node) {
  // Entry 0 of a bone map is the track count and entry 1 + t is the node that track t drives.
  if (!body.boneMap) return -1;
  for (uint32_t t = 0; t < body.boneMap[0]; ++t)
    if (body.boneMap[1 + t] == node) return int32_t(t);
  return -1;
}

// Guards the pose copy: poses and boneMap are both read there, and a player without motions or
// with an incomplete pose would overwrite the body's own bones.
bool PoseComplete(const CTMotionPlayer* p) { return p && p->poses && p->boneMap && !p->incomplete && p->motionCount; }

}  // namespace

void SetTextureLookup(TextureLookup lookup) { g_textureLookup = lookup; }

void SetMeshValueByTexture(VtgModelFile* m, const char* name, uint32_t slot) {
  VtgModel__SetTextureSlotByName(m, name, slot);
}

void CTValObj::InitFace(const char* faceMotionName) {
  if (!model || !faceMotionName) return;
  const char* const names[] = {faceMotionName, nullptr};
  // Both players run the same motion, so the expression and the mouth can stand at different
  // frames of it at once. Deleting the old player first lets the method run again on the same
  // actor.
  for (CTMotionPlayer** p : {&expressionPlayer, &mouthPlayer}) {
    delete *p;
    *p = new CTMotionPlayer;
    (*p)->SetupFromList(model, packageChain, names);
    (*p)->deferredPose = 1;  // only its pose is read
    (*p)->Play(0, 0.0f);
  }
  // The phase of one frame at 60 frames per unit of length: a length of 2 gives 1/120, so frame
  // 100 lies at phase 0.83. A length of zero gives step 0, and every frame number then lands on
  // the start of the motion.
  const float length = expressionPlayer->GetLength(0);
  frameStep = length > 0.0f ? 1.0f / (length * 60.0f) : 0.0f;
  mouthSet = 0;
  for (int32_t i = 0; i < kFaceBones; ++i) faceBones[i] = int8_t(VtgModelFile__FindNodeIndex(model, kFaceBoneNames[i]));
  talking = 0;
}

// Moves both players, so the mouth takes the expression's frame too until SetMouthFrame or
// UpdateMouth moves the mouth player by itself.
void CTValObj::SetFaceFrame(int32_t n) {
  for (CTMotionPlayer* p : {expressionPlayer, mouthPlayer}) {
    if (!p) continue;
    if (n != 0) {
      p->PlayBlendFrom(0, 0.0f, 0.1f, frameStep * float(n));
    } else {
      // The rest face shows at once: a cut, not a fade, then one evaluation.
      p->PlayFrom(0, 0.0f, 0.0f);
      p->Update();
    }
  }
}

void CTValObj::SetMouthFrame(int32_t n) {
  if (mouthPlayer) mouthPlayer->PlayBlendFrom(0, 0.0f, 0.1f, frameStep * float(n));
  // Ends any talk; UpdateMouth relies on this when its time runs out, otherwise the next call
  // would open the mouth again.
  talking = 0;
}

void CTValObj::SetTalking(bool on) {
  if (on) {
    // A talkTimer of 0 means no time limit, so a limit has to be set after this call.
    talking = 1, closeOnRest = 0, talkTimer = 0;
  } else {
    // The talk goes on until UpdateMouth has shown shape 0, so the mouth doesn't stop half open.
    closeOnRest = 1;
  }
}

void CTValObj::UpdateMouth() {
  if (!mouthPlayer || !talking) return;
  // Runs before the mouthTimer wait, so a timed talk ends on its exact count even while a shape is
  // being held.
  if (talkTimer > 0 && --talkTimer == 0) {
    SetMouthFrame(kMouthBase);
    return;
  }
  if (mouthTimer) {
    --mouthTimer;
    return;
  }
  const uint8_t shown = mouthShape;
  // Set 1 with shape 2 gives frame 100 + 10 + 2 = 112.
  mouthPlayer->PlayBlendFrom(0, 0.0f, 0.15f, frameStep * float(kMouthBase + 10 * mouthSet + shown));
  // The hold is at least one count: a roll of 0 gives 1 and a roll of 7 gives 4.
  mouthTimer = uint8_t((GetRandom(mouthRange) + 2) / 2);
  // Tests the shape just started, not the next one, so the resting shape is already on its way
  // when the updates stop.
  if (closeOnRest && shown == 0) talking = 0;
  // Shapes 0 and 1 lead to 1 or higher, while wider ones fall back to a low shape, which keeps the
  // mouth opening and closing.
  mouthShape = uint8_t(shown <= 1 ? 1 + GetRandom(3) : GetRandom(2));
  // A repeated shape, such as 1 after 1, would look frozen for two holds, so it is kept for one
  // count only.
  if (mouthShape == shown) mouthTimer = 1;
}

// Writes over the body's poses, expression first and mouth second, so the mouth player wins on the
// face bones. Tracks are matched through their node, because the same bone may have a different
// track number in each player.
void CTValObj::ApplyFacePose() {
  if (!motion.poses || !motion.boneMap) return;
  if (PoseComplete(expressionPlayer)) {
    const CTMotionPlayer& e = *expressionPlayer;
    for (uint32_t t = 0; t < e.boneMap[0]; ++t) {
      const int32_t b = BodyTrack(motion, e.boneMap[1 + t]);
      if (b >= 0) motion.poses[b] = e.poses[t];
    }
  }
  if (PoseComplete(mouthPlayer)) {
    const CTMotionPlayer& m = *mouthPlayer;
    for (int32_t i = 0; i < kFaceBones; ++i) {
      if (faceBones[i] < 0) continue;
      const int32_t f = BodyTrack(m, uint32_t(faceBones[i])), b = BodyTrack(motion, uint32_t(faceBones[i]));
      if (f >= 0 && b >= 0) motion.poses[b] = m.poses[f];
    }
  }
}

void CTValObj::InitEyeTextures(const char* baseName, int32_t count) {
  if (!baseName) return;
  std::snprintf(eyeName, sizeof eyeName, "%s00", baseName);
  // A count of 6 becomes 4, the size of eyeSlots; with 0, SetEyeFrame refuses every frame and
  // UpdateBlink does nothing.
  eyeCount = count < 0 ? 0 : (count > kMaxEyeTextures ? kMaxEyeTextures : count);
  for (int32_t i = 0; i < eyeCount; ++i) {
    char name[sizeof eyeName];
    std::snprintf(name, sizeof name, "%s%02d", baseName, int(i));
    const int32_t slot = LookUpTexture(name);
    // A texture that isn't found falls back to slot 0, since the unsigned entry can't hold -1.
    eyeSlots[i] = uint16_t(slot < 0 ? 0 : slot);
  }
  SetEyeFrame(0);
  eyeClosed = blinkTimer = eyeOpen = 0;
}

bool CTValObj::InitEyeScroll(const char* materialName) {
  VtgChunk* material = model && materialName ? VtgModel__FindMaterial(&model->root, materialName) : nullptr;
  if (!material) {
    std::printf("CTValObj::InitEyeScroll Not found material \"%s\"\n", materialName ? materialName : "");
    return false;
  }
  VtgChunk* layer = VtgMaterial__GetLayerCount(material) ? VtgMaterial__GetLayer(material, 0) : nullptr;
  if (!layer) {
    std::printf("Not found Layer %d\n", 0);
    return false;
  }
  eyeMaterial = material, eyeLayer = layer;
  // Kept so that FreeFace can hand the layer its own offset back.
  eyeUvDefault = VtgLayer__GetUvOffsetData(layer);
  rec.flags |= AF_EYE_SCROLL;
  SetEyeCell(0);
  eyeClosed = blinkTimer = eyeOpen = 0;
  return true;
}

void CTValObj::SetEyeCell(int32_t cell) {
  eyeFrame = uint8_t(cell);
  autoBlink = 0;
  // Eight cells in two columns of four, counted downward: cell 5 gives offset 0.5, 0.25.
  eyeUv = {float(cell / 4) * 0.5f, float(cell % 4) * 0.25f, 0.0f, 0.0f};
  // The layer keeps a guest address: an actor outside the game heap only keeps the cell.
  if (!eyeLayer || !guest::Contains(&eyeUv, sizeof eyeUv)) return;
  VtgLayer__SetUvOffsetData(eyeLayer, &eyeUv);
  VtgMaterial__MarkChanged(eyeMaterial);
}

void CTValObj::SetEyeFrame(int32_t n) {
  // In scroll mode a frame combines a texture and a cell, eight cells to a texture: frame 13 is
  // cell 5 of texture 1.
  const bool scroll = (rec.flags & AF_EYE_SCROLL) != 0;
  // Texture mode has one slot per frame.
  if (n < 0 || n >= (scroll ? eyeCount * 8 : eyeCount)) return;
  int32_t slot;
  if (scroll) {
    SetEyeCell(n % 8);
    slot = n / 8;
  } else {
    eyeFrame = uint8_t(n);
    autoBlink = 0;
    slot = n;
  }
  SetMeshValueByTexture(model, eyeName, eyeSlots[slot]);
}

// Goes from open to half to closed and straight back to open. A timer of n holds a frame for n + 1
// calls, so half shows for 2 and closed for 5.
void CTValObj::UpdateBlink() {
  if (!eyeCount || !autoBlink) return;
  if (blinkTimer) {
    --blinkTimer;
    return;
  }
  if (eyeFrame == eyeOpen) {
    SetEyeFrame(eyeHalf);
    blinkTimer = 1;
  } else if (eyeFrame == eyeHalf) {
    SetEyeFrame(eyeClosed);
    blinkTimer = 4;
  } else {
    SetEyeFrame(eyeOpen);
    blinkTimer = uint16_t(80 + GetRandom(180));
    if (GetRandom(10) == 0) blinkTimer = 5;  // a quick second blink
  }
  // SetEyeFrame clears autoBlink, so it is set again here; a call from elsewhere therefore stops
  // the blinking.
  autoBlink = 1;
}

void CTValObj::StepFace() {
  // The players advance first, so a mouth frame chosen by UpdateMouth below is first evaluated on
  // the next step.
  if (expressionPlayer) expressionPlayer->Update();
  if (mouthPlayer) mouthPlayer->Update();
  UpdateBlink();
  UpdateMouth();
}

void CTValObj::FreeFace() {
  FreeHair();
  delete expressionPlayer;
  delete mouthPlayer;
  expressionPlayer = mouthPlayer = nullptr;
  // The layer must not keep pointing into this actor.
  if (eyeLayer && (rec.flags & AF_EYE_SCROLL)) VtgLayer__SetUvOffsetData(eyeLayer, eyeUvDefault);
  eyeLayer = nullptr, eyeMaterial = nullptr;
}

}  // namespace actors
