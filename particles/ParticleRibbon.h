// What the ribbon draws share: the trail chain a kind makes, the offset
// across a chain as the camera sees it, and the glowing four-strip ribbon
// along an 8-point trail with its per-user colour table.
#pragma once

#include <cstdint>

#include "vtg/VtgMath.h"

class CTParticleBase;
struct CTPointChain;

// A chain of n points anchored on anchor: mode 1 trails, 0 is a rope.
CTPointChain* MakeParticleChain(CTParticleBase& p, VtgVector* anchor, int32_t n, float segmentLength, float gravity,
                                int32_t mode);

// The kinds drawn along a rope start alike: the same flags, an even scale,
// white at the look's alpha and their draw kind, then the rope.
struct RopeKindLook {
  uint8_t drawKind;
  float scale;
  float alpha;
};
CTPointChain* StartRopeKind(CTParticleBase& p, const RopeKindLook& look, VtgVector* anchor, int32_t n,
                            float segmentLength);

// Switches the chain's per-segment maximum lengths on (freed with it).
float* ChainLengths(CTPointChain* chain);

// unit(cross(p[k+1] - p[k], p[k] - eye)); a zero cross product leaves side
// as it was (the caller's previous offset) instead of dividing by zero.
void ChainFacingOffset(const VtgVector* points, int32_t k, const VtgVector& eye, VtgVector* side);

// The camera eye of the particle manager; the origin without one.
VtgVector ParticleEye();

// One table per user; fill starts at 1 (colours not yet filled).
struct GlowRibbonTable {
  VtgColor core;
  VtgColor glow;
  float coreWidth[8];
  float glowWidth[8];
  VtgColor coreColours[16];
  VtgColor glowColours[16];
  uint8_t fill;
};

// The particle's 8-point trail as four strips, at the manager's display-
// list cursor: core and glow on each side, faded to the tail and the edge.
void DrawGlowRibbon(CTParticleBase& p, GlowRibbonTable& table);
// Every glow ribbon tapers its core alike; the glow's widths run from the
// trail's head to its tail.
GlowRibbonTable MakeGlowRibbonTable(const VtgColor& core, const VtgColor& glow, const float (&glowWidth)[8]);

// Writes the strip's vertices at the manager's cursor with the identity
// matrix; nothing without a cursor.
void DrawParticleStrip(uint32_t count, const VtgColor* colours, const VtgVector* points);
// The words every ribbon draw starts with: depth writes and back-face
// culling off, additive blend.
void BeginRibbonDraw();
