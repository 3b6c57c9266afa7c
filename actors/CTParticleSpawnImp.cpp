// The actors' particle requests made by the particle manager.
#include "actors/CTParticleSpawn.h"
#include "particles/ParticleKindsAttack.h"
#include "particles/ParticleSpawn.h"

namespace actors {

bool MakeRequestedParticle(const CTParticleRequest& r) {
  const uint8_t kind = uint8_t(r.kind);
  const uint16_t texSet = uint16_t(r.textureSet);
  CTParticle* p = nullptr;
  if (r.follow && r.followAlpha)
    p = SpawnFollowingParticleWithAlpha(kind, texSet, &r.position, r.follow, r.followAlpha);
  else if (r.follow)
    p = SpawnFollowingParticle(kind, texSet, &r.position, r.follow);
  else
    p = SpawnParticleWithVelocity(kind, texSet, &r.position, r.velocity.x, r.velocity.y, r.velocity.z,
                                  r.velocity.w);
  if (!p) return false;
  if (r.colour) p->m_vColor = *r.colour;
  if (r.size.x != 0.0f || r.size.y != 0.0f || r.size.z != 0.0f)
    p->m_vScale = {r.size.x, r.size.y, r.size.z, r.size.w};
  if (r.oriented)
    p->m_vRotation = {r.orientation.x, r.orientation.y, r.orientation.z, r.orientation.w};
  else
    p->m_vRotation.x = r.roll;
  if (r.parameter) p->m_fWork = *r.parameter;
  for (int32_t i = 0; i < 3; ++i)
    if (r.wordsSet & (1u << i)) p->SetWorkWord(i, r.words[i]);
  p->m_nFlags |= r.flags;
  if (r.owner) p->m_pOwner = r.owner;
  if (r.mask) SetParticleAttackMask(*p, r.mask);
  if (r.made) *r.made = ParticleRef(p);
  // No flag word: a kept word would outlive its particle once the pool hands
  // it on.
  return true;
}

}  // namespace actors
