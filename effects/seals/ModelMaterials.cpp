/*
 * Walks a model's materials and their layers, lets the caller's function patch the raw bytes of
 * each layer, then bumps the material's change counter. The two public functions differ only in
 * the field they patch.
 */
#include "effects/seals/ModelMaterials.h"

#include <cstring>

#include "effects/CTEffectModel.h"
#include "vtg/VtgChunk.h"
#include "vtg/VtgModel.h"

namespace {

// Byte offset within a layer's data.
constexpr uint32_t kLayerWriteMask = 51;

// A null model, or one without a model file, is left alone.
template <typename F>
void ForEachLayer(CTEffectModel* model, F set) {
  VtgModelFile* file = model ? model->GetModel() : nullptr;
  if (!file) return;
  const VtgChunk* root = &file->root;
  for (uint32_t i = 0, n = VtgChunk__GetListCount(root, 0); i < n; ++i) {
    VtgChunk* material = VtgChunk__GetListItem(root, 0, i);
    bool changed = false;
    for (uint32_t j = 0, layers = VtgMaterial__GetLayerCount(material); j < layers; ++j)
      if (uint8_t* l = VtgChunk__GetData(VtgMaterial__GetLayer(material, j))) set(l), changed = true;
    // The counter tells the draw the material changed.
    uint8_t* d = VtgChunk__GetData(material);
    if (changed && d) {
      // Bumped once per material however many layers were patched. The 16-bit count may wrap.
      uint16_t c;
      std::memcpy(&c, d + kVtgMaterialCounter, 2);
      ++c;
      std::memcpy(d + kVtgMaterialCounter, &c, 2);
    }
  }
}

}  // namespace

void SetModelMaterialMode(CTEffectModel* model, uint32_t mode) {
  ForEachLayer(model, [mode](uint8_t* l) { std::memcpy(l + kVtgLayerBlendPreset, &mode, 4); });
}

void SetModelWriteMask(CTEffectModel* model, uint8_t mask) {
  ForEachLayer(model, [mask](uint8_t* l) { l[kLayerWriteMask] = mask; });
}
