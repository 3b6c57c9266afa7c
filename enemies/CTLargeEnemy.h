// The base of every enemy that is not a human-like actor: the large kinds,
// the bosses, the ambient animals and the escort camera object. A kind gives
// its state table and its Think and OnHit; the base runs hit-stop, received
// hits and their reactions, the summed damage number, the motion and its
// root, culling, shade and two sound channels.
#pragma once

#include <cstdint>

#include "enemies/EnemySense.h"
#include "iface/CTObj.h"
#include "particles/CTParticle.h"
#include "vtg/VtgMath.h"

class CMPackage;
class CMPictureList;
class CTCharStatus;
class CTMotionPlayer;
struct VtgModelFile;
struct VtgPacket;

namespace enemies {

class CTLargeEnemy : public CTObj {
 public:
  using StateHandler = uint32_t (CTLargeEnemy::*)();

  // Without a motion prefix the enemy has no motion player.
  CTLargeEnemy(VtgModelFile* model, CMPackage* package, CMPictureList* pictures, const char* motionPrefix,
               uint32_t motionCount);
  ~CTLargeEnemy() override;
  CTLargeEnemy(const CTLargeEnemy&) = delete;
  CTLargeEnemy& operator=(const CTLargeEnemy&) = delete;

  // 1 when the field is to remove the enemy.
  virtual uint32_t Update();
  virtual void DrawOpaque(VtgPacket* packet);
  virtual void DrawTranslucent(VtgPacket* packet);
  virtual void Think() = 0;
  virtual void DrawModel(VtgPacket* packet);
  virtual void OnHit() = 0;
  virtual void UpdateExtras() {}
  // 1 when a hit was taken this frame.
  virtual int32_t ProcessHit();
  virtual void ShowDamageNumber();
  virtual void OverrideBones() {}
  virtual int32_t GetExtraIndex() { return -1; }
  virtual void UpdateBossCamera();
  virtual void GetRootMotionVelocity(VtgVector* out);

  void MoveBy(const VtgVector& velocity);
  // The record struck (a sphere of the field's hit registry), or null.
  void* AttackSphere(const VtgVector& centre, uint32_t hitType, float power, float radius, void* arg);
  // True while the object is a live large enemy (particles name their
  // owners by address).
  static bool IsLive(const void* object);
  void InitBossCamera();
  void ReactToHit(uint32_t directionCode, const VtgVector& position, int32_t reaction);
  // The reaction a hit of the record's type gives (-1 asked of ReactToHit).
  int32_t DeriveReaction() const;
  // False, and the palette left alone, when the texture or the data is
  // missing or the data is shorter than 256 colours.
  bool ApplyActPalette(const char* textureName, const char* actName);
  int32_t PlayChannelSe(int32_t soundId, const VtgVector* position, int32_t channel);
  void StopChannelSe(int32_t channel);
  void CreateHpGauge();

  // CTObj.
  VtgVector* GetPosition() override { return &position; }
  void SetAlpha(float a) override { alpha = a; }
  void SetScale(float x, float y, float z) override { scale = {x, y, z, 0}; }
  void SetRefreshMark(uint8_t mark) override { refreshMark = mark; }
  VtgMatrix* GetWorldMatrix() override { return &world; }
  CTMotionPlayer* GetMotionPlayer() override { return motion; }
  void ShowNode(const char*) override {}
  void HideNode(const char*) override {}

  // The placed-object part.
  VtgMatrix world;
  VtgVector rotation{0, 0, 0, 0};
  VtgVector position{0, 0, 0, 0};  // w the facing yaw
  VtgVector scale{1, 1, 1, 0};
  VtgModelFile* model;
  CTMotionPlayer* motion = nullptr;
  uint32_t state = 0;
  uint8_t inShadow = 0;
  uint8_t refreshMark = 0;
  float alpha = 1.0f;
  float brightness = 0.5f;
  float materialAlpha = 0.01f;
  CTCharStatus* status = nullptr;

  EnemySense m_cSense;
  VtgVector m_vCamFocusA{}, m_vCamFocusB{}, m_vCamLook{}, m_vCamEye{};
  float m_fCamEnemyLift = 14.0f;
  float m_fCamPlayerLift = 15.0f;
  float m_fCamDistance = 70.0f;
  float m_fCamOrbit = 0;
  uint8_t m_bCounted = 0;
  uint8_t m_nGroup = 0;
  VtgQuat m_qYaw{};
  VtgQuat m_qOrientation{0, 0, 0, 1};
  VtgVector m_vRootPrev{};
  uint8_t m_bRootRotDirty = 1;
  ParticleRef m_pHpGauge;
  uint8_t m_bNoPush = 0;
  const StateHandler* m_pStateTable = nullptr;
  uint32_t m_nStateCount = 0;
  void* m_pHitObj = nullptr;  // a sphere of the field's hit registry
  VtgVector m_vHome{};
  VtgVector m_vRoot{};
  float m_fRootHeightIn = 0;
  uint16_t m_nHitGuard = 0;
  uint16_t m_nStep = 0;
  uint16_t m_nHitStop = 0;
  uint16_t m_nDefeatFlag = 0;
  uint8_t m_aBodyBones[32];
  float m_fRootHeight = 0;
  ParticleRef m_pShadow;
  float m_fMoveSpeed = 0;
  float m_fHitYaw = 0;
  uint8_t m_nDamageDelay = 0;
  uint16_t m_nDamageSum = 0;
  float m_fRadius = 15.0f;
  uint8_t m_bNoSparks = 0;
  uint8_t m_bNoCull = 0;
  uint8_t m_bCulled = 1;
  uint8_t m_bFinished = 0;
  uint8_t m_bWideHitMask = 0;
  uint8_t m_bUseQuat = 0;
  int8_t m_nRootBone = -1;
  uint8_t m_nHitSide = 0;
  uint8_t m_bRootHeight = 0;
  uint8_t m_bRootLock = 0;
  uint8_t m_bKeepMatrix = 0;
  uint8_t m_nVariant = 0;
  uint8_t m_nSubKind = 0;
  uint8_t m_nTick8 = 0;
  uint8_t m_bInvincible = 0;
  uint8_t m_bNoDamage = 0;
  uint16_t m_nTick = 0;
  uint8_t m_aSeStop[2] = {0, 0};
  int32_t m_aSeHandle[2] = {-1, -1};
  int32_t m_aSeId[2] = {-1, -1};
  uint8_t m_bFrozen = 0;
  uint8_t m_bIgnoreSpecial = 0;
  const VtgVector* m_aSePos[2];
  int32_t traceId;  // numbered with the actors
};

// A kind's own state handler as the base's state table holds it.
template <class Kind>
constexpr CTLargeEnemy::StateHandler KindState(uint32_t (Kind::*handler)()) {
  return static_cast<CTLargeEnemy::StateHandler>(handler);
}

// The 256 colours of an ".act" table as palette entries 0xFF000000 | b << 16
// | g << 8 | r; false for data shorter than 768 bytes.
bool ActPaletteEntries(const uint8_t* data, uint32_t size, uint32_t out[256]);

}  // namespace enemies
