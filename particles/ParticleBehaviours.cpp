#include "particles/ParticleBehaviours.h"

#include <array>
#include <cassert>
#include <utility>

#include "particles/CTParticle.h"
#include "particles/ParticleDefaultDraws.h"
#include "particles/ParticleFlagLine.h"
#include "particles/ParticleHpGauge.h"
#include "particles/ParticleKindsEveryday.h"
#include "particles/ParticleLog.h"

namespace {

// The default update kind: the particle's own step.
void etpa_default(CTParticleBase& p) { p.Step(); }

bool g_told[256];

void EndUnbuilt(CTParticleBase& p) {
  const uint8_t kind = p.m_nKind;
  p.m_nFlags = 0;
  if (g_told[kind]) return;
  g_told[kind] = true;
  if (kind == 64 || kind == 65)
    ParticleLog("particle kind %u: fatal error", kind);
  else
    ParticleLog("particle kind %u not built", kind);
}

constexpr ParticleBehaviour MakeSlot(int32_t kind) {
  switch (kind) {
    case 0: return etpa_sprite;
    case 1: return etpa_stepdust;
    case 2: return etpa_expandflash;
    case 3: return etpa_fireember;
    case 4: return etpa_groundshadow;
    case 5: return etpa_damagedigit;
    case 6: return etpa_directedspark;
    case 7: return etpa_hueswirl;
    case 8: case 13: case 14: return etpa_hitflash;
    case 9: return etpa_sparkline;
    case 10: return etpa_sparklinedraw;
    case 11: return etpa_flagline;
    case 12: return etpa_flaglinedraw;
    case 72: return etpa_trailribbon7draw;
    case 74: return etpa_pulseglowdraw;
    case 83: return etpa_trailribbon16draw;
    case 85: return etpa_heathazedraw;
    case 90: return etpa_hangingdropdraw;
    case 97: return etpa_hpgauge;
    case 98: return etpa_hpgaugedraw;
    case 101: return etpa_trailribbon4draw;
    case 118: return etpa_default;
    case 119: return etpa_defaultdraw;
    default: return EndUnbuilt;
  }
}

template <int32_t... K>
constexpr auto MakeTable(std::integer_sequence<int32_t, K...>) {
  return std::array<ParticleBehaviour, sizeof...(K)>{MakeSlot(K)...};
}

std::array<ParticleBehaviour, kParticleKinds> g_table = MakeTable(std::make_integer_sequence<int32_t, kParticleKinds>{});

}  // namespace

void RunParticleBehaviour(uint8_t kind, CTParticleBase& particle) {
  if (kind >= kParticleKinds) {
    assert(!"particle kind above 122");
    particle.m_nFlags = 0;
    return;
  }
  g_table[kind](particle);
}

ParticleBehaviour SwapParticleBehaviour(uint8_t kind, ParticleBehaviour fn) {
  if (kind >= kParticleKinds) return nullptr;
  ParticleBehaviour old = g_table[kind];
  g_table[kind] = fn ? fn : EndUnbuilt;
  return old;
}

bool IsParticleKindBuilt(uint8_t kind) { return kind < kParticleKinds && g_table[kind] != EndUnbuilt; }

void ResetParticleKindMessages() {
  for (bool& t : g_told) t = false;
}
