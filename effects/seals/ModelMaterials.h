// The material words the seal effects write into every material of a model
// effect's model: the blend mode word and the write-mask byte (bits 0..2
// mask colour writes, 3 and 5 alpha writes, bit 4 turns depth writes off).
#pragma once

#include <cstdint>

class CTEffectModel;

void SetModelMaterialMode(CTEffectModel* model, uint32_t mode);
void SetModelWriteMask(CTEffectModel* model, uint8_t mask);
