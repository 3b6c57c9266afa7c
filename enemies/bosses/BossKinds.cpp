#include "enemies/bosses/BossKinds.h"

#include "core/Trace.h"
#include "enemies/EnemyFactory.h"
#include "enemies/KindCommon.h"
#include "enemies/bosses/CTBossBankou.h"
#include "enemies/bosses/CTBossBya.h"
#include "enemies/bosses/CTBossGnb.h"
#include "rules/CTCharStatus.h"

namespace enemies {

void SetUpBoss(CTLargeEnemy& e, const EnemyMakeArgs& a) {
  if (e.status) e.status->Init(a.params.Kind(), a.params.Variant());
  const float s = GeneralScale(a.info ? a.info->preScale : 1.0f);
  e.SetScale(s, s, s);
  e.position = a.position;
  SetYaw(e, a.position.w);
  e.m_vHome = e.position;
  e.m_nDefeatFlag = a.params.FlagNumber();
  e.m_nGroup = a.params.Group();
  e.m_nVariant = a.params.Variant();
  e.m_cSense.m_fSightRange = a.params.SightRange();
  e.m_cSense.m_fNearRange = a.params.NearRange();
  e.m_cSense.m_bUseCone = a.useCone ? 1 : 0;
  if (a.alerted) e.m_cSense.m_bAlerted = 1;
}

void TraceBoss(const char* name, const CTLargeEnemy& e) {
  if (!TraceOn(TraceTopic::kEnemies)) return;
  TraceLine(TraceTopic::kEnemies, "boss=%s state=%u pos=%.2f,%.2f,%.2f", name, unsigned(e.state), double(e.position.x),
            double(e.position.y), double(e.position.z));
}

void RegisterBossKinds() {
  RegisterEnemyKind(0x5c, MakeBossGnb);
  RegisterEnemyKind(0x5e, MakeBossBya);
  RegisterBankou();
}

}  // namespace enemies
