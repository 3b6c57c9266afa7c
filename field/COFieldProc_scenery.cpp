// Ships, plain map objects with their collision, and the boss-stage pieces.
#include <cstdio>

#include "field/COFieldProcImp.h"
#include "field/CTBg.h"
#include "field/CTHitObj.h"
#include "graphics/CTMotionPlayer.h"

namespace {

// Holds the file name, without extension, that an id's model and collision share; CreateMapObject
// adds ".vtr" and ".vtc".
struct Scenery {
  int32_t id;
  const char* base;
};

const Scenery kScenery[] = {
    {703, "sdt_zabut"},     {704, "tsm_gam_d"},     {705, "tsm_gam_1"},      {706, "tsm_gam_2"},
    {710, "xx_shipita"},    {711, "shn_dougu"},     {712, "shn_gozax"},      {713, "shn_kajiy"},
    {714, "shn_soubi"},     {715, "shn_tamey"},     {716, "shn_urana"},      {717, "xx_ofure_xx"},
    {718, "xx_1ami_x"},     {719, "xx_2ami_x"},     {720, "xx_3ami_x"},      {721, "xx_1bonsai_x"},
    {722, "xx_2bonsai_x"},  {723, "xx_3bonsai_x"},  {724, "xx_bondai_x"},    {725, "xx_1foodka_xx"},
    {726, "xx_2foodka_xx"}, {727, "xx_3foodka_xx"}, {728, "xx_1foodmod_x"},  {729, "xx_2foodmod_x"},
    {730, "xx_1hoshimo_x"}, {731, "xx_2hoshimo_x"}, {732, "xx_1kasa_x"},     {733, "xx_2kasa_x"},
    {734, "xx_1nobori_x"},  {735, "xx_1nobori2_x"}, {736, "xx_1nobori3_x"},  {737, "xx_2nobori_x"},
    {738, "xx_2nobori2_x"}, {739, "xx_2nobori3_x"}, {740, "xx_2buki_x"},     {741, "xx_cyouchi_xx"},
    {742, "xx_takibi_x"},   {743, "xx_ido_x"},      {744, "xx_dora_x"},      {745, "xx_bansmod_xx"},
    {746, "xx_ooiwa_x"},    {747, "xx_tekase_x"},   {748, "xx_rope_x"},      {749, "xx_sheatha_x"},
    {750, "xx_tento_x"},    {751, "xx_toro_x"},     {752, "xx_cean_x"},      {753, "xx_gokatable_x"},
    {754, "xx_goukaba_x"},  {755, "xx_hariga_x"},   {756, "xx_2hariga_x"},   {757, "xx_3hariga_x"},
    {758, "xx_4hariga_x"},  {759, "xx_kakeji_x"},   {760, "xx_2kakeji_x"},   {761, "xx_3kakeji_x"},
    {762, "xx_4kakeji_x"},  {763, "xx_ofuda_xx"},   {764, "xx_torikago_xx"}, {765, "xx_ship1"},
    {766, "xx_ship2"},      {767, "xx_shipita_x"},  {768, "tk1_kobun_01"},   {769, "tk1_kobun_02"},
};

const char* SceneryBase(int32_t id) {
  for (const Scenery& s : kScenery)
    if (s.id == id) return s.base;
  return nullptr;
}

}  // namespace

// Builds an object from a base name: "xx_ido_x" loads xx_ido_x.vtr and, if present, xx_ido_x.vtc.
// The model decides the outcome: without it the collision goes unused and the shared placeholder
// comes back. The collision is listed here, but placing and listing the object is left to the
// caller.
field::CTBg* COFieldProcImp::CreateMapObject(const char* baseName) {
  char modelName[64], hitName[64];
  std::snprintf(modelName, sizeof modelName, "%s.vtr", baseName ? baseName : "");
  std::snprintf(hitName, sizeof hitName, "%s.vtc", baseName ? baseName : "");
  auto* model = static_cast<VtgModelFile*>(FindMapFile(modelName, false));
  auto* hit = static_cast<const VtgCollision*>(FindMapFile(hitName, false));
  if (model) {
    auto* bg = new field::CTBg(model, pictureChain);
    if (hit) {
      auto* record = new CTHitObj;
      // The record gets the address of the object's matrix, since the position is not known yet;
      // LoadSceneryGimmick sets it after this returns.
      record->SetModel(&bg->worldMatrix, 14, hit, 1.0f, nullptr, nullptr);
      hitList.Append(record);
    }
    return bg;
  }
  // Created on the first missing model and then reused, so callers may receive the same object
  // more than once.
  if (!placeholderObject) {
    placeholderObject =
        new field::CTBg(static_cast<VtgModelFile*>(FindMapFile("karikari_00.vtr", false)), pictureChain);
    placeholderObject->scale = {0.2f, 0.2f, 0.2f, placeholderObject->scale.w};
  }
  return placeholderObject;
}

// Returns false only for an id that is neither 708, 709 nor in the table. A null position keeps
// the one the object has.
bool COFieldProcImp::LoadSceneryGimmick(int32_t id, const VtgVector* position, float yaw) {
  field::CTBg* object = nullptr;
  // 708 pairs xx_ship1.vtr with xx_boueki1.vtc, which a single base name in the table cannot
  // express. These two ids get no placeholder either: a CTBg is made even when the model is
  // missing, and it draws nothing.
  if (id == 708 || id == 709) {
    auto* model = static_cast<VtgModelFile*>(FindMapFile(id == 708 ? "xx_ship1.vtr" : "xx_ship2.vtr", false));
    auto* hit = static_cast<const VtgCollision*>(FindMapFile(id == 708 ? "xx_boueki1.vtc" : "xx_ship2.vtc", false));
    object = new field::CTBg(model, pictureChain);
    if (hit) {
      auto* record = new CTHitObj;
      record->SetModel(&object->worldMatrix, 14, hit, 1.0f, nullptr, nullptr);
      hitList.Append(record);
    }
  } else if (const char* base = SceneryBase(id)) {
    object = CreateMapObject(base);
  } else {
    return false;
  }
  if (!object) return true;
  object->rotation.y = yaw;
  if (position) object->position = *position;
  // Rotation and position were written directly, so CTBg::Update needs this flag to rebuild the
  // world matrix.
  object->matrixDirty = 1;
  object->ProbeShadow();
  // The placeholder goes into the list only once, or it would be updated and drawn twice per
  // frame. After a second missing model, the listed placeholder simply takes the new position and
  // yaw.
  if (object != placeholderObject) {
    objectList.Append(object);
  } else if (!placeholderListed) {
    objectList.Append(object);
    placeholderListed = 1;
  }
  return true;
}

// The event commands' boss-stage model.
CTObj* COFieldProcImp::CreateStageModel(int32_t variant, const VtgVector* position) {
  // The cast keeps the low eight bits, so 256 selects variant 0.
  return LoadBossStage(uint8_t(variant), position);
}

field::CTBg* COFieldProcImp::LoadBossStage(uint8_t variant, const VtgVector* position) {
  // The lists differ in length and are passed without a count, so the closing null marks their
  // end.
  static const char* const kNeck[] = {"s17_ban_neck.vtm", "s17_ban_zensin.vtm", nullptr};
  static const char* const kHands[] = {"s17_ban_handL.vtm", "s17_ban_handR.vtm", "s17_ban_te.vtm", nullptr};
  auto* model = static_cast<VtgModelFile*>(FindMapFile(variant == 0 ? "ban_00.vtr" : "ban_01.vtr", false));
  // A missing model makes an empty piece that draws nothing.
  field::CTBg* piece =
      model ? field::CTBg::WithMotion(model, packageChain, variant == 0 ? kNeck : kHands) : new field::CTBg(nullptr);
  if (piece->motion) piece->motion->Play(0, 1.0f);
  if (position) piece->position = *position;
  piece->matrixDirty = 1;
  // Makes DrawModel use the motion's node matrices; otherwise the motion would advance without
  // posing the drawn model.
  piece->posedNodeFlag = 1;
  backgroundList.Append(piece);
  return piece;
}
