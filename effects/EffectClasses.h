// The effect classes the manager creates by kind, one factory per class.
// Each takes the kind it is made for and what the manager was given, and
// turns them into its own constructor's arguments; null when it makes
// nothing.
#pragma once

#include <cstdint>

// Declarations are enough here because only pointers pass through. Code that deletes a returned
// effect needs the full class from iface/CMEffectMng.h, or its virtual destructor would not be run
// properly.
class CTEffect;
struct VtgMatrix;
struct VtgVector;

// From an owner's matrix (CreateEffectEx).
CTEffect* NewEffectTest(int32_t kind, const VtgMatrix* owner, const void* param);  // 0
// The five magic factories split kinds 34 to 48 into runs of three without gap or overlap: kind
// 41, for example, is the middle one of the tree's 40 to 42.
CTEffect* NewEffectMagicFire(int32_t kind, const VtgMatrix* owner, const void* param);  // 34-36
CTEffect* NewEffectMagicWater(int32_t kind, const VtgMatrix* owner, const void* param);  // 37-39
CTEffect* NewEffectMagicTree(int32_t kind, const VtgMatrix* owner, const void* param);  // 40-42
CTEffect* NewEffectMagicGold(int32_t kind, const VtgMatrix* owner, const void* param);  // 43-45
CTEffect* NewEffectMagicEarth(int32_t kind, const VtgMatrix* owner, const void* param);  // 46-48
CTEffect* NewEffectGus(int32_t kind, const VtgMatrix* owner, const void* param);  // 56
CTEffect* NewEffectSea(int32_t kind, const VtgMatrix* owner, const void* param);  // 69
CTEffect* NewEffectTunnelGus(int32_t kind, const VtgMatrix* owner, const void* param);  // 72
CTEffect* NewEffectFlameSpring(int32_t kind, const VtgMatrix* owner, const void* param);  // 74
CTEffect* NewEffectTume(int32_t kind, const VtgMatrix* owner, const void* param);  // 120
// Ignores all three arguments. The effect starts at the origin whatever the owner's matrix is, so
// a caller that wants it elsewhere sets the centres through GetSquare and GetRing.
CTEffect* NewEffectShockWave(int32_t kind, const VtgMatrix* owner, const void* param);  // 123
CTEffect* NewEffectBankouKekkai(int32_t kind, const VtgMatrix* owner, const void* param);  // 150

// At a position (CreateEffect).
CTEffect* NewEffectFire(int32_t kind, const VtgVector* pos, const void* attachNode);  // 51-52
// Four scattered kinds share this factory. Its log is kept by kind, so each of the four can report
// once.
CTEffect* NewEffectBeam(int32_t kind, const VtgVector* pos, const void* attachNode);  // 94, 108, 111, 122
CTEffect* NewEffectNoroiEx(int32_t kind, const VtgVector* pos, const void* attachNode);  // 119
CTEffect* NewEffectGeroBomb(int32_t kind, const VtgVector* pos, const void* attachNode);  // 121
// Keeps pos by address and reads it on each Update, so the point must outlive the effect or be
// released through DetachPointsIn first. A null pos is accepted.
CTEffect* NewEffectZBoost(int32_t kind, const VtgVector* pos, const void* attachNode);  // 124
// The kind is ignored: the emitter comes from the record of kind 103, not 125. pos is followed by
// address, as with the boost.
CTEffect* NewEffectLanding(int32_t kind, const VtgVector* pos, const void* attachNode);  // 125
// The emitter comes from the record of kind 85, and pos is handed to that emitter alone; the
// effect keeps no pointer to it.
CTEffect* NewEffectFlyBall(int32_t kind, const VtgVector* pos, const void* attachNode);  // 126
CTEffect* NewEffectInazumaBall(int32_t kind, const VtgVector* pos, const void* attachNode);  // 127
CTEffect* NewEffectMultiLocus(int32_t kind, const VtgVector* pos, const void* attachNode);  // 128
CTEffect* NewEffectWaterBomb(int32_t kind, const VtgVector* pos, const void* attachNode);  // 129
CTEffect* NewEffectThunderBurst(int32_t kind, const VtgVector* pos, const void* attachNode);  // 130
CTEffect* NewEffectStrikeGround(int32_t kind, const VtgVector* pos, const void* attachNode);  // 131
CTEffect* NewEffectStraightBeam(int32_t kind, const VtgVector* pos, const void* attachNode);  // 132
CTEffect* NewEffectBeamDest(int32_t kind, const VtgVector* pos, const void* attachNode);  // 133
CTEffect* NewEffectFootHover(int32_t kind, const VtgVector* pos, const void* attachNode);  // 134
CTEffect* NewEffectGenbuKage(int32_t kind, const VtgVector* pos, const void* attachNode);  // 139
CTEffect* NewEffectMoon2d(int32_t kind, const VtgVector* pos, const void* attachNode);  // 140
CTEffect* NewEffectRaiun(int32_t kind, const VtgVector* pos, const void* attachNode);  // 142
CTEffect* NewEffectHakke(int32_t kind, const VtgVector* pos, const void* attachNode);  // 143
CTEffect* NewEffectHakkeMini(int32_t kind, const VtgVector* pos, const void* attachNode);  // 144
CTEffect* NewEffectKekkai(int32_t kind, const VtgVector* pos, const void* attachNode);  // 147
CTEffect* NewEffectEnergyWall(int32_t kind, const VtgVector* pos, const void* attachNode);  // 148
CTEffect* NewEffectSecretMonument(int32_t kind, const VtgVector* pos, const void* attachNode);  // 149
CTEffect* NewEffectBend(int32_t kind, const VtgVector* pos, const void* attachNode);  // 151
CTEffect* NewEffectTestMavi(int32_t kind, const VtgVector* pos, const void* attachNode);  // 326
// The highest kind in this list. The log of unbuilt classes holds one bit for each kind below 409,
// so a kind at or above that needs the set enlarged, or it would be skipped without a message.
CTEffect* NewEffectBanSuzakuFireApp(int32_t kind, const VtgVector* pos, const void* attachNode);  // 387

