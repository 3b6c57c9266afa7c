// The gimmick maker: breakables, the chest, ships and plain map objects by
// gimmick id, and the fragment tables of the breakables.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "field/CTBreakObj.h"
#include "field/CTItemChest.h"
#include "field/WorldHost.h"
#include "graphics/CMPackage.h"
#include "math/MathUtil.h"
#include "vtg/VtgMath.h"
#include "vtg/VtgModel.h"

namespace field {

namespace {

// A gimmick id is looked up in a fixed table, and its row gives the base name from which the
// model, collision and fragment file names are built. LoadGimmicks joins those names with a
// placement table, has CreateBreakable make the object and append it to the object list, then sets
// its pose and kind. Id 707 makes a chest instead, and the other ids from 659 to 769 go to the
// scenery loader. Placement tables built from fragment models are kept in fragmentTables under the
// base name, so rows with the same base share one.
enum Naming : uint8_t { kLetters, kNumbers, kSekiz };

// The fragment count has to agree with the numbered or lettered files that exist for the base,
// because the names are generated from it and not searched for.
struct Breakable {
  int32_t id;
  const char* base;
  int32_t fragments;
  Naming naming;
};

// The search goes by id, so the order of rows is free, but ids must stay unique because the first
// match wins. A lettered row can have at most 26 fragments before its suffix runs past z.
const Breakable kBreakables[] = {
    {659, "ha_oobin", 8, kLetters},     {660, "ha_sakebin", 3, kLetters},   {661, "ha_hanatub", 4, kLetters},
    {662, "ha_shintei", 6, kLetters},   {663, "ha_kibako", 11, kLetters},   {687, "ha_kibako", 11, kLetters},
    {664, "ha_goukaba", 7, kLetters},   {689, "ha_goukaba", 7, kLetters},   {665, "ha_karakuri", 7, kLetters},
    {666, "ha_kayakut", 8, kLetters},   {667, "ha_taru", 8, kLetters},      {668, "ha_kouro", 6, kLetters},
    {669, "bu_daihach", 10, kLetters},  {670, "ha_kuminab", 4, kLetters},   {671, "ha_sk2table", 8, kLetters},
    {672, "ha_sk4table", 8, kLetters},  {673, "ha_sm1table", 8, kLetters},  {674, "ha_sm4table", 8, kLetters},
    {675, "ha_somaisu", 6, kLetters},   {676, "ha_semoisu", 7, kLetters},   {677, "ha_longisu", 7, kLetters},
    {678, "ha_cyoumi", 7, kLetters},    {679, "ha_ba_sekizo", 6, kLetters}, {680, "ha_se_sekizo", 6, kLetters},
    {681, "ha_ge_sekizo", 6, kLetters}, {682, "ha_by_sekizo", 6, kLetters}, {683, "ha_su_sekizo", 6, kLetters},
    {684, "ha_ki_sekizo", 5, kLetters}, {685, "nw_sekiz", 7, kSekiz},       {686, "ha_tuboo", 10, kLetters},
    {697, "ha_kabex1", 40, kNumbers},   {698, "ha_kabex2", 36, kNumbers},   {699, "ha_kabex3", 37, kNumbers},
    {700, "ha_kabex4", 39, kNumbers},   {701, "ha_kabex5", 36, kNumbers},   {702, "ha_polue", 9, kLetters},
};

// The one table given in full; the others follow their fragment models.
const FragmentPlacement kSakebin[3] = {
    {{0.2299f, -1.6001f, 0.0f, 1.0f}, {0.501f, 1.1165f, 0.7202f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
    {{-0.1755f, -1.4855f, 0.0f, 1.0f}, {0.5371f, 1.2072f, 0.7202f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
    {{0.0f, -0.8337f, 0.0f, 1.0f}, {0.673f, 0.8337f, 0.6712f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
};

// A fragment without its model still gets a small box.
constexpr float kMissingHalf = 0.1f;

// Null is a normal answer for ids such as 707, and tells LoadGimmicks to try the chest and then
// the scenery.
const Breakable* FindBreakable(int32_t id) {
  for (const Breakable& b : kBreakables)
    if (b.id == id) return &b;
  return nullptr;
}

// The model, collision and fragment names of a row, in the fragments' order.
void BreakableNames(const Breakable& b, std::string* model, std::string* hit, std::vector<std::string>* fragments) {
  const std::string base = b.base;
  *model = base + (b.naming == kSekiz ? ".vtr" : "_x.vtr");
  *hit = base + (b.naming == kSekiz ? ".vtc" : "_x.vtc");
  for (int32_t i = 0; i < b.fragments; ++i) {
    char suffix[16];
    // Letters and numbers start at zero, the third naming at one: three lettered fragments end in
    // _a to _c, forty numbered ones in _00 to _39, and the seven of nw_sekiz in _01 to _07.
    if (b.naming == kLetters)
      std::snprintf(suffix, sizeof suffix, "_%c.vtr", char('a' + i));
    else
      std::snprintf(suffix, sizeof suffix, "_%02d.vtr", int(b.naming == kSekiz ? i + 1 : i));
    fragments->push_back(base + suffix);
  }
}

}  // namespace

}  // namespace field

const field::FragmentPlacement* COFieldProcImp::FragmentTable(const char* base,
                                                              const std::vector<std::string>& fragments) {
  if (std::string(base) == "ha_sakebin") return field::kSakebin;
  std::vector<field::FragmentPlacement>& table = fragmentTables[base];
  // A table of the right length is reused without looking at the models again. A rebuild would
  // invalidate pointers returned earlier for this base.
  if (table.size() == fragments.size()) return table.data();
  table.clear();
  for (const std::string& name : fragments) {
    auto* model = static_cast<VtgModelFile*>(FindMapFile(name.c_str(), false));
    VtgVector centre{0.0f, 0.0f, 0.0f, 1.0f};
    float radius = 0.0f;
    if (model) VtgModelFile__GetBoundingSphere(model, &centre, &radius);
    // The cube inside the model's bounding sphere.
    float half = radius * 0.57735027f;
    // Written as a negated comparison so that a NaN radius falls back to the small box as well as
    // a zero one. A radius of 2 gives a half size of about 1.155.
    if (!(half > 0.0f)) half = field::kMissingHalf;
    table.push_back({{centre.x, centre.y, centre.z, 1.0f}, {half, half, half, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}});
  }
  return table.data();
}

// The placements must hold at least fragmentCount entries. The name pointers LoadGimmicks passes
// lead into its local strings, which are gone once it returns.
field::CTBreakObj* COFieldProcImp::CreateBreakable(const char* modelName, const char* hitModelName,
                                                   const char* const* fragmentNames, int32_t fragmentCount,
                                                   const field::FragmentPlacement* placements, uint8_t flagByte,
                                                   float scale) {
  auto* model = packageChain ? static_cast<VtgModelFile*>(CMPackage::FindModelOrDummy(packageChain, modelName))
                             : static_cast<VtgModelFile*>(FindMapFile(modelName, false));
  auto* object = new field::CTBreakObj(model, pictureChain, this, hitModelName, fragmentNames, fragmentCount,
                                       placements, flagByte, scale);
  objectList.Append(object);
  object->owner = this;
  return object;
}

// A null result does not mean failure: it also comes back when a player is too close, when the id
// is out of range and after a scenery gimmick.
field::CTObj* COFieldProcImp::LoadGimmicks(int32_t id, const VtgVector* position, float yaw) {
  const VtgVector at = position ? *position : VtgVector{0.0f, 0.0f, 0.0f, 1.0f};
  // The shift binds before the mask, so this tests bit 5 of the map flags. The distance rule
  // applies only while that bit is clear, and ids from 697 up are exempt.
  if (!(*mapData->GetFlags() >> 5 & 1u) && id < 697) {
    // Without a player 1 (nobody to be near) the gimmick is made.
    if (const VtgVector* p = field::GetWorldHost()->CollectorPosition(0)) {
      const float dx = at.x - p->x, dy = at.y - p->y, dz = at.z - p->z;
      if (std::sqrt(dx * dx + dy * dy + dz * dz) < 20.0f) return nullptr;
    }
  }
  if (id < 659 || id > 769) return nullptr;
  if (const field::Breakable* row = field::FindBreakable(id)) {
    std::string model, hit;
    std::vector<std::string> fragments;
    field::BreakableNames(*row, &model, &hit, &fragments);
    const int32_t count = row->fragments;
    std::vector<const char*> names;
    // The pointers stay good because the fragments vector is not changed after this loop.
    for (const std::string& n : fragments) names.push_back(n.c_str());
    field::CTBreakObj* object =
        CreateBreakable(model.c_str(), hit.c_str(), names.data(), count, FragmentTable(row->base, fragments), 0, 1.0f);
    if (id >= 671 && id <= 674)
      if (CTHitObj* record = object->hit.Get()) record->kind = 11;
    // This one leans by 0.2 radians as well as turning, so its rotation holds a quaternion. The
    // plain yaw below must then be skipped, or it would overwrite the quaternion's y component.
    if (id == 669) {
      VtgQuat turn, tilt, q;
      const VtgVector up{0.0f, 1.0f, 0.0f, 0.0f}, side{1.0f, 0.0f, 0.0f, 0.0f};
      MakeQuatAxisAngle(&turn, &up, yaw);
      MakeQuatAxisAngle(&tilt, &side, 0.2f);
      VtgQuat__Mul(&q, &turn, &tilt);
      object->rotationIsQuat = 1;
      object->rotation = {q.x, q.y, q.z, q.w};
    }
    if (!object->rotationIsQuat) object->rotation.y = yaw;
    object->position = at;
    object->matrixDirty = 1;
    object->kind = id;
    return object;
  }
  if (id == 707) {
    auto* chest =
        new field::CTItemChest(static_cast<VtgModelFile*>(FindMapFile("xx_goukaba_x.vtr", false)), pictureChain);
    chest->rotation.y = yaw;
    chest->position = at;
    chest->matrixDirty = 1;
    objectList.Append(chest);
    return chest;
  }
  LoadSceneryGimmick(id, &at, yaw);
  return nullptr;
}
