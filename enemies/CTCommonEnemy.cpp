// The common enemy's construction, placement, shared motions and colour
// variants.
#include "enemies/CTCommonEnemy.h"

#include <cstdio>

#include "actors/CTFace.h"
#include "enemies/CTLargeEnemy.h"
#include "enemies/EnemyState.h"
#include "graphics/CMPackage.h"
#include "graphics/CMPictureList.h"
#include "graphics/CMTexRegistry.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMActorHits.h"
#include "iface/CMEnemyWorld.h"
#include "iface/CMEventFlags.h"
#include "rules/CTCharStatus.h"
#include "vtg/VtgModel.h"

namespace enemies {

// Turns a role or slot number into a motion number for PlayRole and PlaySlot. Each map must have
// kMotionMapSize entries, because the lookups check the index against that size alone.
const uint8_t kDefaultMotionMap[kMotionMapSize] = {
    0x0e, 0x03, 0x0d, 0x11, 0x04, 0x06, 0x00, 0x05, 0x0a, 0x0c, 0x09, 0x0b, 0x0f, 0x10, 0x12, 0x07, 0x08, 0x13, 0x14,
    0x00, 0x00, 0x00, 0x19, 0x02, 0x00, 0x00, 0x18, 0x0e, 0x0e, 0x0e, 0x0e, 0x00, 0x00, 0x0e, 0x00, 0x00, 0x03, 0x0d,
    0x11, 0x11, 0x00, 0x19, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xff, 0x00};
const uint8_t kKsiMotionMap[kMotionMapSize] = {
    0x1b, 0x03, 0x0d, 0x11, 0x04, 0x06, 0x00, 0x05, 0x0a, 0x0c, 0x09, 0x0b, 0x0f, 0x10, 0x12, 0x07, 0x08, 0x13, 0x14,
    0x00, 0x00, 0x00, 0x19, 0x02, 0x00, 0x00, 0x18, 0x1b, 0x1b, 0x1b, 0x1b, 0x00, 0x00, 0x1b, 0x00, 0x00, 0x03, 0x0d,
    0x11, 0x11, 0x00, 0x19, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xff, 0x00};
const uint8_t kKboMotionMap[kMotionMapSize] = {
    0x0e, 0x10, 0x0d, 0x11, 0x04, 0x06, 0x03, 0x05, 0x0a, 0x0c, 0x09, 0x0b, 0x0f, 0x00, 0x04, 0x07, 0x08, 0x13, 0x12,
    0x0e, 0x0e, 0x0e, 0x0e, 0x02, 0x0e, 0x0e, 0x0e, 0x0e, 0x0e, 0x0e, 0x0e, 0x0e, 0x0e, 0x0e, 0x0e, 0x0e, 0x10, 0x0d,
    0x11, 0x11, 0x0e, 0x0e, 0x0e, 0x0e, 0x0e, 0x0e, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xff, 0x00};
const uint8_t kHalMotionMap[kMotionMapSize] = {
    0x09, 0x06, 0x08, 0x09, 0x00, 0x0d, 0x0b, 0x0c, 0x00, 0x0d, 0x0b, 0x0c, 0x09, 0x09, 0x0a, 0x07, 0x07, 0x0e, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x01, 0x01, 0x01, 0xff, 0x00};
// The tail bytes past the 0xff are the data's own and are kept as they are.
const uint8_t kYatMotionMap[kMotionMapSize] = {
    0x11, 0x00, 0x10, 0x1a, 0x04, 0x06, 0x03, 0x05, 0x0b, 0x0e, 0x0a, 0x0c, 0x13, 0x14, 0x1d, 0x08, 0x09, 0x17, 0x0d,
    0x00, 0x00, 0x00, 0x1c, 0x02, 0x12, 0x15, 0x1e, 0x18, 0x18, 0x17, 0x17, 0x00, 0x00, 0x17, 0x00, 0x00, 0x01, 0x0f,
    0x19, 0x1a, 0x00, 0x1b, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0xa8, 0xa1, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00};
const uint8_t kArmedMotionMap[kMotionMapSize] = {
    0x03, 0x03, 0x0d, 0x0d, 0x0e, 0x0e, 0x0e, 0x0e, 0x0e, 0x0e, 0x0e, 0x0e, 0x0e, 0x0e, 0x0e, 0x0e, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x0e, 0x0e, 0x0e, 0x0e, 0x0e, 0x0e, 0x0e, 0x0e, 0x00, 0x00, 0x00, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17,
    0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17};

namespace {

// Made by the first CreateSharedMotion and owned here. Enemies play from it through
// UseSharedMotion, which is why ClearSharedMotion frees it only when no common enemy is live.
CTMotionPlayer* g_sharedMotion = nullptr;
// Remembers which colour was last written to the shared textures, so an enemy whose colour is
// already there skips the palette write.
CommonColourCache g_cache;
ActPaletteWriter g_writer = nullptr;

bool WritePalette(const char* texture, const char* act) {
  return g_writer ? g_writer(texture, act) : ApplyEnemyActPalette(texture, act);
}

// Builds the palette names from the code and colour: "kke" with colour 3 writes kke_03_00.act to
// texture0 and kke_03_01.act to texture1. A null texture1 ends after the first write, as SetupHal
// needs.
void ApplyPair(const char* code, int32_t colour, const char* texture0, const char* texture1) {
  char act[24];
  std::snprintf(act, sizeof act, "%s_%02d_00.act", code, colour);
  WritePalette(texture0, act);
  if (!texture1) return;
  std::snprintf(act, sizeof act, "%s_%02d_01.act", code, colour);
  WritePalette(texture1, act);
}

}  // namespace

CommonColourCache& GetCommonColourCache() { return g_cache; }

void SetActPaletteWriter(ActPaletteWriter writer) { g_writer = writer; }

// Each lookup is done before the first entry is written, so a false return leaves the texture's
// palette as it was.
bool ApplyEnemyActPalette(const char* textureName, const char* actName) {
  CMEnemyWorld* w = GetEnemyWorld();
  CMPackage* chain = w ? w->PackageChain() : nullptr;
  const auto* data = static_cast<const uint8_t*>(CMPackage::FindData(chain, actName));
  uint32_t colours[256];
  if (!ActPaletteEntries(data, data ? CMPackage::FindSize(chain, actName) : 0, colours)) return false;
  CMTextureMng* registry = CMTextureMng::Get();
  const VtgTextureEntry* entry = registry ? registry->Find(textureName) : nullptr;
  if (!entry || !CMPictureList::GetClut(entry)) return false;
  for (uint32_t i = 0; i < 256; ++i) CMPictureList::SetClutEntry(entry, i, colours[i]);
  return true;
}

void ResetEnemyColourCache() {
  g_cache = CommonColourCache{};
  CMEnemyWorld* w = GetEnemyWorld();
  // This may still be null, for example without a world; CreateTutProp then looks the model up
  // again.
  g_cache.tutModel = w ? CMPackage::FindDataAlt(w->PackageChain(), "tut_00.vtr") : nullptr;
  // The order gives index = texture * 2 + pair: pair 1 has its first texture at 1 and its second
  // at 3. DrawModel reads the slots back as p and 2 + p.
  const char* names[4] = {"kmo_00_00", "kmo_01_00", "kmo_00_01", "kmo_01_01"};
  CMTextureMng* registry = CMTextureMng::Get();
  for (int32_t i = 0; i < 4; ++i) {
    const uint32_t slot = registry ? registry->GetIndex(names[i]) : 0;
    // An index at or past the registry's count means the texture was not found. It is stored as
    // -1, and DrawModel then leaves that mesh binding alone.
    g_cache.kmoSlots[i] = registry && slot < registry->GetCount() ? int32_t(slot) : -1;
  }
}

void ReleaseEnemySharedMotion() {
  delete g_sharedMotion;
  // Clearing the pointer lets the next CreateSharedMotion build a new player.
  g_sharedMotion = nullptr;
}

CTCommonEnemy::CTCommonEnemy(VtgModelFile* m, CMPackage* chain, const char* prefix, uint32_t count,
                             const uint8_t* map)
    : CTValObj(m, chain, prefix, count) {
  if (!map) map = kDefaultMotionMap;
  // The pointer is kept and the table is not copied, so a map passed in must outlive the enemy.
  m_pMotionMap = map;
  motionTable = map;
  motionSlotCount = kMotionMapSize;
  // The destructor takes the enemy out again, which keeps destroyed enemies out of
  // LiveCommonEnemies.
  RegisterLiveCommonEnemy(this, true);
  if (CMEnemyWorld* w = GetEnemyWorld()) m_cSense.m_pTarget = w->PlayerObject();
  Init();
}

// Runs once, from the constructor. It allocates the status and raises the live count, and the
// destructor undoes each once; a second call would leak the first status and leave the count one
// too high.
void CTCommonEnemy::Init() {
  status = new ::CTCharStatus(0x21, 0);
  statusType = 0x21;
  m_cSense.m_pSelf = &position;
  ++GetEnemyState().liveCount;
  // The cast stores a method of this class in the base's hook type, so the base can call PreState
  // without knowing the class. It is valid because the object is a CTCommonEnemy.
  preUpdate = static_cast<void (actors::CTValObj::*)(actors::ActorRecord&)>(&CTCommonEnemy::PreState);
  // InitBodyHit sets the state to 1 before it returns, so this value does not outlast the call.
  rec.state = kStateBodyHit;
  InitBodyHit();
  rec.flags |= actors::AF_ENEMY;
  m_bHoldUntilHit = 0;
  m_nAttackEventBase = 0, m_nDefeatFlag = 0;
  m_fStrafeAngle = 0, m_fWobblePhase = 0;
  m_nStuckChecks = 0, m_fStuckDistance = 0, m_vStuckPoint = {0, 0, 0, 0};
  CMEnemyWorld* w = GetEnemyWorld();
  if (w && w->PlayerSpecialPose()) {
    alpha = 1.0f, distanceFade = 0;
  } else {
    // PreState adds 0.05 to alpha in each call for most states, so the fade-in from 0.05 takes
    // about 19 calls.
    alpha = 0.05f, distanceFade = 1;
  }
  m_bFarFromHome = 0, m_pTutProp = nullptr, m_bGuarding = 0, m_nGuardTimer = 0, m_nAttackByte = 0;
  m_fLastDistance = 0, m_nNoProgress = 0;
}

void CTCommonEnemy::InitBodyHit() {
  if (CMActorHits* hits = ::GetActorHits()) {
    // An older sphere is removed first, so repeating this step does not leave a second sphere tied
    // to the enemy.
    if (hitSphere) hits->RemoveSphere(hitSphere);
    hitSphere = hits->AddSphere(&worldCopy, 4, this, 4.5f);
    if (hitSphere) hits->SetHitHandler(hitSphere, actors::CTValObj::OnHit);
  }
  rec.velocity.y = 0.01f;
  rec.state = 1;
  if (model) m_nBodyNode = int16_t(VtgModelFile__FindNodeIndex(model, "body_kosimaki"));
  motion.speedScale = 1.0f / 3.0f;
}

CTCommonEnemy::~CTCommonEnemy() {
  // Done first, so code that walks the live list during the rest of the teardown does not meet
  // this enemy.
  RegisterLiveCommonEnemy(this, false);
  // Zero means that the enemy has no defeat flag to raise.
  if (m_nDefeatFlag != 0) {
    TestAndSetDefeatFlag(m_nDefeatFlag);
    SetEventFlagTo(m_nDefeatFlag, true);
  }
  SenseReleaseSlot(m_cSense);
  // An enemy destroyed during its attack must give its place in the attacker count back. The test
  // above zero keeps the count from going negative.
  if (m_cSense.m_bAttacking) {
    EnemyState& s = GetEnemyState();
    if (s.attackerCount > 0) --s.attackerCount;
    m_cSense.m_bAttacking = 0;
  }
  --GetEnemyState().liveCount;
  if (CMEnemyWorld* w = GetEnemyWorld(); w && w->CountCommonDefeat() > 0) w->SetExitCode(13);
  ReleaseTutProp();
  RemoveHpGauge();
  delete status;
  status = nullptr;
}

// Needs the sub-type, so SetupHal or SetupKbo must come first: sub-type 0 is the default and would
// start the enemy guarding.
void CTCommonEnemy::SetupPlacement() {
  PlayRole(0, 1.0f, -1.0f, false);
  // The update must come between starting role 0 and copying the root position. The four root
  // records then start from the same pose, with no difference between them to be taken for
  // movement.
  motion.Update();
  rootAnchor = rootPrev = oldAnchor = idleRoot = motion.rootPosition;
  UpdateShade();
  brightness = shade ? 0.2f : 0.5f;
  // The top bit is masked off before the range test, so 0x80000040 counts as type 64 and is kept
  // from culling.
  const uint32_t type = statusType & 0x7FFFFFFF;
  if (type >= 64 && type <= 71) rec.flags |= actors::AF_NO_CULL;
  CreateHpGauge();
  if (m_nSubType == 0) {
    m_nGuardTimer = 150, m_bGuarding = 1;
    ChangeSphereFlags(kBodyGuarding, 0);
  }
}

// Only the first call builds the player; later calls return at once and ignore their arguments
// until ReleaseEnemySharedMotion. The loader, when given, adds the sword-style motions from number
// 30 on.
void CTCommonEnemy::CreateSharedMotion(VtgModelFile* m, CMPackage* chain, CTCommonEnemy* loader) {
  if (g_sharedMotion) return;
  g_sharedMotion = new CTMotionPlayer();
  g_sharedMotion->SetupNumbered(m, chain, "kke", 182);
  if (loader) loader->LoadSwordStyleMotions(g_sharedMotion, chain, "kke", 30);
}

// Without a shared player the enemy keeps its own motions. With one, PlayMotion checks numbers
// against the override count instead of the enemy's own.
void CTCommonEnemy::UseSharedMotion() {
  if (g_sharedMotion) motion.SetOverrideTables(g_sharedMotion);
}

void CTCommonEnemy::LoadExtraMotion(CMPackage* chain, const char* name, int32_t index) {
  // Extra motions sit after the first 30, so index 2 replaces motion 32.
  ReplaceMotion(chain, name, uint32_t(index + 30));
}

// There is one texture pair for this code, so a new colour repaints it for each enemy that uses
// it. m_nColour must be set before the call.
void CTCommonEnemy::ApplyKkeColour() {
  if (g_cache.kke == m_nColour) return;
  g_cache.kke = m_nColour;
  ApplyPair("kke", m_nColour, "kke_00_00", "kke_00_01");
}

// Two texture pairs allow two colours at once, and a new colour takes the pair that is next in
// turn. From an empty cache, colour 3 takes pair 0 and colour 5 pair 1; colour 3 again reuses pair
// 0 without moving the turn, and colour 7 then overwrites pair 0.
void CTCommonEnemy::ApplyKmoColour() {
  const uint32_t n = g_cache.kmoNextPair & 1;
  if (g_cache.kmoPair[n] == m_nColour) {
    m_nTexturePair = uint8_t(n);
  } else if (g_cache.kmoPair[n ^ 1] == m_nColour) {
    m_nTexturePair = uint8_t(n ^ 1);
  } else {
    g_cache.kmoPair[n] = m_nColour;
    char t0[16], t1[16];
    std::snprintf(t0, sizeof t0, "kmo_%02u_00", unsigned(n));
    std::snprintf(t1, sizeof t1, "kmo_%02u_01", unsigned(n));
    ApplyPair("kmo", m_nColour, t0, t1);
    m_nTexturePair = uint8_t(n);
    g_cache.kmoNextPair = n ^ 1;
  }
}

// Chooses the palette by m_nVariant, not m_nColour, so the variant must be set before the call.
void CTCommonEnemy::SetupHal() {
  m_nSubType = 3;
  knockdownEnabled = 0, staggerEnabled = 0;
  rec.maxSpeed = 0.5f;
  if (CMActorHits* hits = ::GetActorHits(); hits && hitSphere) hits->SetRadius(hitSphere, 8.0f);
  ChangeSphereFlags(kBodyOutsideNear, 0);
  m_cSense.m_nReslotOdds = 1;
  if (g_cache.hal != m_nVariant) {
    g_cache.hal = m_nVariant;
    ApplyPair("hal", m_nVariant, "hal_00_00", nullptr);
  }
}

// Reads both position and m_nColour, so the enemy must be placed and coloured first.
void CTCommonEnemy::SetupKbo() {
  m_nSubType = 2;
  m_bSwordFlag = 1;
  rec.maxSpeed = 1.2f;
  m_cSense.m_bFarReach = 1, m_cSense.m_fScale = 3.5f, m_cSense.m_nReslotOdds = 1;
  m_bHoldUntilHit = 1;
  float y = 0;
  // Y grows downward, so the query starts 5 above the enemy's position and looks down from there.
  if (!GroundBelow(actors::kMaskBase, {position.x, position.y - 5.0f, position.z, 1}, &y))
    ChangeSphereFlags(kBodyNoGround, 0);
  if (g_cache.kbo != m_nColour) {
    g_cache.kbo = m_nColour;
    ApplyPair("kbo", m_nColour, "kbo_00_00", "kbo_00_01");
  }
}

void CTCommonEnemy::DrawModel(VtgPacket* packet) {
  // The bound pair is remembered in the shared cache, not in each enemy, so the meshes are rebound
  // only when the pair changes from one draw to the next. The cache starts at 0xFFFFFFFF, which no
  // 8-bit pair number equals, so the first draw binds.
  if (m_nSubType == 1 && g_cache.kmoBoundPair != m_nTexturePair && model) {
    g_cache.kmoBoundPair = m_nTexturePair;
    const int32_t p = m_nTexturePair & 1;
    if (g_cache.kmoSlots[p] >= 0)
      actors::SetMeshValueByTexture(model, "kmo_00_00", uint32_t(g_cache.kmoSlots[p]));
    if (g_cache.kmoSlots[2 + p] >= 0)
      actors::SetMeshValueByTexture(model, "kmo_00_01", uint32_t(g_cache.kmoSlots[2 + p]));
  }
  CTValObj::DrawModel(packet);
}

void CTCommonEnemy::PlaySlot(int32_t slot, float speed, float rate, float phase, bool once) {
  // Slots come from the base's choice of motion and may be out of range; such a call leaves the
  // current motion playing.
  if (slot < 0 || slot >= motionSlotCount || !motionTable) return;
  PlayMotion(motionTable[slot], speed, rate, once, phase);
}

void CTCommonEnemy::PlayMotion(int32_t m, float speed, float blend, bool once, float phase) {
  PlayMotionBelow(motion.overrideMotions ? motion.overrideCount : motion.motionCount, m, speed, blend, phase, once);
}

void CTCommonEnemy::PlayRole(int32_t role, float speed, float blend, bool once) {
  const int32_t m = RoleMotion(role);
  if (m >= 0) PlayMotion(m, speed, blend, once);
}

// Gives -1 only for a bad role or a missing table. A table byte of 0xff comes back as 255, and it
// is left to the motion count check in PlayMotion.
int32_t CTCommonEnemy::RoleMotion(int32_t role) const {
  if (role < 0 || role >= kMotionMapSize || !motionTable) return -1;
  return motionTable[role];
}

// The height is written only on a hit, so a caller must test the result or set its own value
// first. The direction is +1 in y because down is positive.
bool CTCommonEnemy::GroundBelow(uint32_t mask, const VtgVector& from, float* y) {
  CMActorHits* hits = ::GetActorHits();
  if (!hits) return false;
  CTActorContact hit{};
  const VtgVector down{0, 1, 0, 0};
  if (!hits->QueryGround(hitSphere, mask, from, down, &hit)) return false;
  *y = hit.point[1];
  return true;
}

}  // namespace enemies
