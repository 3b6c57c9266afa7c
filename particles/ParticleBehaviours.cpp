/*
 * Maps a particle's kind number to the function that runs it, through one table indexed by kind.
 * The table is filled from a switch and stays writable, so a slot can be exchanged while the
 * program runs. A kind with no function of its own gets a fallback that clears the particle's
 * flags and logs once per kind. No slot is ever null: both the filling and the exchange put the
 * fallback there instead, and the dispatch relies on this when it calls a slot unchecked.
 */
#include "particles/ParticleBehaviours.h"

#include <array>
#include <cassert>
#include <utility>

#include "particles/CTParticle.h"
#include "particles/ParticleDefaultDraws.h"
#include "particles/ParticleFlagLine.h"
#include "particles/ParticleHpGauge.h"
#include "particles/ParticleKindsAmbient.h"
#include "particles/ParticleKindsAttack.h"
#include "particles/ParticleKindsEveryday.h"
#include "particles/ParticleKindsLightning.h"
#include "particles/ParticleKindsProjectile.h"
#include "particles/ParticleKindsRibbon.h"
#include "particles/ParticleKindsStreak.h"
#include "particles/ParticleLog.h"

namespace {

// The default update kind: the particle's own step.
void etpa_default(CTParticleBase& p) { p.Step(); }

// One entry for each value a uint8_t can hold, so the kind of a particle indexes it without a
// range check.
bool g_told[256];

void EndUnbuilt(CTParticleBase& p) {
  const uint8_t kind = p.m_nKind;
  // Done before the early return below, so that later particles of the same kind are stopped too
  // and not just the first one that gets logged.
  p.m_nFlags = 0;
  if (g_told[kind]) return;
  g_told[kind] = true;
  // The water-face pair was retired; their slots still say so if a script names them.
  if (kind == 64)
    ParticleLog("etpa_waterface1 現在使われておりません。");
  else if (kind == 65)
    ParticleLog("etpa_waterface1draw 現在使われておりません。");
  else
    ParticleLog("particle kind %u not built", kind);
}

// The order of the cases does not matter, since the case number alone decides the slot. Several
// kinds may share a function, as 8, 13 and 14 do. A number without a case, such as 64 or 65, falls
// to EndUnbuilt, so a newly added kind needs its case here before it does anything.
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
    case 21: return etpa_emberpuff;
    case 24: return etpa_spinglow;
    case 25: return etpa_glowburst;
    case 26: return etpa_hitpuff;
    case 36: return etpa_smokepuff;
    case 42: return etpa_risingember;
    case 52: return etpa_greysmoke;
    case 53: return etpa_windcloud;
    case 56: return etpa_greyingsmoke;
    case 58: return etpa_blownember;
    case 62: return etpa_smoketrail;
    case 66: return etpa_leaf;
    case 18: return etpa_tiltedring;
    case 19: return etpa_groundring;
    case 20: return etpa_risingdisc;
    case 22: return etpa_groundripple;
    case 23: return etpa_splashdrop;
    case 39: return etpa_dustcrown;
    case 40: return etpa_dustcrowndraw;
    case 44: return etpa_shockwave;
    case 57: return etpa_spinring;
    case 67: return etpa_shadowplane;
    case 68: return etpa_shadowplanedraw;
    case 69: return etpa_groundflash;
    case 17: return etpa_homingspark;
    case 27: return etpa_lightpillar;
    case 28: return etpa_risingstreak;
    case 29: return etpa_wobbleglow;
    case 55: return etpa_flicker;
    case 63: return etpa_animglow;
    case 73: return etpa_pulseglow;
    case 80: return etpa_burstring;
    case 81: return etpa_fireglow;
    case 88: return etpa_followglow;
    case 91: return etpa_hitringspin;
    case 92: case 93: return etpa_softbloom;
    case 103: return etpa_darkdisc;
    case 104: case 114: return etpa_holdglow;
    case 111: return etpa_shadowdisc;
    case 112: return etpa_magiccircle;
    case 113: return etpa_shadowdiscdraw;
    case 120: return etpa_settlingring;
    case 70: return etpa_flickerspark;
    case 76: return etpa_dustpuff;
    case 77: return etpa_burningfeather;
    case 84: return etpa_heathaze;
    case 95: return etpa_smokewisp;
    case 96: return etpa_fallinggrain;
    case 107: return etpa_greenmote;
    case 108: return etpa_magentapuff;
    case 122: return etpa_speckburst;
    case 11: return etpa_flagline;
    case 12: return etpa_flaglinedraw;
    case 15: return etpa_returnblade;
    case 16: return etpa_nodraw;
    case 30: return etpa_tworail;
    case 31: return etpa_tworaildraw;
    case 32: return etpa_spiralcomet;
    case 33: return etpa_spiralcometdraw;
    case 34: return etpa_sparkcomet;
    case 35: return etpa_sparkcometdraw;
    case 37: return etpa_whirlwind;
    case 38: return etpa_whirlwinddraw;
    case 41: return etpa_fireball;
    case 43: return etpa_energyball;
    case 45: return etpa_dripstrand;
    case 46: return etpa_dripstranddraw;
    case 47: return etpa_drop;
    case 48: return etpa_handtrail;
    case 49: return etpa_handtraildraw;
    case 50: return etpa_lightning;
    case 51: return etpa_lightningdraw;
    case 54: return etpa_pathlightning;
    case 59: return etpa_explosion;
    case 60: return etpa_swordwave;
    case 61: return etpa_pairribbondraw;
    case 71: return etpa_arrowshot;
    case 72: return etpa_trailribbon7draw;
    case 74: return etpa_pulseglowdraw;
    case 75: return etpa_sparkstreak;
    case 78: return etpa_fireshot;
    case 79: return etpa_fireshotdraw;
    case 82: return etpa_fallingstreak;
    case 83: return etpa_trailribbon16draw;
    case 85: return etpa_heathazedraw;
    case 86: return etpa_homingspiral;
    case 87: return etpa_orbitarcs;
    case 89: return etpa_hangingdrop;
    case 90: return etpa_hangingdropdraw;
    case 94: return etpa_spitbomb;
    case 97: return etpa_hpgauge;
    case 98: return etpa_hpgaugedraw;
    case 99: return etpa_chargespiral;
    case 100: return etpa_energyballdraw;
    case 101: return etpa_trailribbon4draw;
    case 102: return etpa_arcshot;
    case 105: return etpa_gatherstreak;
    case 106: return etpa_circlestreak;
    case 109: return etpa_flickerbeam;
    case 110: return etpa_flickerbeamdraw;
    case 115: return etpa_archolder;
    case 116: return etpa_ballspark;
    case 117: return etpa_wakering;
    case 118: return etpa_default;
    case 119: return etpa_defaultdraw;
    case 121: return etpa_actorexplosion;
    default: return EndUnbuilt;
  }
}

template <int32_t... K>
constexpr auto MakeTable(std::integer_sequence<int32_t, K...>) {
  // The pack expands in order to MakeSlot(0), MakeSlot(1) and so on, which makes the array
  // position equal to the kind number.
  return std::array<ParticleBehaviour, sizeof...(K)>{MakeSlot(K)...};
}

// Not const, because SwapParticleBehaviour writes to it.
std::array<ParticleBehaviour, kParticleKinds> g_table = MakeTable(std::make_integer_sequence<int32_t, kParticleKinds>{});

}  // namespace

void RunParticleBehaviour(uint8_t kind, CTParticleBase& particle) {
  // Where asserts are compiled out, a kind out of range still has its flags cleared and returns
  // before the table is read past its end.
  if (kind >= kParticleKinds) {
    assert(!"particle kind above 122");
    particle.m_nFlags = 0;
    return;
  }
  g_table[kind](particle);
}

// Hands back the previous function so that the caller can restore it with a second call. A null fn
// empties the slot: after a swap of kind 40 with null, its particles end with the message
// "particle kind 40 not built". A null result means only that the kind was out of range, as an
// empty slot returns EndUnbuilt.
ParticleBehaviour SwapParticleBehaviour(uint8_t kind, ParticleBehaviour fn) {
  if (kind >= kParticleKinds) return nullptr;
  ParticleBehaviour old = g_table[kind];
  g_table[kind] = fn ? fn : EndUnbuilt;
  return old;
}

// Compares the slot as it is now, so the answer follows swaps: 64 starts as false and turns true
// once a function is put there.
bool IsParticleKindBuilt(uint8_t kind) { return kind < kParticleKinds && g_table[kind] != EndUnbuilt; }

// Lets each kind log its message once more; the table itself is left as it is, swaps included.
void ResetParticleKindMessages() {
  for (bool& t : g_told) t = false;
}
