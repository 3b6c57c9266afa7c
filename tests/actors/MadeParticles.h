// The particle requests the actors hand out, kept in order by a sink a test
// binds in place of the field's.
#pragma once

#include <vector>

#include "actors/CTParticleSpawn.h"

namespace actortest {

inline std::vector<actors::CTParticleRequest>& Made() {
  static std::vector<actors::CTParticleRequest> made;
  return made;
}

inline bool Record(const actors::CTParticleRequest& r) {
  Made().push_back(r);
  return true;
}

}  // namespace actortest
