/*
 * Animates a four-vertex sprite through keyed poses. Callers create the sprite, fill the keys,
 * then call Play, whose first start bakes the corner positions of the used keys; Update advances
 * one frame, finds the target key and blends from the key before it into the sprite's vertices.
 * The Ex variant shares the key storage and frame stepping, but blends scale, rotation and
 * translation into the sprite's transform instead. Spin advances beside the keys, with its own
 * speed and angle.
 */
#include "effects/CTEffectKeyQuad.h"

#include "effects/EffectLog.h"
#include "effects/KeyMath.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTSpriteParticle.h"

using namespace keymath;

namespace {

// Corrects by a single turn, so the input must lie within 3 pi of zero to come back into -pi..pi.
float Wrap(float a) {
  if (a > kPi) a -= kTwoPi;
  if (a < -kPi) a += kTwoPi;
  return a;
}

}  // namespace

CTEffectKeyQuad::CTEffectKeyQuad() { Reset(); }

CTEffectKeyQuad::~CTEffectKeyQuad() { KillSprite(sprite); }

// The keys keep their values and used marks. When the constructor calls this, Play and
// SetBaseCorner resolve to this class's versions, even for the variant.
void CTEffectKeyQuad::Reset() {
  // A sprite already made stays: dropping it here would leave it drawn for
  // good with nobody to end it.
  frame = 0;
  billboard = 0;
  Play(0);
  spinSpeed = spinAngle = {0, 0, 0, 0};
  spinOn = loopOn = 0;
  cornersDirty = 1;
  finished_ = 0;
  SetBaseCorner(0, -1, -1, 0);
  SetBaseCorner(1, 1, -1, 0);
  SetBaseCorner(2, -1, 1, 0);
  SetBaseCorner(3, 1, 1, 0);
  centreOffset = {0, 0, 0, 0};
}

void CTEffectKeyQuad::Create(int32_t textureSet) {
  CMParticleMngImp* mng = CMParticleMngImp::Instance();
  sprite = mng ? mng->CreateSprite(2, 2, textureSet, 0, 0) : nullptr;
  // Without a sprite the drawing work is skipped, yet the keys still step and the quad still
  // finishes.
  if (!sprite) {
    EffectLog("key quad: no sprite for texture set %d", textureSet);
    return;
  }
  EnableSpriteFlags();
  for (int32_t i = 0; i < 4; ++i) {
    SetVertexColor(i, 0, 0, 0, 0);
    sprite->m_pPositions[i] = {0, 0, 0, 1};
  }
  SetQuadPosition(0, 0, 0);
  SetDrawScale(1, 1, 1);
}

void CTEffectKeyQuad::EnableSpriteFlags() {
  if (sprite) sprite->m_nFlags |= 0x22;
}

void CTEffectKeyQuad::SetVertexPosition(int32_t i, float x, float y, float z) {
  if (!sprite || i < 0 || i >= 4) return;
  sprite->m_pPositions[i] = {x * drawScale.x, y * drawScale.y, z * drawScale.z, 1};
}

void CTEffectKeyQuad::SetVertexColor(int32_t i, float r, float g, float b, float a) {
  if (!sprite || !sprite->m_pColours || i < 0 || i >= 4) return;
  sprite->m_pColours[i] = {r, g, b, a};
}

void CTEffectKeyQuad::SetUvs(int32_t n, const float* us, const float* vs) {
  if (!sprite) return;
  for (int32_t j = 0; j < n && j < 4; ++j) sprite->SetVertex(j, {us[j], vs[j], 1, 1});
}

void CTEffectKeyQuad::SetRotationX(float deg) {
  if (sprite) sprite->m_vRotation.x = Radians(deg);
}
void CTEffectKeyQuad::SetRotationY(float deg) {
  if (sprite) sprite->m_vRotation.y = Radians(deg);
}
void CTEffectKeyQuad::SetRotationZ(float deg) {
  if (sprite) sprite->m_vRotation.z = Radians(deg);
}

void CTEffectKeyQuad::SetQuadPosition(float x, float y, float z) {
  position = {x, y, z, 0};
  if (!sprite) return;
  sprite->m_vPosition = {x, y, z, sprite->m_vPosition.w};
  // A camera-facing quad builds its matrix from the position every draw; a
  // rebuild from the rotation would turn it away from the camera.
  sprite->m_nMatrixMode = billboard ? 2 : 1;
}

void CTEffectKeyQuad::SetBillboard(uint8_t on) {
  billboard = on;
  if (sprite) sprite->m_nMatrixMode = on ? 2 : 0;
}

bool CTEffectKeyQuad::KeyInRange(int32_t k, const char* what) const {
  if (k >= 0 && k < kKeys) return true;
  EffectLog("key quad: %s of key %d ignored", what, k);
  return false;
}

void CTEffectKeyQuad::SetLoop(uint8_t on, int32_t k) {
  loopOn = on;
  // Copies the frame number, so key k's frame must be set before this call and fit in eight bits
  // (0 to 255).
  if (on && KeyInRange(k, "loop")) loopFrame = uint8_t(keys[k].frame);
}

void CTEffectKeyQuad::SetKeyFrame(int32_t k, int32_t f) {
  if (!KeyInRange(k, "frame")) return;
  // Later keys take the value too, so an untouched one repeats its predecessor. Keys must be used
  // without gaps from 0: with only 0 and 2 set, FindTarget stops at unused key 1 and does not
  // reach 2.
  for (int32_t j = k; j < kKeys; ++j) keys[j].frame = f;
  keys[k].used = 1;
}

void CTEffectKeyQuad::SetKeyTranslation(int32_t k, float x, float y, float z) {
  if (!KeyInRange(k, "translation")) return;
  for (int32_t j = k; j < kKeys; ++j) keys[j].translation = {x, y, z, 0};
  keys[k].used = 1;
}

void CTEffectKeyQuad::SetKeyRotation(int32_t k, float x, float y, float z) {
  if (!KeyInRange(k, "rotation")) return;
  for (int32_t j = k; j < kKeys; ++j) keys[j].rotation = {Radians(x), Radians(y), Radians(z), 0};
  keys[k].used = 1;
}

void CTEffectKeyQuad::SetKeyScale(int32_t k, float x, float y, float z) {
  if (!KeyInRange(k, "scale")) return;
  for (int32_t j = k; j < kKeys; ++j) keys[j].scale = {x, y, z, 1};
  keys[k].used = 1;
}

void CTEffectKeyQuad::SetKeyColor(int32_t k, float r, float g, float b, float a) {
  if (!KeyInRange(k, "colour")) return;
  for (int32_t j = k; j < kKeys; ++j) {
    keys[j].colour = {r, g, b, a};
    for (VtgVector& c : keys[j].cornerColours) c = {r, g, b, a};
  }
  keys[k].used = 1;
}

void CTEffectKeyQuad::SetKeyAlpha(int32_t k, float a) {
  if (!KeyInRange(k, "alpha")) return;
  for (int32_t j = k; j < kKeys; ++j) {
    keys[j].colour.w = a;
    for (VtgVector& c : keys[j].cornerColours) c.w = a;
  }
  keys[k].used = 1;
}

void CTEffectKeyQuad::SetKeyEase(int32_t k, float start, float step) {
  if (!KeyInRange(k, "ease")) return;
  keys[k].easeOn = 1;
  keys[k].easeStart = keys[k].easeValue = start;
  keys[k].easeStep = step;
}

void CTEffectKeyQuad::SetSpin(uint8_t on, uint8_t dirX, uint8_t dirY, uint8_t dirZ, int32_t frames, float turnsX,
                              float turnsY, float turnsZ) {
  spinOn = on;
  if (sprite) spinAngle = {sprite->m_vRotation.x, sprite->m_vRotation.y, sprite->m_vRotation.z, 0};
  if (!on || frames == 0) {
    spinSpeed = {0, 0, 0, 0};
    return;
  }
  auto speed = [frames](float turns, uint8_t dir) {
    // Radians per frame: one turn over 60 frames is about 0.105. A zero direction byte makes it
    // negative.
    const float s = turns * 2.0f * kPi / float(frames);
    return dir ? s : -s;
  };
  spinSpeed = {speed(turnsX, dirX), speed(turnsY, dirY), speed(turnsZ, dirZ), 0};
}

void CTEffectKeyQuad::SetBaseCorner(int32_t i, float x, float y, float z) {
  if (i >= 0 && i < 4) baseCorners[i] = {x, y, z, 0};
}

// Moves the corners so that the mean of corners 0, 2 and 3 sits at the origin, and places the quad
// at that mean instead. Key corners are baked from the result, so call it before the first
// Play(1).
void CTEffectKeyQuad::CentreCorners() {
  const VtgVector& a = baseCorners[0];
  const VtgVector& b = baseCorners[2];
  const VtgVector& c = baseCorners[3];
  centreOffset = {(a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f, (a.z + b.z + c.z) / 3.0f, 0};
  for (VtgVector& v : baseCorners) v.x -= centreOffset.x, v.y -= centreOffset.y, v.z -= centreOffset.z;
  SetQuadPosition(centreOffset.x, centreOffset.y, centreOffset.z);
}

void CTEffectKeyQuad::Play(uint8_t on) {
  playing = on;
  if (!on) return;
  // Baked once: later changes to base corners, to a key's scale, rotation or translation, or to
  // the billboard switch do not reach the poses until Reset sets the flag again. Colours, frames
  // and ease are read live.
  if (cornersDirty) {
    for (Key& key : keys) {
      if (!key.used) continue;
      VtgMatrix m;
      VtgMath__MtxIdentity(&m);
      VtgMath__MtxScale(&m, &m, &key.scale);
      if (!billboard) VtgMath__MtxRotateZYX(&m, &m, &key.rotation);
      for (int32_t i = 0; i < 4; ++i) {
        const VtgVector b{baseCorners[i].x, baseCorners[i].y, baseCorners[i].z, 0};
        VtgMath__MtxApplyVec4(&key.corners[i], &m, &b);
        // Added after the matrix, so neither scale nor rotation alters the translation.
        VtgMath__Vec4Add(&key.corners[i], &key.corners[i], &key.translation);
      }
    }
    cornersDirty = 0;
  }
  finished_ = 0;
  frame = 0;
}

void CTEffectKeyQuad::AdvanceSpin() {
  spinAngle.x = Wrap(spinAngle.x + spinSpeed.x);
  spinAngle.y = Wrap(spinAngle.y + spinSpeed.y);
  spinAngle.z = Wrap(spinAngle.z + spinSpeed.z);
}

int32_t CTEffectKeyQuad::FindTarget(int32_t* last) const {
  *last = -1;
  for (int32_t k = 0; k < kKeys && keys[k].used; ++k) {
    *last = k;
    // With keys at 0, 10 and 180, frame 10 gives key 1, frame 11 key 2, and frame 181 gives -1
    // with last at 2.
    if (keys[k].frame >= int32_t(frame)) return k;
  }
  return -1;
}

int32_t CTEffectKeyQuad::StepKeys(int32_t* last) {
  ++frame;
  const int32_t k = FindTarget(last);
  if (k >= 0) return k;
  if (loopOn) {
    // The next step plays loopFrame + 1. With last at -1 Update does not snap to the final key, so
    // the previous picture stays for this frame.
    frame = loopFrame;
    *last = -1;
  } else {
    finished_ = 1;
  }
  return -1;
}

int32_t CTEffectKeyQuad::Update() {
  // Spin goes on even while the keys are not playing.
  if (spinOn) {
    AdvanceSpin();
    if (sprite) {
      sprite->m_vRotation = {spinAngle.x, spinAngle.y, spinAngle.z, sprite->m_vRotation.w};
      if (!billboard) sprite->m_nMatrixMode = 1;
    }
  }
  if (!playing) return 0;
  int32_t last;
  const int32_t k = StepKeys(&last);
  if (k < 0) {
    // Past the end the final key is written exactly, so an eased blend that stopped short of 1
    // still lands on it.
    if (last >= 0) {
      const Key& key = keys[last];
      for (int32_t i = 0; i < 4; ++i) {
        SetVertexPosition(i, key.corners[i].x, key.corners[i].y, key.corners[i].z);
        SetVertexColor(i, key.colour.x, key.colour.y, key.colour.z, key.colour.w);
      }
    }
    return 0;
  }
  // Key 0 has no predecessor to blend from, so the vertices stay as they are until its frame has
  // passed.
  if (k == 0) return 0;
  Key& to = keys[k];
  const Key& from = keys[k - 1];
  float t;
  // The ease sums increments that change by easeStep per frame: start 0.1 and step 0 give 0.1,
  // 0.2, 0.3. It restarts on the first frame after the previous key, so replays do not accumulate.
  // Nothing clamps t, so start and step must be chosen to bring the sum near 1.
  if (to.easeOn) {
    const int32_t e = int32_t(frame) - from.frame;
    if (e == 1)
      to.easeValue = to.easeStart;
    else
      to.easeValue += to.easeStart + to.easeStep * float(e);
    t = to.easeValue;
  } else {
    // Cannot divide by zero: the target's frame lies above its predecessor's, or FindTarget would
    // have stopped there. Between 10 and 180, frame 95 gives 0.5.
    t = float(int32_t(frame) - from.frame) / float(to.frame - from.frame);
  }
  const VtgVector colour = Mix(from.colour, to.colour, t);
  for (int32_t i = 0; i < 4; ++i) {
    const VtgVector p = Mix(from.corners[i], to.corners[i], t);
    SetVertexPosition(i, p.x, p.y, p.z);
    SetVertexColor(i, colour.x, colour.y, colour.z, colour.w);
  }
  return 0;
}

// The variant.

void CTEffectKeyQuadEx::Play(uint8_t on) {
  // Bakes no corners, since ApplyKey hands the sprite the blended transform; key changes made
  // during playback therefore take effect.
  playing = on;
  if (!on) return;
  finished_ = 0;
  frame = 0;
}

void CTEffectKeyQuadEx::SetBaseCorner(int32_t i, float x, float y, float z) {
  CTEffectKeyQuad::SetBaseCorner(i, x, y, z);
  // The sprite's transform acts on these corners. Create collapses them to a point, so they must
  // be set, or centred, after it.
  if (sprite && i >= 0 && i < 4) sprite->m_pPositions[i] = {x, y, z, 1};
}

void CTEffectKeyQuadEx::CentreCorners() {
  CTEffectKeyQuad::CentreCorners();
  for (int32_t i = 0; i < 4; ++i) SetBaseCorner(i, baseCorners[i].x, baseCorners[i].y, baseCorners[i].z);
}

void CTEffectKeyQuadEx::SetKeyCornerColor(int32_t k, int32_t i, float r, float g, float b, float a) {
  if (!KeyInRange(k, "corner colour") || i < 0 || i >= 4) return;
  // SetKeyColor and SetKeyAlpha overwrite all four corners, so corner values have to be set after
  // them. The base Update blends the single key colour and ignores these.
  for (int32_t j = k; j < kKeys; ++j) keys[j].cornerColours[i] = {r, g, b, a};
  keys[k].used = 1;
}

void CTEffectKeyQuadEx::SetKeyCornerAlpha(int32_t k, int32_t i, float a) {
  if (!KeyInRange(k, "corner alpha") || i < 0 || i >= 4) return;
  for (int32_t j = k; j < kKeys; ++j) keys[j].cornerColours[i].w = a;
  keys[k].used = 1;
}

void CTEffectKeyQuadEx::ApplyKey(int32_t k, float t) {
  const Key& to = keys[k];
  const Key& from = k > 0 ? keys[k - 1] : to;
  if (k == 0) t = 1.0f;
  if (!sprite) return;
  for (int32_t i = 0; i < 4; ++i) {
    const VtgVector c = Mix(from.cornerColours[i], to.cornerColours[i], t);
    SetVertexColor(i, c.x, c.y, c.z, c.w);
  }
  const VtgVector scale = Mix(from.scale, to.scale, t);
  const VtgVector rotation = Mix(from.rotation, to.rotation, t);
  const VtgVector translation = Mix(from.translation, to.translation, t);
  sprite->m_vScale = scale;
  sprite->m_vRotation = {rotation.x + spinAngle.x, rotation.y + spinAngle.y, rotation.z + spinAngle.z, rotation.w};
  // Replaces a position set through SetQuadPosition. The offset that CentreCorners took out of the
  // corners is put back here, scaled.
  sprite->m_vPosition = {translation.x + centreOffset.x * scale.x, translation.y + centreOffset.y * scale.x,
                         translation.z + centreOffset.z * scale.x, sprite->m_vPosition.w};
}

// Keys blend linearly here, as the ease settings are not read. The spin angle advances even when
// stopped, but reaches the sprite only through ApplyKey.
int32_t CTEffectKeyQuadEx::Update() {
  if (spinOn) AdvanceSpin();
  if (playing) {
    int32_t last;
    const int32_t k = StepKeys(&last);
    if (k < 0) {
      if (last >= 0) ApplyKey(last, 1.0f);
    } else if (k > 0) {
      const Key& from = keys[k - 1];
      ApplyKey(k, float(int32_t(frame) - from.frame) / float(keys[k].frame - from.frame));
    }
  }
  if (sprite) sprite->m_nMatrixMode = 1;
  return 0;
}
