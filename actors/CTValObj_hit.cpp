// Attack windows, the damage number and the particles of a blow.
#include <cmath>

#include "actors/CTParticleSpawn.h"
#include "actors/CTValObj.h"

namespace actors {

namespace {

ParticleSpawner g_spawner = ParticleSpawnStandIn;
Se3DPlayer g_se3d = Se3DStandIn;

constexpr VtgVector kDamageColours[3] = {{0.2f, 1.0f, 1.0f, 1.0f}, {1.0f, 0.5f, 0.5f, 1.0f}, {0.3f, 1.0f, 0.3f, 1.0f}};

// Frame f = trunc(p x s) + 1 lies in [trunc(start x s), trunc(end x s)].
bool IsOpen(const HitWindow& w, float phase, float scale, int32_t* first, int32_t* last) {
  if (w.end == 0.0f) return false;
  const int32_t f = static_cast<int32_t>(phase * scale) + 1;
  *first = static_cast<int32_t>(w.start * scale);
  *last = static_cast<int32_t>(w.end * scale);
  return *first <= f && f <= *last;
}

}  // namespace

void SetParticleSpawner(ParticleSpawner spawner) { g_spawner = spawner ? spawner : ParticleSpawnStandIn; }
bool SpawnParticle(const CTParticleRequest& request) { return g_spawner(request); }
void SetSe3DPlayer(Se3DPlayer player) { g_se3d = player ? player : Se3DStandIn; }
int32_t PlaySe3D(int32_t id, const VtgVector& at) { return g_se3d(id, at); }

const HitWindow* CTValObj::ActivateHitWindow(int32_t index, int32_t i) {
  const AttackRecord* r = GetAttackRecord(index);
  if (!r || i < 0 || i >= kHitWindowCount) return nullptr;
  const HitWindow& w = r->windows[i];
  int32_t first = 0, last = 0;
  if (IsOpen(w, GetMotionPhase(), attackFrameScale, &first, &last)) {
    attackWindowBits |= static_cast<uint16_t>(1u << i);
    // A window of one frame strikes without marking its targets.
    if (CMActorHits* hits = GetActorHits(); hits && hitSphere) {
      if (last - first >= 1)
        hits->ChangeFlags(hitSphere, 0x4000, 0);
      else
        hits->ChangeFlags(hitSphere, 0, 0x4000);
    }
    return &w;
  }
  if (attackWindowBits & (1u << i)) attackWindowBits |= static_cast<uint16_t>(1u << (i + 8));
  return nullptr;
}

int32_t CTValObj::FindActiveHitWindow(int32_t index) {
  const AttackRecord* r = GetAttackRecord(index);
  if (!r) return -1;
  const float phase = GetMotionPhase();
  for (int32_t i = 0; i < kHitWindowCount; ++i) {
    int32_t first = 0, last = 0;
    if (IsOpen(r->windows[i], phase, attackFrameScale, &first, &last)) return i;
  }
  return -1;
}

bool CTValObj::IsPastCancelTime(int32_t index) {
  const AttackRecord* r = GetAttackRecord(index);
  return r && r->cancelTime <= GetMotionPhase();
}

float CTValObj::GetComboTime(int32_t index) {
  const AttackRecord* r = GetAttackRecord(index);
  if (!r || attackFrameScale == 0.0f) return 0.0f;
  return static_cast<float>(static_cast<int32_t>(r->comboTime * attackFrameScale)) / attackFrameScale;
}

void CTValObj::AddPendingDamage(int32_t damage, uint8_t kind) {
  const int32_t sum = damageValue + (damage > 0 ? damage : 0);
  damageValue = static_cast<uint16_t>(sum > 0xFFFF ? 0xFFFF : sum);
  damageDelay = 30;
  damageKind = kind;
}

void CTValObj::ShowPendingDamage() {
  if (damageValue == 0 || damageDelay == 0) return;
  if (--damageDelay != 0) return;
  VtgVector eye;
  if (!GetCameraPosition(&eye)) eye = position;
  SpawnDamageNumber(damageValue, damageKind, position, 0, eye);
  damageValue = 0;
}

void SpawnDamageNumber(int32_t value, int32_t colourKind, const VtgVector& position, uint32_t flags,
                       const VtgVector& eye) {
  VtgVector v{eye.x - position.x, 0.001f, eye.z - position.z, 0};
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  v.x /= length, v.y /= length, v.z /= length;
  const VtgVector step{-v.z * 2.0f, v.y * 2.0f, v.x * 2.0f, 0};
  VtgVector place{position.x + v.x * 10.0f - step.x, position.y + v.y * 10.0f - 3.0f - step.y,
                  position.z + v.z * 10.0f - step.z, 1};
  if (value > 9999) value = 9999;
  if (value < 0) value = 0;
  const VtgVector& colour = kDamageColours[colourKind >= 0 && colourKind < 3 ? colourKind : 1];
  bool shown = false;
  for (int32_t divisor = 1000; divisor >= 1; divisor /= 10) {
    const int32_t digit = value / divisor;
    value -= digit * divisor;
    if (digit != 0 || shown || divisor == 1) {
      shown = true;
      CTParticleRequest p;
      p.kind = 5;
      p.textureSet = digit + 3;
      p.position = place;
      p.colour = colour;
      p.flags = flags;
      SpawnParticle(p);
    }
    place.x += step.x, place.y += step.y, place.z += step.z;
  }
}

}  // namespace actors
