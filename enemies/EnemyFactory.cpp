/*
 * Turns a kind byte into a finished enemy. CreateEnemy looks up the kind's row and its maker, has
 * EnsureEnemyResources load the packs the chain lacks, and calls the maker with the model, the
 * wrapped yaw and the element. The result then goes to the world together with its sound banks.
 * Makers sit in a table indexed by kind and must be registered before their enemies are created.
 * The row, colour and element functions keep no state, so they work without registration.
 */
#include "enemies/EnemyFactory.h"

#include <bitset>
#include <cstdio>
#include <cstring>

#include "core/Trace.h"
#include "enemies/CTSpawnPoint.h"
#include "enemies/EnemyState.h"
#include "graphics/CMPackage.h"
#include "iface/CMEnemyWorld.h"
#include "iface/CTObj.h"
#include "math/MathUtil.h"
#include "platform/Power.h"

namespace enemies {

namespace {

// One entry for each value of a byte, so a uint8_t kind indexes it without a range check; null
// means no maker.
EnemyMaker g_makers[256] = {};
// Kinds whose lack of a maker has been logged, so that repeated spawns do not repeat the line.
std::bitset<256> g_logged;

// The class name and prefix are kept as pointers, so they must outlive the row, as literals do.
// Model and pack are copied, which lets a caller pass a local buffer; each holds up to 23
// characters.
void Set(EnemyKindInfo& k, const char* cls, const char* model, const char* pack, const char* prefix, int32_t motions,
         std::initializer_list<uint16_t> banks) {
  k.className = cls;
  std::snprintf(k.model, sizeof k.model, "%s", model);
  std::snprintf(k.pack, sizeof k.pack, "%s", pack);
  k.motionPrefix = prefix;
  k.motionCount = motions;
  // A row may list at most five banks, the size of the array this appends to.
  for (uint16_t b : banks) k.banks[k.bankCount++] = b;
}

void Common(EnemyKindInfo& k, const char* model, const char* pack, const char* prefix, int32_t motions, bool mpac,
            std::initializer_list<uint16_t> banks) {
  Set(k, "CTCommonEnemy", model, pack, prefix, motions, banks);
  k.common = true;
  k.swordStylePack = mpac;
}

bool In(uint8_t kind, uint8_t lo, uint8_t hi) { return kind >= lo && kind <= hi; }

void LoadUnderLock(CMEnemyWorld* world, const char* pack) {
  char path[48];
  std::snprintf(path, sizeof path, "mapdata/char/%s", pack);
  power::Lock();  // no suspend in the middle of the read
  world->LoadPackage(path);
  power::Unlock();
}

}  // namespace

// A kind without a branch returns the empty row, with no class and no model, so CreateEnemy loads
// and makes nothing for it.
EnemyKindInfo GetEnemyKindInfo(uint8_t kind, uint8_t variant, int32_t map) {
  EnemyKindInfo k;
  char numbered[24];
  if (kind == 0x16) {
    Common(k, "smo_00_00.vtr", "smo.lzs", "kke", 1, true, {729});
  } else if (kind == 0x17) {
    Common(k, "bmo_00_00.vtr", "bmo.lzs", "kke", 1, true, {729});
  } else if (kind == 0x18) {
    Common(k, "yaa_00.vtr", "yat.lzs", "yat", 40, false, {780});
  } else if (kind == 0x19) {
    Common(k, "yab_00.vtr", "yat.lzs", "yat", 40, false, {780});
  } else if (kind == 0x1a) {
    Common(k, "kbo_00_01.vtr", "kbo.lzs", "kbo", 20, false, {743});
  } else if (kind == 0x1b) {
    Common(k, "kbo_00_02.vtr", "kbo.lzs", "kbo", 20, false, {743});
  } else if (kind == 0x28 || kind == 0x45 || kind == 0x46) {
    Common(k, "kbo_00_00.vtr", "kbo.lzs", "kbo", 20, false, {743});
  } else if (kind == 0x1c || kind == 0x29 || kind == 0x3f || kind == 0x47) {
    Common(k, "ksi_00_00.vtr", "ksi.lzs", "kke", 1, true, {709});
  } else if (In(kind, 0x1d, 0x22) || In(kind, 0x40, 0x42)) {
    Common(k, "kmo_00_00.vtr", "kmo.lzs", "kke", 1, true, {729});
  } else if (In(kind, 0x2a, 0x33)) {
    // The first five kinds of the range take model 01 and the last five model 02: 0x2e gives
    // kmo_00_01.vtr and 0x2f gives kmo_00_02.vtr.
    std::snprintf(numbered, sizeof numbered, "kmo_00_%02d.vtr", kind <= 0x2e ? 1 : 2);
    Common(k, numbered, "kmo.lzs", "kke", 1, true, {729});
  } else if (In(kind, 0x23, 0x27) || kind == 0x43 || kind == 0x44) {
    Common(k, "kke_00_00.vtr", "kke.lzs", "kke", 1, true, {729});
  } else if (In(kind, 0x34, 0x3d)) {
    std::snprintf(numbered, sizeof numbered, "kke_00_%02d.vtr", kind <= 0x38 ? 1 : 2);
    Common(k, numbered, "kke.lzs", "kke", 1, true, {729});
  } else if (In(kind, 0x48, 0x4a)) {
    Common(k, "suk_00.vtr", "suk.lzs", "kke", 1, true, {94});
  } else if (kind == 0x57 || kind == 0x58) {
    Common(k, "hal_00.vtr", "hal.lzs", "hal", 16, false, {125, 765});
  } else if (kind == 0x4b) {
    Set(k, "CTEnemyBul", "bul_00.vtr", "bul.lzs", "bul", 13, {125, 94});
  } else if (kind == 0x4c) {
    Set(k, "CTEnemyBal", "bal_00.vtr", "bal.lzs", "bal", 1, {94});
  } else if (kind == 0x4d) {
    Set(k, "CTEnemyBas", "bas_00.vtr", "bas.lzs", "bas", 1, {94});
  } else if (kind == 0x4e || kind == 0x4f) {
    Set(k, "CTEnemyTob", "tob_00.vtr", "tob.lzs", "tob", 15, {94});
  } else if (kind == 0x55 || kind == 0x56) {
    Set(k, "CTEnemyKyo", "kyo_00.vtr", "kyo.lzs", "kyo", 8, {94, 756});
    k.preScale = 1.2f;
  } else if (kind == 0x59 || kind == 0x5a) {
    // The variant picks both model and pack here. ElementOfKind splits these kinds on the same
    // test, so the two must be changed together.
    if (variant == 0)
      Set(k, "CTEnemySas", "sas_01.vtr", "sas_e.lzs", "sas", 24, {94, 125});
    else
      Set(k, "CTEnemySas", "sas_00.vtr", "sas_s.lzs", "sas", 24, {94, 125});
    k.preScale = 0.5f;
  } else if (kind == 0x5b) {
    Set(k, "CTBossSuz", "suz_00.vtr", "suz.lzs", "suz", 30, {94, 150, 141});
  } else if (kind == 0x5c) {
    Set(k, "CTBossGnb", "gnb_00.vtr", "gnb.lzs", "gnb", 40, {94, 158, 145});
  } else if (kind == 0x5d) {
    Set(k, nullptr, "bya_01.vtr", "bya.lzs", nullptr, 0, {});  // the pack only
  } else if (kind == 0x5e) {
    Set(k, "CTBossBya", "bya_01.vtr", "bya.lzs", "bya", 30, {94, 165});
  } else if (kind == 0x5f) {
    Set(k, "CTBossRyu", "ryu_00.vtr", "ryu.lzs", "ryu", 36, {94, 174, 141});
    k.preScale = 1.3f;
  } else if (kind == 0x60) {
    // Map 78 uses the same model and pack but lists no sound banks; elsewhere the row fills the
    // bank array completely.
    if (map == 78)
      Set(k, "CTBossBankou", "ban_00.vtr", "bankou.lzs", "ban", 43, {});
    else
      Set(k, "CTBossBankou", "ban_00.vtr", "bankou.lzs", "ban", 43, {94, 184, 141, 145, 147});
    k.bossList = true;
  }
  return k;
}

// Six runs of five kinds step through the same colours: 0x2c is third in the run from 0x2a, so it
// gets kValues[2], which is 2. The run from 0x1d ends at 0x21, which is why 0x22 is handled apart.
int32_t GetColourIndexOfKind(uint8_t kind) {
  static constexpr int32_t kValues[5] = {1, 3, 2, 0, 4};
  const uint8_t groups[] = {0x1d, 0x2a, 0x2f, 0x23, 0x34, 0x39};
  for (uint8_t first : groups)
    if (kind >= first && kind < first + 5) return kValues[kind - first];
  if (kind == 0x22 || In(kind, 0x40, 0x42)) return kValues[4];
  return kValues[0];
}

// For 0x57 and 0x58 a variant of 5 or more gives -1, which tells the maker to leave the element
// alone.
int32_t ElementOfKind(uint8_t kind, uint8_t variant) {
  static constexpr int32_t kHal[5] = {3, 0, 4, 2, 1};
  if (kind == 0x55 || kind == 0x56) return variant;
  if (kind == 0x57 || kind == 0x58) return variant < 5 ? kHal[variant] : -1;
  if (kind == 0x59 || kind == 0x5a) return variant != 0 ? 3 : 0;
  return -1;
}

void RegisterEnemyKind(uint8_t kind, EnemyMaker maker) { g_makers[kind] = maker; }

void ResetEnemyKinds() {
  for (EnemyMaker& m : g_makers) m = nullptr;
  // With the marks cleared too, a kind that still has no maker is reported again.
  g_logged.reset();
}

void* EnsureEnemyResources(uint8_t kind, uint8_t variant) {
  CMEnemyWorld* world = GetEnemyWorld();
  if (!world) return nullptr;
  const EnemyKindInfo k = GetEnemyKindInfo(kind, variant, world->MapNumber());
  if (!k.model[0]) return nullptr;
  // The chain is searched first, so the pack is read just when its model is missing; the second
  // search shows whether the load brought it.
  void* model = CMPackage::FindDataAlt(world->PackageChain(), k.model);
  if (!model) {
    LoadUnderLock(world, k.pack);
    model = CMPackage::FindDataAlt(world->PackageChain(), k.model);
  }
  // Tested apart from the model, since the model may already be in the chain while the sword style
  // pack is not. Finding kke_ken.pac counts as having the whole pack.
  if (k.swordStylePack && !CMPackage::FindEntryInChain(world->PackageChain(), "kke_ken.pac"))
    LoadUnderLock(world, "kke_mpac.lzs");
  return model;
}

CTObj* CreateEnemy(CTSpawnPoint* point, const SpawnParams& params, const VtgVector& position, bool alerted,
                   bool useCone) {
  const uint8_t kind = params.Kind();
  CMEnemyWorld* world = GetEnemyWorld();
  const EnemyKindInfo k = GetEnemyKindInfo(kind, params.Variant(), world ? world->MapNumber() : 0);
  EnemyMaker maker = k.className ? g_makers[kind] : nullptr;
  if (k.className && !maker) {
    // Its pack would serve nothing yet (and a disc need not hold it).
    if (!g_logged.test(kind)) {
      g_logged.set(kind);
      EnemyLog("kind 0x%02X (%s) is not built yet", unsigned(kind), k.className);
    }
    return nullptr;
  }
  void* model = EnsureEnemyResources(kind, params.Variant());
  // Comes after the load because kind 0x5d has a model and pack but no class: its call loads the
  // pack and then returns null.
  if (!maker) return nullptr;
  if (!model) {
    EnemyLog("kind 0x%02X: model %s missing after its pack", unsigned(kind), k.model);
    return nullptr;
  }
  VtgVector at = position;
  // The placement's offset is added to the spawn's own yaw and the sum wrapped; makers read the
  // final yaw from w.
  at.w = WrapAngle(params.YawOffset() + position.w);
  // Holds a pointer to the local row, so a maker must not keep args.info after it returns.
  const EnemyMakeArgs args{point, params, &k, model, at, alerted, useCone, ElementOfKind(kind, params.Variant())};
  CTObj* enemy = maker(args);
  if (!enemy) return nullptr;
  // Reached just when the maker succeeded, so a failed one adds no banks and hands nothing to the
  // world.
  if (world) {
    world->AddSoundBanks(k.banks, k.bankCount);
    world->AdoptEnemy(enemy, k.bossList);
  }
  return enemy;
}

}  // namespace enemies
