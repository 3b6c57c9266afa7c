/*
 * Keeps flat rings spreading from a followed position by replaying six owned key quads in turn.
 * The first Update configures the rings, which creates their sprites; after that each call starts
 * the ring that is due, moves the rings to the position if there is one, and steps them.
 */
#include "effects/CTEffectFootHover.h"

#include "effects/CTEffectKeyQuad.h"
#include "effects/CTEffectSquare.h"
#include "effects/EffectClasses.h"

CTEffectFootHover::CTEffectFootHover(const VtgVector* p) : pos(p) {
  for (CTEffectKeyQuad*& ring : rings) ring = new CTEffectKeyQuad;
}

CTEffectFootHover::~CTEffectFootHover() {
  for (CTEffectKeyQuad*& ring : rings) {
    delete ring;
    ring = nullptr;
  }
}

void CTEffectFootHover::ConfigureRings(int32_t textureSet, float r, float g, float b) {
  // Keys are set in ascending order because a setter also overwrites the later keys. Key 1 thus
  // inherits key 0's scale: frames 0 to 10 only fade in, and the growth to 12 and rise of 4 belong
  // to key 2.
  for (CTEffectKeyQuad* ring : rings) {
    ring->Create(textureSet);
    ring->SetKeyTranslation(0, 0, 0, 0);
    ring->SetKeyRotation(0, 90, 0, 0);
    ring->SetKeyScale(0, 1, 1, 0);
    ring->SetKeyColor(0, r, g, b, 0);
    ring->SetKeyFrame(0, 0);
    ring->SetKeyColor(1, r, g, b, 1);
    ring->SetKeyFrame(1, 10);
    ring->SetKeyRotation(2, 90, 0, 0);
    ring->SetKeyScale(2, 12, 12, 0);
    ring->SetKeyTranslation(2, 0, 4, 0);
    ring->SetKeyColor(2, r, g, b, 0);
    // Slowing as it grows: the increment falls to nothing by frame 180.
    ring->SetKeyEase(2, 0.011f, -0.011f / 180.0f);
    ring->SetKeyFrame(2, 180);
  }
}

void CTEffectFootHover::DetachPointsIn(const void* begin, size_t size) {
  DetachFollowedPoint(this, &pos, nullptr, begin, size);
}

int32_t CTEffectFootHover::Update() {
  if (!ready) {
    ConfigureRings(103, 1, 1, 1);
    ready = 1;
  }
  for (int32_t i = 0; i < kRings; ++i) {
    // Ring 0 starts at frame 0, ring 1 at 30, ring 5 at 150; at 180 ring 0 restarts, just after
    // reaching its last key.
    if (frame % 30 == 0 && (frame / 30) % kRings == i) rings[i]->Play(1);
    if (pos) rings[i]->SetQuadPosition(pos->x, pos->y, pos->z);
    rings[i]->Update();
  }
  ++frame;
  return 0;
}

CTEffect* NewEffectFootHover(int32_t, const VtgVector* pos, const void*) { return new CTEffectFootHover(pos); }
