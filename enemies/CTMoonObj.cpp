/*
 * Swings the field's camera so that a party member and the player both stay in view. StateWait
 * repeats its lookup until the map's partner turns up; StateFollow then runs each frame, copying
 * the partner's position, letting the base ease its camera, adjusting eye and look by their
 * distance and handing the result to the world. Both states share m_pPartner, and the partner's
 * death ends the object.
 */
#include "enemies/CTMoonObj.h"

#include <cmath>

#include "enemies/KindCommon.h"
#include "iface/CMEnemyWorld.h"
#include "iface/COFieldProc.h"
#include "iface/CTValObj.h"
#include "rules/CTCharStatus.h"

namespace enemies {

namespace {

const CTLargeEnemy::StateHandler kStates[] = {
    KindState(&CTMoonObj::StateWait),
    KindState(&CTMoonObj::StateFollow),
};

int32_t Map() {
  CMEnemyWorld* w = GetEnemyWorld();
  return w ? w->MapNumber() : 0;
}

float Length(const VtgVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

CTMoonObj::CTMoonObj(VtgModelFile* model, CMPictureList* pictures, CMPackage* chain)
    : CTLargeEnemy(model, chain, pictures, nullptr, 0) {
  StartKind(*this, kStates, 2);
  m_bIgnoreSpecial = 1;  // it runs on through the field's scenes
  alpha = 0;
}

uint32_t CTMoonObj::StateWait() {
  const int32_t map = Map();
  // Other maps give -1, so no lookup is made and the object stays waiting.
  const int32_t kind = map == 48 ? 13 : map == 17 ? 7 : map == 80 ? 8 : -1;
  if (kind >= 0)
    if (COFieldProc* f = GetFieldProc()) m_pPartner = dynamic_cast<::CTValObj*>(f->FindObjectByKind(uint32_t(kind)));
  if (!m_pPartner || (*m_pPartner->GetParamFlags() & 0x80000)) return 0;
  state = kFollow;
  position = *m_pPartner->GetPosition();
  m_fCamEnemyLift = 5;
  m_fCamDistance = 40;
  InitBossCamera();
  return 0;
}

uint32_t CTMoonObj::StateFollow() {
  CMEnemyWorld* w = GetEnemyWorld();
  // The pointer found in StateWait is used without a new lookup, so it must stay valid while
  // following.
  if (!m_pPartner || m_pPartner->IsDead()) {
    if (w) w->SetBossCameraWord(1);
    m_bFinished = 1;
    return 0;
  }
  const int32_t map = Map();
  position = *m_pPartner->GetPosition();
  if (map == 80) position.y = 0.0465f;
  if (map == 17) position.y = 0.043868f;
  if (map == 48) position.y = -111.0f;
  // Three steps a frame: the camera eases three times as fast.
  for (int i = 0; i < 3; ++i) UpdateBossCamera();
  const VtgVector* cam = w ? w->CameraDirection() : nullptr;
  if (!w || !cam) return 0;
  const float limit = map == 48 ? 230.0f : 200.0f;
  float d = Length({m_vCamLook.x - m_vCamEye.x, m_vCamLook.y - m_vCamEye.y, m_vCamLook.z - m_vCamEye.z, 0});
  // The cap keeps limit - d from going negative: the sideways shift fades to zero at the limit and
  // does not reverse.
  if (d > limit) d = limit;
  const VtgVector s{-cam->z, 0, cam->x, 0};
  // At d = 100 with limit 200 the eye moves 12.6 along s, square to the camera direction, and the
  // look point 5.6 the other way.
  VtgVector eye{m_vCamEye.x + s.x * ((limit - d) * 0.126f), m_vCamEye.y, m_vCamEye.z + s.z * ((limit - d) * 0.126f), 0};
  const VtgVector look{m_vCamLook.x - s.x * ((limit - d) * 0.056f), m_vCamLook.y,
                       m_vCamLook.z - s.z * ((limit - d) * 0.056f), 0};
  const float k = (200.0f - d) * 0.0235f;
  eye.y += 3.5f + k;
  m_fCamEnemyLift = 5.0f + 2.3f * k;
  const float r = Length(eye);
  CTObj* player = w->PlayerObject();
  // An eye more than 240 from the origin is pulled back to 240, then blended towards a spot 30
  // beyond the player: r = 290 gives f = 0.5, and 320 or more gives 0.8. The eye's height is kept.
  if (map != 48 && r > 240.0f && player) {
    const VtgVector p = eye;
    eye = {p.x / r * 240.0f, p.y / r * 240.0f, p.z / r * 240.0f, 0};
    const VtgVector& pp = *player->GetPosition();
    const float pl = Length(pp);
    const VtgVector t = pl > 0 ? VtgVector{pp.x + pp.x / pl * 30, pp.y + pp.y / pl * 30, pp.z + pp.z / pl * 30, 0} : pp;
    const float f = std::fmin((r - 240.0f) * 0.01f, 0.8f);
    eye = {t.x * f + eye.x * (1 - f), 0, t.z * f + eye.z * (1 - f), 0};
    eye.y = p.y;
  }
  const float dl = Length({look.x - eye.x, look.y - eye.y, look.z - eye.z, 0});
  const VtgVector dir =
      dl > 0 ? VtgVector{(look.x - eye.x) / dl, (look.y - eye.y) / dl, (look.z - eye.z) / dl, 0} : *cam;
  w->SetBossCamera(eye, dir);
  return 0;
}

}  // namespace enemies
