/*
 * Assembles the arena barrier from separately made parts and steps the ones it owns. Init creates
 * them in an order that matters: placing the base needs the glow and the ball, and the strand ends
 * are measured from the base. The strand particles read point arrays stored in this object, while
 * the dome belongs to the effect manager and is only asked to end. Dissolve breaks the wall and
 * fades the dome; FadeOut deals with the glow and the ball.
 */
#include "effects/seals/CTEffectKekkaiImp.h"

#include "effects/CMEffectMngImp.h"
#include "effects/CTEffectKeyQuad.h"
#include "effects/CTEffectModel.h"
#include "effects/EffectClasses.h"
#include "effects/seals/CTEffectEnergyWall.h"
#include "effects/skills/CTEffectInazumaBall.h"
#include "particles/CMParticleMngImp.h"
#include "particles/ParticleSpawn.h"

CTEffectKekkaiImp::CTEffectKekkaiImp() { Init(); }

// For the constructor only: the pointers are cleared without freeing what they held.
void CTEffectKekkaiImp::Init() {
  wall_ = nullptr;
  glow_ = nullptr;
  dome_ = nullptr;
  ball_ = nullptr;
  for (Strand& s : strands_) s = Strand{};
  dissolving_ = 0;
  centre_[0] = centre_[1] = centre_[2] = 0;
  anchor_ = {0, 0, 0, 0};

  wall_ = new CTEffectEnergyWall;
  glow_ = new CTEffectKeyQuad;
  glow_->Create(238);
  anchor_ = {0, 0, 0, 0};
  // The ball is given the address of anchor_, so this object must not move or die before it.
  ball_ = new CTEffectInazumaBall(&anchor_);
  ball_->SetStyle(112);
  ball_->SetRadius(5.0f);
  SetBasePosition(0, 0, 0);
  glow_->SetSpin(1, 0, 0, 0, 1000, 0, 1, 0);
  glow_->SetKeyFrame(0, 0);
  glow_->SetKeyScale(0, 8, 8, 8);
  glow_->SetKeyColor(0, 1, 1, 1, 1);
  glow_->Play(1);

  CMParticleMngImp* particles = CMParticleMngImp::Instance();
  // Without a particle manager the raw set number is kept.
  for (int32_t i = 0; i < kStrands; ++i) strandTextures_[i] = particles ? particles->ToTextureSetId(251 + i) : 251 + i;
  for (int32_t i = 0; i < kStrands; ++i) {
    Strand& s = strands_[i];
    CTParticle* p = SpawnParticle(54, uint16_t(strandTextures_[i]), nullptr);
    s.particle = ParticleRef(p);
    s.visible = 1;
    if (p) {
      // The particle gets the strand's own array, so later SetPartEnd calls change its path in
      // place.
      p->m_pOwner = s.points;
      p->m_vScale.w = 1.0f;
      p->m_vColor = {1, 1, 1, 0.1f};
    }
    SetPartVisible(i, 1);
    if (p && i == 2) p->m_nFlags &= ~0x20u;
  }
  static const float kEnds[kStrands][3] = {{40, -10, 0}, {-40, -10, 0}, {40, -10, 40}, {0, -10, 40}, {0, -10, -40}};
  for (int32_t i = 0; i < kStrands; ++i) SetPartEnd(i, kEnds[i][0], kEnds[i][1], kEnds[i][2]);

  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  dome_ = mng ? mng->CreateModelEffect("tf3_baria.vtr", 1) : nullptr;
  if (dome_) {
    dome_->SetMaterialMode(17);
    dome_->SetMaterialWriteMask(24);
  }
  dissolving_ = 0;
}

CTEffectKekkaiImp::~CTEffectKekkaiImp() {
  // The dome is flagged, not deleted, because the manager created it.
  if (dome_) dome_->endRequest = 1;
  dome_ = nullptr;
  delete glow_;
  glow_ = nullptr;
  // The strands read this object's point arrays: they must not outlive it.
  for (Strand& s : strands_) s.particle.Kill();
  delete ball_;
  ball_ = nullptr;
  delete wall_;
  wall_ = nullptr;
}

// The wall and the dome do not follow. The strands keep their old start until SetPartEnd is called
// again for each.
void CTEffectKekkaiImp::SetBasePosition(float x, float y, float z) {
  centre_[0] = x, centre_[1] = y, centre_[2] = z;
  // The disc lies flat a little above the base.
  glow_->SetRotationX(90);
  glow_->SetQuadPosition(x, y - 20, z);
  if (ball_) ball_->SetAnchor(x, y - 25, z);
}

void CTEffectKekkaiImp::SetPartEnd(int32_t part, float x, float y, float z) {
  if (part < 0 || part >= kStrands) return;
  Strand& s = strands_[part];
  s.end = {x, y, z, 0};
  const VtgVector start{centre_[0], centre_[1] - 25, centre_[2], 0};
  for (int32_t k = 0; k < kPoints; ++k) {
    // Point 0 is the start and point 15 the end. From a base at the origin to (40, -10, 0), point
    // 5 has t = 1/3 and lies at about (13.3, -20, 0).
    const float t = float(k) / 15.0f;
    s.points[k] = {x * t + start.x * (1 - t), y * t + start.y * (1 - t), z * t + start.z * (1 - t), 0};
  }
}

void CTEffectKekkaiImp::SetPartVisible(int32_t part, uint8_t on) {
  if (part < 0 || part >= kStrands) return;
  Strand& s = strands_[part];
  s.visible = on;
  // The strand's flash level: an unlit strand fades out and stays dark.
  if (CTParticleBase* p = s.particle.Get()) p->m_vRotation.z = on ? 1.0f : 0.0f;
}

// The strands are not touched here; SetPartVisible darkens them and the destructor kills them.
void CTEffectKekkaiImp::Dissolve() {
  if (wall_) wall_->Shatter();
  dissolving_ = 1;
}

void CTEffectKekkaiImp::FadeOut() {
  glow_->SetKeyFrame(0, 0);
  glow_->SetKeyColor(0, 1, 1, 1, 1);
  glow_->SetKeyFrame(1, 30);
  glow_->SetKeyColor(1, 1, 1, 1, 0);
  glow_->Play(1);
  // The ball goes at once while the glow takes 30 frames. From here on ball_ is null, which is why
  // Update and SetBasePosition test it.
  delete ball_;
  ball_ = nullptr;
}

int32_t CTEffectKekkaiImp::Update() {
  ++frame_;
  if (glow_) glow_->Update();
  if (wall_) wall_->Update();
  if (ball_) ball_->Update();
  if (dissolving_ && dome_) {
    for (uint32_t i = 0; i < dome_->nodeCount; ++i) {
      // Full node alpha is gone after about ten frames.
      dome_->nodeColour[i].a -= 0.1f;
      ClampColour(&dome_->nodeColour[i].a, true);
    }
    // The object alpha is left unclamped: it goes on below 0.
    dome_->alpha -= 0.1f;
  }
  return 0;
}

CTEffect* NewEffectKekkai(int32_t, const VtgVector*, const void*) { return new CTEffectKekkaiImp; }
