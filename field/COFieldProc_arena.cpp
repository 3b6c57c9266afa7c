// What a boss's arena scene changes of the field: the ambient light, the
// screen filter and centre, the main map's parts and fog, the release of its
// collision record and the props it places.
#include "field/COFieldProcImp.h"
#include "field/CTBg.h"
#include "field/CTItemChest.h"
#include "field/MainMap.h"
#include "graphics/CMRenderHelper.h"

namespace {

field::CTBg* MapPart(int32_t i) {
  if (i == -1) return field::MainMapSky;
  return i >= 0 && i < 8 ? field::MainMapParts[i] : nullptr;
}

}  // namespace

// The models are lit by the field light set, the map by the ambient colour.
void COFieldProcImp::SetAmbientLevel(float level) {
  const VtgColor c{level, level, level, 1.0f};
  ambientBase = ambientTarget = ambientCurrent = c;
  fieldLightDesc.ambient = c;
}

void COFieldProcImp::SetMapPartAlpha(int32_t i, float value) {
  if (field::CTBg* part = MapPart(i)) part->alpha = value;
}

void COFieldProcImp::SetMapPartShade(int32_t i, uint8_t inShadow, float value) {
  if (field::CTBg* part = MapPart(i)) part->shade = inShadow, part->brightness = value;
}

VtgModelFile* COFieldProcImp::GetMapPartModel(int32_t i) {
  const field::CTBg* part = MapPart(i);
  return part ? part->model : nullptr;
}

// Without a fog record the sky pass no longer clears to the fog colour, so
// the clear colour set here stays.
void COFieldProcImp::SwitchFogOff(const VtgVector& background) {
  fogRecord = nullptr;
  backgroundBase = backgroundTarget = backgroundCurrent = {background.x, background.y, background.z, background.w};
  VtgFogDesc* fog = field::MapFogRecord();
  fog->color = backgroundCurrent;
  SetClearColour(&fog->color.r);
}

void COFieldProcImp::SetCollisionRelease(void* record, int32_t word) {
  if (record) static_cast<CTHitObj*>(record)->releaseFlag = word;
}

::CTObj* COFieldProcImp::AddPlacedModel(const char* name, const VtgVector& at, const VtgVector& turn,
                                        const VtgVector& size) {
  auto* model = name ? static_cast<VtgModelFile*>(FindMapFile(name, false)) : nullptr;
  if (!model) return nullptr;
  auto* bg = new field::CTBg(model, pictureChain);
  bg->position = at;
  bg->rotation = turn;
  bg->scale = size;
  bg->BuildWorldMatrix();
  objectList.Append(bg);
  return bg;
}

void COFieldProcImp::EndPlacedModel(::CTObj* object) {
  if (auto* bg = dynamic_cast<field::CTBg*>(object)) bg->updateResult = 1;
}

::CTObj* COFieldProcImp::AddStonePillar(const VtgVector& at, const VtgVector& size) {
  auto* model = static_cast<VtgModelFile*>(FindMapFile("sekityuu.vtr", false));
  if (!model) return nullptr;
  auto* pillar = new field::CTStonePillar(model, pictureChain);
  pillar->position = at;
  pillar->scale = size;
  objectList.Append(pillar);
  return pillar;
}
