// Writing the layer records of a model's materials.
#pragma once

#include <cstdint>
#include <cstring>

#include "vtg/VtgChunk.h"
#include "vtg/VtgModel.h"

// write(layer) for every layer record of the model's materials, or only of
// those whose name holds nameText; each material visited is marked changed
// so the renderer takes it up.
template <class Write>
void VtgModel__WriteEachLayer(const VtgModelFile *model, Write write, const char *nameText = nullptr)
{
    if (!model) return;
    const VtgChunk *root = &model->root;
    for (uint32_t i = 0, n = VtgChunk__GetListCount(root, 0); i < n; i++) {
        if (nameText) {
            const char *name = VtgModel__GetMaterialName(root, i);
            if (!name || !std::strstr(name, nameText)) continue;
        }
        VtgChunk *material = VtgChunk__GetListItem(root, 0, i);
        for (uint32_t j = 0, layers = VtgMaterial__GetLayerCount(material); j < layers; j++)
            if (uint8_t *l = VtgChunk__GetData(VtgMaterial__GetLayer(material, j))) write(l);
        VtgMaterial__MarkChanged(material);
    }
}
