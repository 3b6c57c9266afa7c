/*
 * Plays a fire spell from tables. The constructor launches the level's opening pieces, and Update
 * then runs PlayCues through RunLevel, which compares the frame with the next cue and works
 * through the level's list in order. phase_ is the index of that next cue, so nothing else may
 * change it during the show. The destructor stops each piece kind that the tables can start.
 */
#include "effects/spells/CTEffectMagicFire.h"

#include <iterator>
#include <span>

#include "effects/CMEffectMngImp.h"
#include "effects/EffectClasses.h"

namespace {
constexpr float kTint[4] = {0.015881f, 6.535e-5f, 0.0045098f, 1.0f};
constexpr float kTintStep[3] = {0.015881f, 6.535e-5f, 0.0045098f};

// A level's show after its start pieces: each cue waits for its frame, plays
// its pieces, then strikes that far around the caster (0: no strike); the
// last one ends the spell.
struct FireCue {
  uint16_t frame;
  int32_t pieces[3];
  float strike;
};
// A piece of -1 is an empty place. Frames must rise strictly within a level: one update plays at
// most one cue, on an exact match, so a cue with an equal or earlier frame than the one before
// would not be reached.
constexpr FireCue kLevel1[] = {{72, {159, 162, -1}, 0.0f}, {75, {-1, -1, -1}, 30.0f}, {90, {-1, -1, -1}, 0.0f}};
constexpr FireCue kLevel2[] = {{76, {173, 159, 170}, 50.0f}, {80, {161, -1, -1}, 0.0f}, {120, {-1, -1, -1}, 0.0f}};
constexpr FireCue kLevel3[] = {{91, {159, 173, 163}, 0.0f}, {92, {171, -1, -1}, 0.0f}, {95, {162, -1, -1}, 80.0f},
                               {125, {172, -1, -1}, 0.0f}, {150, {-1, -1, -1}, 0.0f}};
constexpr std::span<const FireCue> kLevelCues[3] = {kLevel1, kLevel2, kLevel3};
}  // namespace

CTEffectMagicFire::CTEffectMagicFire(const VtgMatrix* owner, uint8_t level) : CTEffectMagic(owner, level, 34, kTint) {
  Start();
}

CTEffectMagicFire::~CTEffectMagicFire() {
  Cleanup();
  Detach(sizeof *this);
}

void CTEffectMagicFire::Start() {
  static constexpr int32_t kPieces[3][3] = {{156, 167, -1}, {157, 168, -1}, {158, 164, 169}};
  for (int32_t kind : kPieces[level_])
    if (kind >= 0) spell::Piece(owner_, kind);
  state_ = &CTEffectMagicFire::PlayCues;
  spell::StartCommon(100.0f, 0.05f, 88, level_);
  if (CMEffectMngImp* m = spell::Mng()) m->Pause();
}

int32_t CTEffectMagicFire::Update() {
  return RunLevel(*this, state_, frame_, kTintStep);
}

int32_t CTEffectMagicFire::PlayCues() {
  const std::span<const FireCue> cues = kLevelCues[level_];
  const FireCue& cue = cues[phase_];
  if (frame_ != cue.frame) return 0;
  for (int32_t kind : cue.pieces)
    if (kind >= 0) spell::Piece(owner_, kind);
  if (cue.strike > 0.0f) spell::Hit(Caster(), cue.strike);
  // At level 1 the third cue, on frame 120, raises phase_ to 3, the size of the list, and the
  // spell ends.
  if (++phase_ < cues.size()) return 0;
  // A spent show plays nothing more.
  state_ = nullptr;
  return 1;
}

void CTEffectMagicFire::Cleanup() {
  static constexpr int32_t kKinds[] = {156, 157, 158, 167, 168, 169, 164, 163, 159, 161, 162, 172, 173, 170, 171};
  spell::StopKinds(kKinds, int(std::size(kKinds)), 1);
}

CTEffect* NewEffectMagicFire(int32_t kind, const VtgMatrix* owner, const void*) {
  // The level indexes the three-row tables, so the kind has to lie between 34 and 36.
  if (!owner) return nullptr;
  return new CTEffectMagicFire(owner, uint8_t(kind - 34));
}
