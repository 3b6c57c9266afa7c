// The particles a blow raises (sparks, digits), as the actors ask the field's
// particle system for them. A request is filled in whole before it is made,
// so a particle the system could not make is never written to.
#pragma once

#include <cstdint>
#include <optional>

#include "particles/CTParticle.h"
#include "vtg/VtgMath.h"

namespace actors {

struct CTParticleRequest {
  int32_t kind = 0;
  int32_t textureSet = 0;
  VtgVector position{0, 0, 0, 1};
  VtgVector velocity{0, 0, 0, 0};
  // Unset: the colour and the work value the kind gave itself.
  std::optional<VtgVector> colour;
  VtgVector size{0, 0, 0, 0};  // zero: the kind's own
  float roll = 0.0f;
  // With oriented set, the particle's full orientation instead of the roll.
  VtgQuat orientation{0, 0, 0, 1};
  uint8_t oriented = 0;
  std::optional<float> parameter;
  // The kind's 16-bit work words that replace its own after creation, word
  // i where bit i of wordsSet is set (the explosion's attack kind, mode and
  // record value).
  uint16_t words[3] = {};
  uint8_t wordsSet = 0;
  uint32_t flags = 0;
  void* owner = nullptr;
  uint32_t mask = 0;  // a striking particle's attack mask
  // A following particle reads these each frame (null: none): the point
  // and the alpha. A gauge's owner is the status object it shows.
  const VtgVector* follow = nullptr;
  const float* followAlpha = nullptr;
  // Asks for the made particle's flag word; clearing it ends the particle.
  // The particle manager leaves it null: a pooled particle's word may belong
  // to another particle by the time its keeper clears it.
  uint32_t** flagWord = nullptr;
  // Set to the made particle: a reference that answers null once it ends.
  ParticleRef* made = nullptr;
};

// A particle of the kind riding on point, fading with alpha when one is given.
inline CTParticleRequest FollowingRequest(int32_t kind, int32_t textureSet, const VtgVector* point, const float* alpha,
                                          void* owner) {
  CTParticleRequest p;
  p.kind = kind;
  p.textureSet = textureSet;
  p.position = *point;
  p.follow = point;
  p.followAlpha = alpha;
  p.owner = owner;
  return p;
}

// True when the particle was made.
using ParticleSpawner = bool (*)(const CTParticleRequest& request);
// Null puts the particle manager's back.
void SetParticleSpawner(ParticleSpawner spawner);
bool SpawnParticle(const CTParticleRequest& request);
// The request made by the particle manager; false while none exists or its
// pools are empty.
bool MakeRequestedParticle(const CTParticleRequest& request);

// A 3D sound at a point; its handle, 0 when nothing plays.
using Se3DPlayer = int32_t (*)(int32_t id, const VtgVector& at);
void SetSe3DPlayer(Se3DPlayer player);  // null: nothing plays
int32_t PlaySe3D(int32_t id, const VtgVector& at);

// The floating digits of a damage value (at most 9999) at a position, turned
// toward the eye; colour kind 0 the player was hit, 1 others, 2 a third row.
void SpawnDamageNumber(int32_t value, int32_t colourKind, const VtgVector& position, uint32_t flags,
                       const VtgVector& eye);

}  // namespace actors
