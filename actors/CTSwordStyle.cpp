// Sword-style motion packs: slot numbering, the alias slots and the loader
// that files a pack's entries into the motion player's table.
#include "actors/CTSwordStyle.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actors/CTValObj.h"
#include "graphics/CMPackage.h"
#include "vtg/VtgMotion.h"

namespace actors {

namespace {

constexpr const char* kStyleTokens[5] = {"_sei_", "_gen_", "_bya_", "_suz_", "_gok_"};
// Techniques per style; the fifth has fewer.
constexpr int32_t kStyleSize[5] = {30, 30, 30, 30, 14};
// The fifth style starts at 175 because 120 to 149 hold the aliases and 150 to 174 the named
// moves. Its 14 techniques then end at 188, the table's last slot.
constexpr int32_t kStyleFirst[5] = {0, 30, 60, 90, 175};

// The shared techniques: the slot 120 + i files the motion of this style name too.
constexpr const char* kAliasNames[30] = {
    "sin_sei_02.vtm", "sin_sei_03.vtm", "sin_gen_03.vtm", "sin_suz_06.vtm", "sin_sei_04.vtm", "sin_bya_05.vtm",
    "sin_gen_05.vtm", "sin_bya_10.vtm", "sin_gen_06.vtm", "sin_suz_08.vtm", "sin_sei_12.vtm", "sin_bya_11.vtm",
    "sin_bya_19.vtm", "sin_suz_13.vtm", "sin_gen_13.vtm", "sin_sei_17.vtm", "sin_gen_20.vtm", "sin_sei_20.vtm",
    "sin_suz_17.vtm", "sin_suz_19.vtm", "sin_sei_23.vtm", "sin_bya_21.vtm", "sin_gen_24.vtm", "sin_suz_21.vtm",
    "sin_bya_30.vtm", "sin_bya_28.vtm", "sin_gen_25.vtm", "sin_sei_28.vtm", "sin_suz_25.vtm", "sin_gen_28.vtm",
};
// Entry i belongs to slot 150 + i, so the order is part of the numbering: index 6 is slot 156,
// which SwordStyleSlotOfName returns as a literal.
constexpr const char* kNamedMoves[25] = {
    "sin_seiryuu.vtm",         "sin_genbu.vtm",           "sin_byakko.vtm",          "sin_suzaku.vtm",
    "sin_kirin.vtm",           "sin_3bankenpou.vtm",      "sin_3bankenzyutu.vtm",    "sin_3bankendou.vtm",
    "sin_3banken.vtm",         "sin_3bankenpou_a1.vtm",   "sin_3bankenpou_a2.vtm",   "sin_3bankenzyutu_a1.vtm",
    "sin_3bankenzyutu_a2.vtm", "sin_3bankenzyutu_a3.vtm", "sin_3bankendou_a1.vtm",   "sin_3bankendou_a2.vtm",
    "sin_3banken_a1.vtm",      "sin_3banken_a2.vtm",      "sin_3banken_a3.vtm",      "sin_punch1.vtm",
    "sin_punch2.vtm",          "sin_kawarawari.vtm",      "sin_kick.vtm",            "sin_mawasigeri.vtm",
    "sin_upper.vtm",
};

// The slot pointers of the numbered names point into this same object, so a copied table would
// still refer to the original's buffers. Sixteen bytes hold the 14 characters of a name such as
// "sin_sei_01.vtm" and its terminator.
struct NameTable {
  char numbered[120 + 14][16];
  const char* slot[kSwordStyleSlots];
  NameTable() {
    for (int32_t s = 0; s < 4; ++s)
      for (int32_t n = 1; n <= 30; ++n) {
        // Technique numbers start at 1 and rows at 0: style 2, technique 7 goes to row and slot 60
        // + 7 - 1 = 66.
        char* name = numbered[30 * s + n - 1];
        std::snprintf(name, sizeof numbered[0], "sin%s%02d.vtm", kStyleTokens[s], int(n));
        slot[30 * s + n - 1] = name;
      }
    for (int32_t i = 0; i < 30; ++i) slot[kSwordStyleAliasFirst + i] = kAliasNames[i];
    for (int32_t i = 0; i < 25; ++i) slot[150 + i] = kNamedMoves[i];
    // Here row and slot part ways: technique 1 uses row 120 but slot 175, since the rows have no
    // gap for aliases and named moves.
    for (int32_t n = 1; n <= 14; ++n) {
      char* name = numbered[120 + n - 1];
      std::snprintf(name, sizeof numbered[0], "sin_gok_%02d.vtm", int(n));
      slot[174 + n] = name;
    }
  }
};

// Built on the first call and kept until the program ends, so the name pointers handed out stay
// valid.
const NameTable& Names() {
  static const NameTable table;
  return table;
}

// The number a style token is followed by, read as "%d" reads it; false
// when no digits follow or it does not fit.
bool ReadNumber(const char* at, int32_t* n) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an older ERANGE would
  // reject a good number.
  errno = 0;
  const long v = std::strtol(at, &end, 10);
  if (end == at || errno == ERANGE || v < -0x7FFFFFFFL || v > 0x7FFFFFFFL) return false;
  *n = int32_t(v);
  return true;
}

// A relocated motion the player can pose: another skeleton's track count
// would run past the pose buffer sized by motion 0.
const VtgMotion* UsableMotion(const CMPackageEntry& e, const CTMotionPlayer& player) {
  if (e.type != kPackageMotion || !e.data) return nullptr;
  const auto* m = reinterpret_cast<const VtgMotion*>(e.data.get());
  // The size is compared before VtgMotion__Check gets the pointer, so an entry too short for the
  // header is refused without being read as one.
  if (e.size < sizeof(VtgMotion) || VtgMotion__Check(m) != kVtgOk || m->state != 0) return nullptr;
  // With no motion 0 there is no track count to compare, and the entry passes on the earlier
  // checks alone.
  const VtgMotion* first = player.motionCount ? player.motions[0] : nullptr;
  if (first && first->trackCount != m->trackCount) return nullptr;
  return m;
}

// The pack's directory in the first package of the chain that has it,
// bounded by that package's bytes; count 0 when absent.
CMPackageEntry* FindDirectory(CMPackage* chain, const char* name, uint32_t* count) {
  *count = 0;
  for (CMPackage* p = chain; p; p = p->GetNext()) {
    CMPackageEntry* root = p->GetRoot();
    CMPackageEntry* e = CMPackage::FindEntry(root, name, p->GetSize());
    if (!e) continue;
    // An entry of the right name but the wrong type ends the search, as does a bad address below;
    // later packages are not tried.
    if (e->type != kPackageFolder && e->type != kPackageFolderAlt) return nullptr;
    auto* list = reinterpret_cast<CMPackageEntry*>(e->data.get());
    const uint64_t begin = guest::ToGuest(root), end = begin + p->GetSize(), at = e->data.addr;
    // The start must lie inside the package with room for one whole entry before list->count may
    // be read. Testing at > end first keeps end - at from wrapping.
    if (!e->data || at < begin || at > end || end - at < sizeof(CMPackageEntry) || (at & 3)) return nullptr;
    const uint64_t room = (end - at) / sizeof(CMPackageEntry);
    *count = list->count <= room ? list->count : uint32_t(room);
    return list;
  }
  return nullptr;
}

}  // namespace

const char* SwordStyleMotionName(int32_t slot) {
  return slot >= 0 && slot < kSwordStyleSlots ? Names().slot[slot] : nullptr;
}

// Takes the first token, in table order, found anywhere in the name: "sin_suz_12.vtm" gives 90 +
// 12 - 1 = 101. A token with a bad number gives -1 without trying the other styles.
int32_t CTValObj::SwordStyleSlotOfName(const char* name) {
  if (!name) return -1;
  for (int32_t s = 0; s < 5; ++s) {
    const char* at = std::strstr(name, kStyleTokens[s]);
    if (!at) continue;
    int32_t n = 0;
    // A number outside the style's techniques would file past its slots.
    if (!ReadNumber(at + 5, &n) || n < 1 || n > kStyleSize[s]) return -1;
    return kStyleFirst[s] + n - 1;
  }
  return std::strstr(name, "3bankenzyutu") ? 156 : -1;
}

int32_t CTValObj::SwordStyleAliasOfName(const char* name) {
  if (!name) return -1;
  // Skipping the four characters "sin_" lets the name carry another prefix: "abc_sei_02.vtm" still
  // matches entry 0 and gives 120.
  for (int32_t i = 0; i < 30; ++i)
    if (std::strstr(name, kAliasNames[i] + 4)) return kSwordStyleAliasFirst + i;
  return -1;
}

void CTValObj::LoadSwordStyleMotions(CTMotionPlayer* player, CMPackage* chain, const char* name, int32_t base) {
  if (!swordSlots) swordSlots = std::make_unique<uint16_t[]>(kSwordSlotListSize);
  // Cleared before the arguments are checked, so a call that loads nothing also leaves every list
  // entry empty.
  for (int32_t i = 0; i < kSwordSlotListSize; ++i) swordSlots[i] = kSwordSlotEmpty;
  if (!player || !name) return;
  char packName[48], prefix[40];
  std::snprintf(packName, sizeof packName, "%s_ken.pac", name);
  std::snprintf(prefix, sizeof prefix, "%s_", name);
  uint32_t count = 0;
  CMPackageEntry* list = FindDirectory(chain, packName, &count);
  if (!list) return;
  swordSlotCount = 0;
  uint32_t refused = 0;
  auto file = [&](const VtgMotion* m, int32_t slot) {
    // The sum is taken in 64 bits so that a large base cannot overflow before the range check.
    const int64_t at = int64_t(base) + slot;
    if (at < 0 || at >= int64_t(player->motionCount) || !player->motions || !player->lengths) {
      ++refused;
      return;
    }
    player->motions[at] = const_cast<VtgMotion*>(m);
    player->lengths[at] = VtgMotion__GetLength(m);
    // The list keeps slots without the base. Once it is full, further motions still reach the
    // player but are not listed.
    if (swordSlotCount < kSwordSlotListSize) swordSlots[swordSlotCount++] = uint16_t(slot);
  };
  for (uint32_t i = 0; i < count; ++i) {
    const CMPackageEntry& e = list[i];
    char entry[33];
    // A name may fill all 32 bytes without a terminator, so it is copied and closed before strstr
    // runs on it.
    std::memcpy(entry, e.name, 32);
    entry[32] = 0;
    if (!std::strstr(entry, prefix) || !std::strstr(entry, ".vtm")) continue;
    const int32_t slot = SwordStyleSlotOfName(entry);
    const int32_t alias = SwordStyleAliasOfName(entry);
    if (slot < 0 && alias < 0) continue;
    const VtgMotion* m = UsableMotion(e, *player);
    if (!m) {
      ++refused;
      continue;
    }
    // One motion can go to two places: technique 2 of "_sei_" is filed at slot 1 and at alias 120,
    // both sharing the package's data.
    if (slot >= 0) file(m, slot);
    if (alias >= 0) file(m, alias);
  }
  if (refused)
    std::fprintf(stderr, "sword styles: %u entries of %s left out (not a usable motion, or past the %u slots)\n",
                 refused, packName, player->motionCount);
}

}  // namespace actors
