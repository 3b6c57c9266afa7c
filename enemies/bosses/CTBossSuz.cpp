/*
 * Flies a boss bird around the player, lets it attack, and brings it down to walk when it is
 * beaten back. Think picks an attack from hover or circling, the state methods set the speed and
 * call Fly, and Fly turns steering into position. The hit methods break into this by changing the
 * state. UpdateExtras then builds the world matrix from yaw, pitch and roll, and only after that
 * bends the feathers, places the sparks and recolours the fire. Heights run downwards: a smaller y
 * is higher.
 */
#include "enemies/bosses/CTBossSuz.h"

#include <cmath>
#include <cstring>

#include "actors/CTPlayer.h"
#include "core/Random.h"
#include "enemies/EnemyFactory.h"
#include "enemies/EnemyState.h"
#include "enemies/KindCommon.h"
#include "enemies/LargeKindMaker.h"
#include "graphics/CMPackage.h"
#include "graphics/CMPictureList.h"
#include "graphics/CMTexRegistry.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMActorHits.h"
#include "iface/CMEnemyWorld.h"
#include "iface/CMEventFlags.h"
#include "iface/CMSoundMng.h"
#include "iface/COFieldProc.h"
#include "math/MathUtil.h"
#include "particles/ParticleSpawn.h"
#include "platform/Exit.h"
#include "rules/CTCharStatus.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgMotion.h"

namespace enemies {

namespace {

constexpr float kPi = kKindPi;
constexpr float kFloorY = -215.0f;
constexpr float kCentreX = -28.0f, kCentreZ = 400.0f;
// Grouped as four A bones, six B and six C, which start at indices 0, 4 and 10. The bending in
// UpdateExtras relies on those starts.
const char* const kFeatherNames[CTBossSuz::kFeatherBones] = {
    "Bip ponny A1", "Bip ponny A2", "Bip ponny A3", "Bip ponny A4", "Bip ponny B1", "Bip ponny B2",
    "Bip ponny B3", "Bip ponny B4", "Bip ponny B5", "Bip ponny B6", "Bip ponny C1", "Bip ponny C2",
    "Bip ponny C3", "Bip ponny C4", "Bip ponny C5", "Bip ponny C6"};

// The bird that the shadow hook draws; null while there is none.
CTBossSuz* g_suz = nullptr;
// The largest pitch rate Fly allows, eased by it toward the value of the current flight mode.
float g_cruise = 0.035f;

using Handler = CTLargeEnemy::StateHandler;

// Looked up by state number, so the handlers must stand in the order of the state enum. Unused
// numbers still need an entry, which is StateEmpty.
const Handler* StateTable() {
  static const Handler table[CTBossSuz::kStateCount] = {
      KindState(&CTBossSuz::StateInit),           KindState(&CTBossSuz::StateHover),
      KindState(&CTBossSuz::StateAwaitFight),     KindState(&CTBossSuz::StateAwaitCircling),
      KindState(&CTBossSuz::FlyAwayCore),         KindState(&CTBossSuz::StateFlyAwaySwoopA),
      KindState(&CTBossSuz::StateFlyAwayCircle),  KindState(&CTBossSuz::StateStompRun),
      KindState(&CTBossSuz::StateCircle),         KindState(&CTBossSuz::StateSwoopA),
      KindState(&CTBossSuz::StateSwoopB),         KindState(&CTBossSuz::StateScreech),
      KindState(&CTBossSuz::StateSettle),         KindState(&CTBossSuz::StateEmpty),
      KindState(&CTBossSuz::StateFireballs),      KindState(&CTBossSuz::StateDown),
      KindState(&CTBossSuz::StateReturnToCentre), KindState(&CTBossSuz::StateFall),
      KindState(&CTBossSuz::StateLevelOut),       KindState(&CTBossSuz::StateGrounded),
      KindState(&CTBossSuz::StateWalk),           KindState(&CTBossSuz::StateTakeOff),
      KindState(&CTBossSuz::StateClimb),          KindState(&CTBossSuz::StateTurn),
      KindState(&CTBossSuz::StateEmpty),          KindState(&CTBossSuz::StateDying),
      KindState(&CTBossSuz::StateEmpty)};
  return table;
}

// The axis must have length 1. The half angle is what a quaternion stores: pi about y gives (0, 1,
// 0, 0).
VtgQuat AxisQuat(float x, float y, float z, float angle) {
  const float s = std::sin(angle * 0.5f);
  return {x * s, y * s, z * s, std::cos(angle * 0.5f)};
}

// With w = 0 the vector is only rotated and scaled; with w = 1 the matrix's translation is added
// too.
VtgVector Apply(const VtgMatrix& m, float x, float y, float z, float w) {
  const VtgVector v{x, y, z, w};
  VtgVector out;
  VtgMath__MtxApplyVec4(&out, &m, &v);
  return out;
}

float Len(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

void PlayOnce(CTLargeEnemy& e, uint32_t m, float speed) {
  if (e.motion) e.motion->PlayOnce(m, speed);
}

void HitFlagsOf(void* sphere, uint32_t set, uint32_t clear) {
  CMActorHits* hits = GetActorHits();
  if (hits && sphere) hits->ChangeFlags(sphere, set, clear);
}

}  // namespace

CTBossSuz* GetBossSuz() { return g_suz; }
float& SuzCruiseSpeed() { return g_cruise; }

// The hook is a plain function without an object, so it finds the bird through g_suz.
void DrawSuzShadowHook(VtgPacket* packet) {
  if (g_suz) g_suz->DrawShadow(packet);
}

// Order matters in the set-up: the bird is posed in motion 18 before the feather rest matrices are
// copied, because they are read from that pose. The draw hook comes last, when g_suz and the
// shadow model are in place.
CTBossSuz::CTBossSuz(VtgModelFile* model, CMPackage* package, CMPictureList* pictures, const char* motionPrefix,
                     uint32_t motionCount)
    : CTLargeEnemy(model, package, pictures, motionPrefix, motionCount) {
  StartKind(*this, StateTable(), kStateCount);
  const VtgVector shadowAt{-30.05f, -227.73f, 401.27f, 0};
  m_pShadow = ParticleRef(SpawnFollowingParticleWithAlpha(67, 1, &shadowAt, nullptr, &alpha));
  m_cSense.m_fScale = 2.5f;
  m_cSense.m_bAlwaysAttack = 1;
  m_cSense.m_nReslotOdds = 1;
  m_fRadius = 15.0f;
  m_bNoSparks = m_bNoCull = m_bWideHitMask = 1;
  PoseInMotion(*this, 18);
  m_nRootBone = MotionTrack(motion, "Bip01");
  m_bUseQuat = 1;
  m_bRootLock = 1;
  m_bRootHeight = 0;
  m_fRootHeight = 0;
  m_bRootRotDirty = 1;
  m_qOrientation = {0, 0, 0, 1};
  m_fCamDistance = 138.0f;
  CMEnemyWorld* w = GetEnemyWorld();
  CMPackage* chain = w ? w->PackageChain() : package;
  m_pShadowModel = static_cast<VtgModelFile*>(CMPackage::FindData(chain, "suz_shadow.vtr"));
  if (!m_pShadowModel) EnemyLog("suz: no suz_shadow.vtr, the projected shadow is off");
  // The chain is given the address of the anchor, so UpdateExtras moves the tail simply by writing
  // m_vChainAnchor.
  m_cChain.Init(&m_vChainAnchor, kChainPoints, 10.0f);
  // Node numbers are kept in 8 signed bits: a missing node stays negative, but an index above 127
  // would not fit.
  m_nRootNode = int8_t(FindNode(*this, "Bip01"));
  m_nHeadNode = int8_t(FindNode(*this, "Bip01 Head"));
  VtgMath__MtxIdentity(&m_mBody);
  for (int i = 0; i < kFeatherBones; ++i) {
    m_aFeatherNodes[i] = int8_t(FindNode(*this, kFeatherNames[i]));
    // A bone that the model lacks keeps an identity rest matrix and is skipped when the tail is
    // bent.
    VtgMath__MtxIdentity(&m_aFeatherRest[i]);
    if (m_aFeatherNodes[i] >= 0 && motion && motion->localMatrices)
      m_aFeatherRest[i] = motion->localMatrices[m_aFeatherNodes[i]];
  }
  m_nFeatherAnchor = m_aFeatherNodes[0];
  m_aHandNodes[0] = int8_t(FindNode(*this, "Bip01 R Hand"));
  m_aHandNodes[1] = int8_t(FindNode(*this, "Bip01 L Hand"));
  m_aForeArmNodes[0] = int8_t(FindNode(*this, "Bip01 R ForeArm"));
  m_aForeArmNodes[1] = int8_t(FindNode(*this, "Bip01 L ForeArm"));
  m_aFootNodes[0] = int8_t(FindNode(*this, "Bip01 R Foot"));
  m_aFootNodes[1] = int8_t(FindNode(*this, "Bip01 L Foot"));
  if (model) {
    // A model without its fire material is broken content: the run ends.
    m_pFireMaterial = VtgModel__FindMaterial(&model->root, "Material0002");
    if (!m_pFireMaterial) {
      VtgDebug__Printf("Not found material \"%s\"\n", "Material0002");
      hostexit::ExitGame(1);
    } else {
      m_pFireLayer = VtgMaterial__GetLayer(m_pFireMaterial, 0);
      if (!m_pFireLayer) {
        VtgDebug__Printf("Not found Layer %d\n", 0);
        hostexit::ExitGame(1);
      }
    }
  }
  CMTextureMng* textures = CMTextureMng::Get();
  m_pFirePicture = textures ? textures->Find("suz_hane_fire") : nullptr;
  // A picture without a colour table counts as missing, since the recolouring works on the table's
  // entries.
  if (m_pFirePicture && !CMPictureList::GetClut(m_pFirePicture)) m_pFirePicture = nullptr;
  if (m_pFirePicture)
    for (uint32_t i = 0; i < 16; ++i) m_aFireClut[i] = CMPictureList::GetClutEntry(m_pFirePicture, i);
  else
    EnemyLog("suz: no suz_hane_fire picture, the fire feathers keep their colour");
  if (CMSoundMng* s = GetSoundMng()) s->SetDistanceRange(0, 400.0f, 400.0f);
  g_suz = this;
  m_fVerticalSpeed = -8.0f;
  if (COFieldProc* f = GetFieldProc()) f->SetDrawHook(DrawSuzShadowHook);
}

// The shield disc follows a column of m_mBody inside this object, so the link has to end before
// the memory goes. g_suz is cleared only if it still points to this bird.
CTBossSuz::~CTBossSuz() {
  EndShieldFollow();
  if (COFieldProc* f = GetFieldProc()) f->SetDrawHook(nullptr);
  if (g_suz == this) g_suz = nullptr;
  m_cChain.Free();
}

// The link goes back to the world that made it, which is why that world is remembered beside it. A
// second call finds null and does nothing.
void CTBossSuz::EndShieldFollow() {
  if (m_pShieldLink && m_pShieldWorld) m_pShieldWorld->EndFadingDiscFollow(m_pShieldLink);
  m_pShieldLink = nullptr;
  m_pShieldWorld = nullptr;
}

// Without a target the bird's own position is returned, so directions worked out from it have
// length 0 and callers must guard their divisions.
VtgVector CTBossSuz::PlayerPos() const {
  const VtgVector* t = TargetPosition(*this);
  return t ? *t : position;
}

float CTBossSuz::RootTrackHeight() const { return motion ? motion->rootPosition.z : 0.0f; }

void CTBossSuz::SetBattle(bool second) {
  CMEnemyWorld* w = GetEnemyWorld();
  if (auto* p = w ? dynamic_cast<actors::CTPlayer*>(w->PlayerObject()) : nullptr) {
    p->inBattle = 1;
    p->keepSwordOut = second ? 1 : 0;
  }
}

void CTBossSuz::HitFlags(uint32_t set, uint32_t clear) { HitFlagsOf(m_pHitObj, set, clear); }

void CTBossSuz::Guard(uint16_t frames) {
  m_nHitGuard = frames;
  HitFlags(8, 0);
}

void CTBossSuz::SetTarget(float r, float g, float b, float a) {
  m_aTargetColour[0] = r, m_aTargetColour[1] = g, m_aTargetColour[2] = b, m_aTargetColour[3] = a;
}

// Think: picks the next attack from hover and circling.
void CTBossSuz::Think() {
  // Drops the end mark of the playing channel, so that a looping motion can report its next end.
  if (motion) motion->channels[motion->current].flags &= uint16_t(~kMotionEnded);
  if (state != kHover && state != kCircle) return;
  ReleaseAttacker(*this);
  const int32_t r = AiDecision(*this, 48.0f);
  if (r != kSenseMove && r != kSenseAttack) return;
  // Cleared before the draw below, so a refused attack also starts a new wait.
  m_cSense.m_nTimer = 0;
  if (GetRandom(10) < 7) return;
  // The low two bits give a cycle of four: stomp, swoop A, one of those two by chance, swoop B. A
  // count of 6 gives 2, the chance case. The count moves on only when an attack is chosen.
  switch (m_nAttackCount & 3) {
    case 0:
      state = kFlyAwayStomp;
      break;
    case 1:
      state = kFlyAwaySwoopA;
      break;
    case 2:
      state = GetRandom(2) == 0 ? kFlyAwayStomp : kFlyAwaySwoopA;
      break;
    default:
      state = kSwoopB;
      m_nStep = 0;
      break;
  }
  // Motion 5 is left alone if it is already current, which avoids a restart.
  if (CurrentMotion(*this) != 5) Blend(*this, 5, 1.0f, 0.1f);
  ++m_nAttackCount;
}

// Hurts the bird only during the screech or the return to the centre. In other states the blow
// raises the shield and a guard of 30, and while m_nDownTimer runs the blow is ignored.
void CTBossSuz::OnBodyHit() {
  if (m_nDownTimer != 0) return;
  HitFlags(0, 0x80);
  if (state != kScreech && state != kReturnToCentre) {
    // A glancing blow: the shield flashes up and the bird cannot be hurt.
    m_nHitGuard = 30;
    HitFlags(8, 0);
    if (CMEnemyWorld* w = GetEnemyWorld()) {
      const VtgVector pp = PlayerPos();
      VtgVector dir{pp.x - position.x, pp.y - position.y, pp.z - position.z, 0};
      const float l = Len(dir.x, dir.y, dir.z);
      // Points from the bird to the player so that the disc faces him. Equal positions leave the
      // zero vector rather than dividing by 0.
      if (l > 0) dir = {dir.x / l, dir.y / l, dir.z / l, 0};
      VtgMatrix turn;
      MakeMatrixFromDirection(&turn, &dir);
      // One link is held at a time, so the earlier disc is let go before the next is made.
      EndShieldFollow();
      m_pShieldLink = w->MakeFadingDisc("suz_kyutai.vtr", turn, m_mBody.col[3], 0.1f, &m_mBody.col[3]);
      if (m_pShieldLink) m_pShieldWorld = w;
    }
    return;
  }
  ReactToHit(BlowCode(*this), BlowPoint(*this, 0.15f, 0.85f, 0, {}, 0), -1);
  const uint32_t kind = BlowKind(*this);
  if (kind == 9) {
    GatedSe(154, 1, position);
  } else if (kind == 21) {
    HitFlags(0, 0x80);
    PlayOnce(*this, 4, 1.0f);
    state = kReturnToCentre;
    // The return starts from a clean count. Root height, rearing and diving are switched off with
    // it, since a running dive would overwrite the position in UpdateExtras each frame.
    m_fTimer = 0;
    SetBattle(true);
    m_cSense.m_bAlerted = 1;
    m_bRootHeight = 0;
    m_fRootHeight = 0;
    m_bRear = m_bDive = 0;
    GatedSe(155, 1, position);
  }
}

void CTBossSuz::OnHit() {
  HitFlags(0, 0x80);
  // The side the blow came from: 1 ahead, 0 behind, 3 and 2 the flanks.
  const float off = GetAngleDelta(WrapAngle(-kKindHalfPi - Yaw(*this)), m_fHitYaw);
  // Splits the circle into quarters: under 45 degrees off gives 1, 135 or more gives 0, and
  // between them the sign decides, so +90 degrees is 3 and -90 is 2. The motion tables below are
  // indexed by this number.
  const uint32_t s = std::fabs(off) < kPi / 4 ? 1u : std::fabs(off) >= 3 * kPi / 4 ? 0u : off >= 0 ? 3u : 2u;
  const int32_t hp = status ? status->GetHp() : 1;
  const uint32_t kind = BlowKind(*this);
  const int32_t cls = BlowClass(*this);
  // While a living bird is levelling out or grounded, a blow still shows its effect but changes
  // neither motion nor state.
  const bool landing = (state == kLevelOut || state == kGrounded) && hp > 0;
  if (!landing) {
    const bool strong = kind == 9 || kind == 21 || cls != 0;
    if (m_bWalk) {
      // On foot, a damage sum of 101 or a blow of kind 21 knocks the bird down, but m_bDowned
      // allows that once. With no health left it falls in any case; otherwise it flinches.
      if (((m_nDamageSum >= 101 || kind == 21) && !m_bDowned) || hp == 0) {
        static constexpr uint32_t kKnockDown[4] = {15, 17, 0, 16};
        PlayOnce(*this, kKnockDown[s], 1.0f);
        m_bWalk = 0;
        state = kDown;
        m_nHitGuard = 60;
        m_fTimer = 0;
        HitFlags(8, 0);
        m_bDowned = 1;
      } else {
        static constexpr uint32_t kFlinch[4] = {21, 23, 20, 22};
        state = kGrounded;
        PlayOnce(*this, kFlinch[s], 1.0f);
      }
    } else {
      if (hp == 0) {
        // The long guard keeps further blows off while the dead bird comes down.
        m_nHitGuard = 255;
        state = kDown;
      }
      PlayOnce(*this, strong ? 27 : 19, 1.0f);
    }
    SetBattle(true);
  }
  const VtgVector p = BlowPoint(*this, 0.6f, 0.4f, 15.0f, {}, 0);
  BossBlowReaction(*this, BlowCode(*this), p, kind);
  if (!landing) GatedSe(cls != 0 ? 155 : 154, 1, position);
}

// Works as a delay line: the values shift down by one, the newest is the last one plus delta, and
// the oldest is returned. Fly shows the newest heading but travels along the oldest, so the body
// turns before its path does.
float CTBossSuz::PushHeading(float delta) {
  for (int i = 0; i < kHistory - 1; ++i) m_aHeading[i] = m_aHeading[i + 1];
  m_aHeading[kHistory - 1] = WrapAngle(m_aHeading[kHistory - 1] + delta);
  return m_aHeading[0];
}

// The same delay for the pitch: the nose rises or dips some frames before the height follows.
float CTBossSuz::PushPitch(float delta) {
  for (int i = 0; i < kHistory - 1; ++i) m_aPitch[i] = m_aPitch[i + 1];
  m_aPitch[kHistory - 1] = WrapAngle(m_aPitch[kHistory - 1] + delta);
  return m_aPitch[0];
}

// One frame of flight. The mode chooses how far from the target's direction the bird steers and
// how fast it may pitch; heightOffset is added to the floor height to give the height it seeks, so
// -120 means y = -335. Mode 0 adds no turn, and a mode outside 0 to 8 is treated as 0.
void CTBossSuz::Fly(int32_t mode, float heightOffset) {
  struct Mode {
    float g;  // < 0: the offset stays
    float stepGoal, cruise;
  };
  static constexpr Mode kModes[9] = {{-1, 0, 0.02f},   {0.6f, 0.04f, 0.02f}, {0.45f, 0.04f, 0.02f},
                                     {0.3f, 0.04f, 0.02f}, {1.0f, 0.04f, 0.035f}, {0, 0.1f, 0.04f},
                                     {0, 0.1f, 0.05f},   {0, 0.1f, 0.035f},  {0.45f, 0.04f, 0.035f}};
  const Mode& m = kModes[mode < 0 || mode > 8 ? 0 : mode];
  // Every fourth frame asks for a wing-tip spark, by turns: frame 4 gives 2, frame 8 gives 1.
  // UpdateExtras serves the request and clears it.
  if (mode != 7 && m_nFrame % 4 == 0) m_nSparkRequest = uint8_t(1 + (m_nFrame / 4) % 2);
  if (mode != 0) {
    m_fCircleStep += (m.stepGoal - m_fCircleStep) * 0.2f;
    // The sign of the present offset is kept, so the bird goes on circling on the same side. A
    // share of 0.6 means 1.88 radians, or 108 degrees, off the direction of the target.
    const float goal = (m_fCircleOffset >= 0 ? 1.0f : -1.0f) * m.g * kPi;
    if (m_fCircleOffset < goal)
      m_fCircleOffset = std::fmin(m_fCircleOffset + m_fCircleStep, goal);
    else if (m_fCircleOffset > goal)
      m_fCircleOffset = std::fmax(m_fCircleOffset - m_fCircleStep, goal);
  }
  g_cruise += (m.cruise - g_cruise) * 0.15f;
  const float pitchNow = m_aPitch[kHistory - 1];
  // A larger y is lower, so this is the case of being too low, and the pitch is driven negative to
  // climb. Once past 0.05 the rate decays instead of growing, which stops the nose from tipping
  // further and further.
  if (position.y > kFloorY + heightOffset) {
    if (pitchNow > -0.05f)
      m_fPitchRate -= 0.01f;
    else
      m_fPitchRate *= 0.85f;
    if (m_fPitchRate < -g_cruise) m_fPitchRate = -g_cruise;
  } else {
    if (pitchNow < 0.05f)
      m_fPitchRate += 0.01f;
    else
      m_fPitchRate *= 0.85f;
    if (m_fPitchRate > g_cruise) m_fPitchRate = g_cruise;
  }
  const float oldPitch = PushPitch(m_fPitchRate);
  float delta = 0;
  if (mode == 8) {
    // Mode 8 steers to the arena's centre instead of the player, closing a tenth of the angle each
    // frame.
    delta = GetAngleDelta(m_aHeading[kHistory - 1], WrapAngle(std::atan2(kCentreZ - position.z, kCentreX - position.x))) * 0.1f;
  } else if (mode != 0) {
    delta = GetAngleDelta(m_aHeading[kHistory - 1], WrapAngle(TargetAngle(*this) + m_fCircleOffset)) * 0.1f;
  }
  const float oldHeading = PushHeading(delta);
  SetYaw(*this, -kKindHalfPi - m_aHeading[kHistory - 1]);
  m_fPitch = m_aPitch[kHistory - 1];
  // Banks into the turn: an offset of 0.5 asks for a roll of -0.3, and large offsets stop at 0.6
  // either way.
  const float goalRoll = ClampAbs(-0.6f * m_fCircleOffset, 0.6f);
  m_fRollRate *= 0.92f;
  const float gap = std::fabs(goalRoll - m_fRoll);
  if (gap > 0.01f) {
    // Brakes the roll near its goal: a gap of 0.1 cuts the rate to 0.6 of itself. Passing the goal
    // snaps the roll onto it, so it cannot swing about it.
    if (gap < 0.2f) m_fRollRate *= 3.0f * gap + 0.3f;
    if (goalRoll < m_fRoll) {
      if (m_fRollRate > -0.04f) m_fRollRate -= 0.008f;
      m_fRoll += m_fRollRate;
      if (m_fRoll <= goalRoll) m_fRoll = goalRoll, m_fRollRate *= 0.7f;
    } else {
      if (m_fRollRate < 0.04f) m_fRollRate += 0.008f;
      m_fRoll += m_fRollRate;
      if (m_fRoll >= goalRoll) m_fRoll = goalRoll, m_fRollRate *= 0.7f;
    }
  }
  const float cp = std::cos(oldPitch);
  // Uses the delayed heading and pitch returned by the two history methods, not the ones shown by
  // the body.
  m_vVelocity = {m_fMoveSpeed * std::cos(oldHeading) * cp, m_fMoveSpeed * std::sin(oldPitch),
                 m_fMoveSpeed * std::sin(oldHeading) * cp, 0};
  position.x += m_vVelocity.x, position.y += m_vVelocity.y, position.z += m_vVelocity.z;
  if (mode == 7) {
    const VtgVector pp = PlayerPos();
    float hx = pp.x - position.x, hz = pp.z - position.z;
    const float hl = std::sqrt(hx * hx + hz * hz);
    if (hl > 0) hx /= hl, hz /= hl;
    // The goal lies 100 beyond the player on the bird's own line, so the pull carries it past him.
    // The tiny dy keeps the length above 0 when the bird is exactly over him and both other parts
    // vanish.
    float dx = pp.x + 100.0f * hx - position.x, dy = 0.0001f, dz = pp.z + 100.0f * hz - position.z;
    const float dl = Len(dx, dy, dz);
    // With 100 or more to go, 5 percent is at least 5 and is cut to 3; the pull speed then eases
    // toward that cap by a fifth a frame.
    const float amount = std::fmin(dl * 0.05f, 3.0f);
    m_fPullSpeed += (amount - m_fPullSpeed) * 0.2f;
    dx /= dl, dy /= dl, dz /= dl;
    position.x += dx * m_fPullSpeed, position.y += dy * m_fPullSpeed, position.z += dz * m_fPullSpeed;
  } else if (mode != 0 && mode != 5) {
    m_fPullSpeed = 0;
  }
  if (MotionEnded(*this)) GatedSe(150, 0, position);
}

// Flies directly away, gaining speed up to about 12, until 340 from the target. Then it turns back
// and brakes by 0.4 a frame, some 28 frames from full speed, before the stomp run begins. Coming
// closer than 340 again resumes the flight away.
uint32_t CTBossSuz::FlyAwayCore() {
  int32_t mode;
  if (TargetDistance(*this) < 340.0f) {
    mode = 4;
    if (m_fMoveSpeed < 12.0f) m_fMoveSpeed += 0.2f;
  } else {
    mode = 5;
    if (m_fMoveSpeed > 1.0f) m_fMoveSpeed -= 0.4f;
    if (m_fMoveSpeed <= 1.0f) {
      m_fTimer = 0;
      m_nStep = 0;
      // Tested before state is overwritten on the next line, as the old state tells whether this
      // blend is wanted.
      if (state == kFlyAwayStomp) Blend(*this, 8, 1.0f, 0.02f);
      state = kStompRun;
    }
  }
  Fly(mode, -120.0f);
  return 0;
}

// The three drops get a y speed between -1.0 and -0.3, which is upwards, and drift sideways by at
// most 0.5.
void CTBossSuz::SplashAt(const VtgVector& at) {
  for (int i = 0; i < 3; ++i) {
    const float vx = GetRandomFloat(1.0f) - 0.5f;
    const float vy = GetRandomFloat(0.7f) - 1.0f;
    const float vz = GetRandomFloat(1.0f) - 0.5f;
    if (CTParticle* p = SpawnParticleWithVelocity(9, 2, &at, vx, vy, vz, 0)) p->m_vColor = {0.5f, 0.7f, 1.0f, 1.4f};
  }
  const VtgVector up{at.x, at.y - 2.5f, at.z, 0};
  if (CTParticle* p = SpawnParticle(13, 28, &up)) {
    p->m_vColor.w = 1.0f;
    p->m_vVelocity.y = 1.5f;
    p->m_vScale = {5, 5, 5, 5};
  }
}

// Spreads count particles evenly on a circle of radius 8, flying outwards at 3 to 8. A count of 0
// skips the loop and with it the division.
void CTBossSuz::Ring(int32_t count) {
  for (int32_t k = 0; k < count; ++k) {
    const float a = float(k) * 2 * kPi / float(count);
    const float c = std::cos(a), s = std::sin(a);
    const VtgVector at{position.x + 8 * c, -220.0f, position.z + 8 * s, 0};
    const float v = 3.0f + GetRandomFloat(5.0f);
    SpawnParticleWithVelocity(76, 1, &at, v * c, 0, v * s, 0);
  }
}

// A soft leash of 280 around the centre: at 300 the bird is moved back by 0.6 a frame, and from
// about 347 on by the cap of 2. The early return also keeps d from being 0 in the divisions.
void CTBossSuz::PullTowardCentre() {
  const float dx = kCentreX - position.x, dz = kCentreZ - position.z;
  const float d = std::sqrt(dx * dx + dz * dz);
  if (d <= 280.0f) return;
  const float step = std::fmin((d - 280.0f) * 0.03f, 2.0f);
  position.x += dx / d * step;
  position.z += dz / d * step;
}

void CTBossSuz::StartTakeOff() {
  if (motion) motion->PlayBlendOnce(12, 1.0f, 0.2f);
  m_bRootHeight = 1;
  state = kTakeOff;
  // Both heights start from the present root, so the first measured rise is not a jump.
  m_fLastRootHeight = m_fRootHeight = m_vRoot.z;
  Guard(4);
  // Factors of 1 bring the fire back to the picture's own colours.
  SetTarget(1, 1, 1, 1);
  m_fRiseFactor = 0.1f;
  HitFlags(0, 0x800);
}

void CTBossSuz::UpdateExtras() {
  ++m_nFrame;
  if (m_nDownTimer) --m_nDownTimer;
  // Holds the bird at or above the floor, as y grows downwards. A running dive sets the position
  // after this and is not held.
  position.y = std::fmin(position.y, kFloorY);
  // Takes 25 frames to go from 0 to pi and as many to return. The cosine below softens both ends:
  // half way the extra pitch is -0.2, at pi it is -0.4.
  m_fRearAngle = m_bRear ? std::fmin(m_fRearAngle + kPi / 25, kPi) : std::fmax(m_fRearAngle - kPi / 25, 0.0f);
  const float rearPitch = (0.5f - 0.5f * std::cos(m_fRearAngle)) * -0.4f;
  // The dive replaces whatever Fly did to the position. After 25 frames the angle stays at pi, so
  // the bird is held at the end point until m_bDive is cleared.
  if (m_bDive) {
    m_fDiveAngle = std::fmin(m_fDiveAngle + kPi / 25, kPi);
    const float t = 0.5f - 0.5f * std::cos(m_fDiveAngle);
    position.x = m_vDiveStart.x + (m_vDiveEnd.x - m_vDiveStart.x) * t;
    position.y = m_vDiveStart.y + (m_vDiveEnd.y - m_vDiveStart.y) * t;
    position.z = m_vDiveStart.z + (m_vDiveEnd.z - m_vDiveStart.z) * t;
  }
  VtgQuat qy = AxisQuat(0, 1, 0, Yaw(*this)), qx = AxisQuat(1, 0, 0, m_fPitch + rearPitch),
          qz = AxisQuat(0, 0, 1, m_fRoll), t;
  // Joined as yaw, pitch, roll. Rotations do not commute, so another order would tilt the bird
  // about the wrong axes.
  VtgQuat__Mul(&t, &qy, &qx);
  VtgQuat__Mul(&m_qOrientation, &t, &qz);
  {
    // A proper translation column (w 1): the shadow camera and the culling
    // project through this matrix.
    static const VtgVector kOrigin{0, 0, 0, 1};
    VtgMatrix m;
    VtgQuat__ToMatrix(&m, &m_qOrientation, &kOrigin);
    m.col[3] = {position.x, position.y, position.z, 1.0f};
    VtgMath__MtxScale(&world, &m, &scale);
  }
  if (CTParticleBase* s = m_pShadow.Get()) s->m_vPosition = {position.x, kFloorY, position.z, s->m_vPosition.w};
  NodeWorldMatrix(*this, m_nRootNode, &m_mBody);
  // The feather tail.
  const VtgVector anchor = NodePoint(*this, m_nFeatherAnchor, 0, 0, 0);
  m_vChainAnchor = {anchor.x, anchor.y, anchor.z, 1.0f};
  const VtgVector f = Apply(world, 0, 0, 1, 0);
  m_cChain.Update();
  // The feathers get a speed along the facing that depends on the flight: 2 forward at a speed of
  // 1, 9 backward at 12. It is added after the chain's update, so it acts in the next one.
  const float push = 3.0f - m_fMoveSpeed;
  for (int i = 0; i < m_cChain.count; ++i) {
    VtgVector& v = m_cChain.velocities[i];
    v.x += push * f.x, v.y += push * f.y, v.z += push * f.z;
    // Keeps the feathers 5 above the floor height of -215.
    m_cChain.positions[i].y = std::fmin(m_cChain.positions[i].y, -220.0f);
  }
  if (motion && motion->localMatrices && motion->worldMatrices && m_cChain.count == kChainPoints) {
    float h[kChainPoints], e[kChainPoints];
    // Entry 0 is the bird's own facing and entry k the direction from point k-1 to point k, so
    // neighbouring entries differ by the bend at one joint.
    h[0] = std::atan2(f.z, f.x);
    e[0] = std::atan2(f.y, std::sqrt(f.x * f.x + f.z * f.z));
    for (int k = 1; k < kChainPoints; ++k) {
      const VtgVector& a = m_cChain.positions[k - 1];
      const VtgVector& b = m_cChain.positions[k];
      const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
      h[k] = std::atan2(dz, dx);
      e[k] = std::atan2(dy, std::sqrt(dx * dx + dz * dz));
    }
    auto bend = [&](int bone, float dh, float de) {
      const int8_t node = m_aFeatherNodes[bone];
      if (node < 0 || uint32_t(node) >= motion->nodeCount) return;
      VtgMatrix r;
      VtgMath__MtxIdentity(&r);
      VtgMath__MtxRotateY(&r, &r, dh);
      VtgMath__MtxRotateZ(&r, &r, de);
      // Starts from the rest matrix each time. Turning the present local matrix instead would add
      // the bends up over the frames.
      VtgMath__MtxMul(&motion->localMatrices[node], &m_aFeatherRest[bone], &r);
    };
    // One pass per link, which may be at most six because B and C have six bones each. A has four,
    // hence its own test. A and B take the sideways bend with the opposite sign.
    for (int i = 0; i < kChainPoints - 1; ++i) {
      const float dh = GetAngleDelta(h[i + 1], h[i]), de = GetAngleDelta(e[i + 1], e[i]);
      bend(10 + i, dh, de);  // C
      bend(4 + i, -dh, de);  // B
      if (i < 4) bend(i, -dh, de);  // A
    }
    // The local matrices were changed above, so the world matrices are worked out again before the
    // hand and head points are read from them.
    VtgModelFile__CalcWorldMatrices(model, motion->worldMatrices, motion->localMatrices);
  }
  if (m_nSparkRequest) {
    const VtgVector at = NodePoint(*this, m_aHandNodes[m_nSparkRequest == 1 ? 0 : 1], 0, 0, 0);
    if (CTParticle* p = SpawnParticle(77, 48, &at)) p->m_vScale.w = -225.0f;
    m_nSparkRequest = 0;
  }
  // The eyes scroll; the renderer sees the material changed.
  m_vScroll.y += 0.1f;
  // Keeps the offset below 1: 0.95 goes to 1.05 and then to 0.05.
  if (m_vScroll.y >= 1.0f) m_vScroll.y -= 1.0f;
  if (m_pFireLayer) VtgLayer__SetUvOffsetData(m_pFireLayer, &m_vScroll);
  VtgMaterial__MarkChanged(m_pFireMaterial);
  const float dr = m_aFireColour[0] - m_aTargetColour[0], dg = m_aFireColour[1] - m_aTargetColour[1],
              db = m_aFireColour[2] - m_aTargetColour[2];
  // The palette is rewritten only while the colour is still visibly off. Each pass closes 7
  // percent of the gap, so a single channel that is 1.0 away takes 34 passes. Alpha is eased too
  // but does not count in the distance.
  if (Len(dr, dg, db) > 0.09f) {
    for (int i = 0; i < 4; ++i) m_aFireColour[i] = 0.93f * m_aFireColour[i] + 0.07f * m_aTargetColour[i];
    if (m_pFirePicture) {
      for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t c = m_aFireClut[i];
        uint32_t out = 0;
        for (int b = 0; b < 4; ++b) {
          // Scales one byte of the packed colour: 128 at a factor of 0.5 becomes 64. Factors have
          // to stay between 0 and 1, as a product above 255 would run into the next byte.
          const float v = float((c >> (8 * b)) & 0xFF) * m_aFireColour[b];
          out |= uint32_t(v) << (8 * b);
        }
        CMPictureList::SetClutEntry(m_pFirePicture, i, out);
      }
      ++m_nClutWrites;
    }
  }
  m_vHead = NodePoint(*this, m_nHeadNode, 0, 0, 0);
  // While the flag is set, three passes a frame make the camera settle faster: an ease of 0.2
  // closes about 49 percent instead of 20.
  if (IsEventFlagSet(453))
    for (int i = 0; i < 3; ++i) UpdateBossCamera();
}

// Eases one focus toward the player and one toward the bird, puts the eye behind the player on the
// line between them, and looks at their midpoint. It keeps its state in the three camera vectors,
// so each call moves the view a step further. Without a player nothing changes.
void CTBossSuz::UpdateBossCamera() {
  CMEnemyWorld* w = GetEnemyWorld();
  CTObj* player = w ? w->PlayerObject() : nullptr;
  if (!player) return;
  const VtgVector pp = *player->GetPosition();
  VtgVector& a = m_vCamFocusA;
  VtgVector& b = m_vCamFocusB;
  VtgVector& e = m_vCamEye;
  const float d = Len(b.x - a.x, b.y - a.y, b.z - a.z);
  // Slows the camera when the two focus points are close, where their line swings quickly: full
  // pace from 50 on, about 0.45 at 30 and 0.25 at 0.
  const float k = d < 50.0f ? 1.0f / ((50.1f - d) * 0.06f + 1.0f) : 1.0f;
  auto ease = [](VtgVector& x, const VtgVector& to, float t) {
    x.x += (to.x - x.x) * t, x.y += (to.y - x.y) * t, x.z += (to.z - x.z) * t;
  };
  ease(a, pp, 0.2f * k);
  ease(b, {position.x, position.y - 10.0f, position.z, 0}, 0.2f * k);
  const VtgVector pa{a.x, a.y - 22.0f, a.z, 0}, pb{b.x, b.y - m_fCamEnemyLift, b.z, 0};
  const float c = std::fmin(std::fmax(d, 80.0f), 300.0f);
  // Moves the eye nearer when the focus points are close but at different heights: 100 apart with
  // 50 of height gives 2, so a distance of 138 becomes 136.
  const float pull = 0.2f * (300.0f - c) * std::fabs(pa.y - pb.y) * 0.001f;
  float ux = pb.x - pa.x, uy = pb.y - pa.y, uz = pb.z - pa.z;
  const float ul = Len(ux, uy, uz);
  if (ul > 0) ux /= ul, uy /= ul, uz /= ul;
  const float back = m_fCamDistance - pull;
  ease(e, {pa.x - ux * back, pa.y - uy * back, pa.z - uz * back, 0}, 0.1f * k);
  // The eye should stay 15 above the player. An eye that is 10 too low keeps 3 of that after this
  // pass, so the limit is approached softly.
  const float excess = e.y - (pp.y - 15.0f);
  if (excess > 0) e.y -= 0.7f * excess;
  const VtgVector look{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, 0};
  float lx = look.x - e.x, ly = look.y - e.y, lz = look.z - e.z;
  const float ll = Len(lx, ly, lz);
  if (ll > 0) lx /= ll, ly /= ll, lz /= ll;
  w->SetBossCamera(e, {lx, ly, lz, 0});
}

// Returns the strength first and advances the fade afterwards. With the fade at 0 the strength is
// 1; at 1 it is 0.5 for a solid bird and rises to 1 as alpha falls to 0. The fade needs about 500
// calls and waits while the shadow particle is not visible.
float CTBossSuz::AdvanceShadowStrength() {
  const float strength = ((1.0f - alpha) * 0.5f + 0.5f) * m_fShadowFade + (1.0f - m_fShadowFade);
  const CTParticleBase* s = m_pShadow.Get();
  if (s && (s->m_nFlags & PF_VISIBLE)) m_fShadowFade = std::fmin(m_fShadowFade + 0.002f, 1.0f);
  return strength;
}

CTObj* MakeBossSuz(const EnemyMakeArgs& a) {
  auto* e = NewLargeKind<CTBossSuz>(a);
  SetUpLargeEnemy(*e, a, false);
  return e;
}

// Has to run before a bird of kind 0x5b is asked for, because it ties that number to the maker.
void RegisterBossSuz() { RegisterEnemyKind(0x5b, MakeBossSuz); }

}  // namespace enemies
