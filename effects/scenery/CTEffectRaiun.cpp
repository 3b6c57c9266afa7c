/*
 * Plays lightning as key-framed quads placed round one anchor. Init creates four bolts and three
 * clouds, then sets scale, yaw and position, each of which recomputes the quad positions through
 * Place. Every Update runs Step, which counts a timer down, flashes the next bolt in turn and
 * advances all the quads. The distant setting swaps the thunder for faint cloud flashes and makes
 * the bolts shorter and dimmer.
 */
#include "effects/scenery/CTEffectRaiun.h"

#include <cmath>

#include "core/Random.h"
#include "effects/CTEffectKeyQuad.h"
#include "effects/EffectClasses.h"
#include "iface/CMSoundMng.h"

namespace {

constexpr int32_t kBoltSets[4] = {229, 228, 227, 230};
// Where each picture stands from the anchor: along the cloud and up.
constexpr float kBoltAlong[4] = {25.0f, 10.0f, -10.0f, -25.0f}, kBoltUp[4] = {20.0f, 24.0f, 20.0f, 20.0f};
constexpr float kCloudAlong[3] = {18.0f, 5.0f, -15.0f}, kCloudUp[3] = {3.0f, 10.0f, 5.0f};

// Alpha climbs from 0 to its peak by frame 3, holds until frame 8 and falls back to 0 at the end
// frame. The end has to be later than 8 for the keys to stay in rising order.
void Flash(CTEffectKeyQuad* q, float alpha, int32_t end) {
  q->SetKeyFrame(0, 0);
  q->SetKeyAlpha(0, 0.0f);
  q->SetKeyFrame(1, 3);
  q->SetKeyAlpha(1, alpha);
  q->SetKeyFrame(2, 8);
  q->SetKeyAlpha(2, alpha);
  q->SetKeyFrame(3, end);
  q->SetKeyAlpha(3, 0.0f);
  q->Play(1);
}

}  // namespace

CTEffectRaiun::CTEffectRaiun(const VtgVector*) {
  kind_ = 142;
  Init();
}

CTEffectRaiun::~CTEffectRaiun() {
  for (CTEffectKeyQuad*& q : bolts_) delete q, q = nullptr;
  for (CTEffectKeyQuad*& q : clouds_) delete q, q = nullptr;
}

void CTEffectRaiun::Init() {
  boltDuration_ = 1.0f;
  SetDistant(0);
  frame_ = 0;
  for (int32_t i = 0; i < 4; ++i) {
    auto* q = new CTEffectKeyQuad;
    q->Create(kBoltSets[i]);
    q->SetKeyFrame(0, 0);
    q->SetKeyScale(0, 8, 20, 0);
    q->SetKeyColor(0, 1, 1, 1, 1);
    bolts_[i] = q;
  }
  // Not played: the clouds stay unseen until they flash.
  for (int32_t i = 0; i < 3; ++i) {
    auto* q = new CTEffectKeyQuad;
    q->Create(232 + i);
    q->SetKeyFrame(0, 0);
    // The last cloud is twice as wide as the other two.
    q->SetKeyScale(0, i == 2 ? 60.0f : 30.0f, 15, 0);
    q->SetKeyColor(0, 1, 1, 1, 0.5f);
    clouds_[i] = q;
  }
  // These calls come after the quads exist, because the setters and Place skip null entries.
  SetScale(1.0f);
  SetYaw(45.0f);
  SetPosition(0.0f, -15.0f, -100.0f);
  // The added 30 keeps a minimum gap between strikes, however small the draw.
  boltTimer_ = int32_t(GetRandom16(60)) + 30;
  cloudTimer_ = int32_t(GetRandom16(60)) + 30;
  boltIndex_ = int32_t(GetRandom16(4));
  cloudIndex_ = int32_t(GetRandom16(3));
  if (IsSoundMngCreated())
    if (CMSoundMng* sound = GetSoundMng()) sound->SetDistanceRange(1, 5000.0f, 5000.0f);
}

void CTEffectRaiun::SetPosition(float x, float y, float z) {
  position_[0] = x, position_[1] = y, position_[2] = z;
  Place();
}

void CTEffectRaiun::Place() {
  // The offsets run along a line turned by the yaw. At 45 degrees and scale 1, the first bolt's 25
  // becomes about +17.7 in x and -17.7 in z; heights do not turn.
  const float r = yaw_ / 360.0f * 2.0f * 3.14159265f;
  const float c = std::cos(r), s = -std::sin(r), k = scale_;
  const float x = position_[0], y = position_[1], z = position_[2];
  for (int32_t i = 0; i < 4; ++i)
    if (bolts_[i]) bolts_[i]->SetQuadPosition(x + kBoltAlong[i] * c * k, y + kBoltUp[i] * k, z + kBoltAlong[i] * s * k);
  for (int32_t i = 0; i < 3; ++i)
    if (clouds_[i])
      clouds_[i]->SetQuadPosition(x + kCloudAlong[i] * c * k, y + kCloudUp[i] * k, z + kCloudAlong[i] * s * k);
}

// The scale enlarges the quads and, through Place, also spreads them further from the anchor.
void CTEffectRaiun::SetScale(float k) {
  scale_ = k;
  for (CTEffectKeyQuad* q : bolts_)
    if (q) q->SetDrawScale(k, k, k);
  for (CTEffectKeyQuad* q : clouds_)
    if (q) q->SetDrawScale(k, k, k);
  Place();
}

void CTEffectRaiun::SetYaw(float degrees) {
  yaw_ = degrees;
  for (CTEffectKeyQuad* q : bolts_)
    if (q) q->SetRotationY(degrees);
  for (CTEffectKeyQuad* q : clouds_)
    if (q) q->SetRotationY(degrees);
  Place();
}

void CTEffectRaiun::SetDistant(uint8_t on) {
  distant_ = on;
  // Flashes then end at frame 18 (0.6 * 30) instead of 30.
  if (on) SetBoltDuration(0.6f);
}

int32_t CTEffectRaiun::Update() {
  ++frame_;
  Step();
  return 0;
}

void CTEffectRaiun::Step() {
  if (--boltTimer_ <= 0) {
    Flash(bolts_[boltIndex_], distant_ ? 0.7f : 1.0f, int32_t(boltDuration_ * 30.0f));
    boltIndex_ = (boltIndex_ + 1) % 4;
    boltTimer_ = int32_t(GetRandom16(60)) + 30;
    if (!distant_ && IsSoundMngCreated()) {
      CMSoundMng* sound = GetSoundMng();
      const int32_t handle = sound ? sound->PlaySe(227) : -1;
      // A draw of 0 gives volume 0.2 and a draw of 2 gives 0.4. Without a sound manager the handle
      // is -1, so the null pointer is never used.
      if (handle >= 0) sound->SetSeVolume(handle, float(int32_t(GetRandom16(3)) + 2) / 10.0f);
    }
  }
  for (CTEffectKeyQuad* q : bolts_) q->Update();
  // The test short-circuits, so the cloud timer stands still while the cloud is near.
  if (distant_ && --cloudTimer_ <= 0) {
    // Peak alpha is 0.1, 0.2 or 0.3.
    const float a = float(int32_t(GetRandom16(3))) / 10.0f + 0.1f;
    Flash(clouds_[cloudIndex_], a, 30);
    cloudIndex_ = (cloudIndex_ + 1) % 3;
    cloudTimer_ = int32_t(GetRandom16(60)) + 30;
  }
  for (CTEffectKeyQuad* q : clouds_) q->Update();
}

CTEffect* NewEffectRaiun(int32_t, const VtgVector* pos, const void*) { return new CTEffectRaiun(pos); }
