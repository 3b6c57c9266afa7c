// The player's spawn, scene, level-up and death states.
#include "actors/CTPlayer.h"

namespace actors {

void CTPlayer::UpdateStatusEvents(ActorRecord&) {}
int32_t CTPlayer::StartSwordScene(const VtgVector&) { return 0; }
void CTPlayer::StateSceneStart(ActorRecord&) {}
void CTPlayer::StateSceneEnd(ActorRecord&) {}
void CTPlayer::StateSpawn(ActorRecord& r) { r.state = kPlayerStand; }
void CTPlayer::StatePoison(ActorRecord&) {}
void CTPlayer::StateShiver(ActorRecord&) {}
void CTPlayer::StateDeath(ActorRecord&) {}
void CTPlayer::StateVersusStart(ActorRecord&) {}
void CTPlayer::StateSwordDraw(ActorRecord&) {}

}  // namespace actors
