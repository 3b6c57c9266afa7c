// The player's control and movement states.
#include "actors/CTPlayer.h"

namespace actors {

int32_t CTPlayer::ReadMoveInput() { return 0; }
float CTPlayer::TurnDesiredYaw() { return moveInput; }
void CTPlayer::StartMove() {}
int32_t CTPlayer::UpdateStance(ActorRecord&) { return 0; }
int32_t CTPlayer::TryTalk(ActorRecord&) { return 0; }
void CTPlayer::UpdateTalkMarker(ActorRecord&) {}
void CTPlayer::UpdateLookTarget(ActorRecord&) {}
int32_t CTPlayer::TryLedgeJump(ActorRecord&) { return 0; }
int32_t CTPlayer::TryFall(ActorRecord&) { return 0; }
void CTPlayer::SplashOnLanding(ActorRecord&) {}
void CTPlayer::AddBreadcrumbs(uint8_t) {}
void CTPlayer::TurnToward(float, float) {}
void CTPlayer::StateStand(ActorRecord&) {}
void CTPlayer::StateWalkRun(ActorRecord&) {}
void CTPlayer::StateStop(ActorRecord&) {}
void CTPlayer::StateFall(ActorRecord&) {}
void CTPlayer::StateTalkStop(ActorRecord&) {}
void CTPlayer::StateLedgeJump(ActorRecord&) {}
bool CTPlayer::UpdateLongIdle(ActorRecord&) { return false; }
bool CTPlayer::IsHealthy() { return true; }

}  // namespace actors
