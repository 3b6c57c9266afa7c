// The particle requests the actors and enemies hand out, kept in order by a
// sink a test binds in place of the field's (SetParticleSpawner).
#pragma once

#include <cstdint>
#include <vector>

#include "actors/CTParticleSpawn.h"

namespace testutil {

inline std::vector<actors::CTParticleRequest>& MadeParticles() {
  static std::vector<actors::CTParticleRequest> made;
  return made;
}

inline bool RecordParticle(const actors::CTParticleRequest& r) {
  MadeParticles().push_back(r);
  return true;
}

// How many of the requests were for this kind.
inline int32_t CountParticles(int32_t kind) {
  int32_t n = 0;
  for (const auto& p : MadeParticles()) n += p.kind == kind;
  return n;
}

}  // namespace testutil
