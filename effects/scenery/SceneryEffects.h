// The scenery effects the map set-up makes directly, each from the number
// (or value) its row gives.
#pragma once

#include <cstdint>

class CTEffect;

CTEffect* NewSceneryRiver(int32_t mapNo);
CTEffect* NewSceneryWaterFall(int32_t mapNo);
// From the map number, or from the vector (0, y, 0, map number).
CTEffect* NewScenerySea(float mapNo, float y);
CTEffect* NewSceneryBeach(int32_t mapNo);
CTEffect* NewSceneryFlag(int32_t mapNo);
// The tunnel gas showing kind 70 or 72.
CTEffect* NewSceneryGas(int32_t kind);
CTEffect* NewSceneryStatue(int32_t value);
