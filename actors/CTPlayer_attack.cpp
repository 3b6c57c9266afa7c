// The player's attacks, techniques, element beasts and items.
#include "actors/CTPlayer.h"

namespace actors {

int32_t CTPlayer::TryActions(ActorRecord& r) {
  if (TryLedgeJump(r) || TryTalk(r) || TryFall(r)) return 1;
  return 0;
}

int32_t CTPlayer::ProbeFront(ActorRecord&) { return -1; }
int32_t CTPlayer::TryChainAttack(ActorRecord&) { return 0; }
int32_t CTPlayer::TrySwordThrow(ActorRecord&) { return 0; }
int32_t CTPlayer::TryCharge(ActorRecord&) { return 0; }
int32_t CTPlayer::TryItem(ActorRecord&) { return 0; }
int32_t CTPlayer::TryRecover(ActorRecord&) { return 0; }
void CTPlayer::SummonBeast(int32_t, int32_t) {}
void CTPlayer::OnBeastHit(const VtgVector&, float) {}
void CTPlayer::EndEffects() {}
void CTPlayer::StartCatchPose() {}
void CTPlayer::StartRoll(ActorRecord&) {}
void CTPlayer::ForceRoll() {}
void CTPlayer::EnterFinisher(ActorRecord&) {}
void CTPlayer::StateChain(ActorRecord&) {}
void CTPlayer::StateRoll(ActorRecord&) {}
void CTPlayer::StateRecoil(ActorRecord&) {}
void CTPlayer::StateSideStep(ActorRecord&) {}
void CTPlayer::StateThrow(ActorRecord&) {}
void CTPlayer::StateCharge(ActorRecord&) {}
void CTPlayer::StateBeast(ActorRecord&) {}
void CTPlayer::StateCatch(ActorRecord&) {}
void CTPlayer::StateContext(ActorRecord&) {}
void CTPlayer::StateItem(ActorRecord&) {}
void CTPlayer::StateFinisher(ActorRecord&) {}

}  // namespace actors
