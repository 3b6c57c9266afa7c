// The scenery effects the map set-up makes directly, each from the number
// (or value) its row gives.
#pragma once

#include <cstdint>

class CTEffect;
struct VtgVector;

CTEffect* NewSceneryRiver(int32_t mapNo);
CTEffect* NewSceneryWaterFall(int32_t mapNo);
// The sea model of the map, or the open surface at the point whose w
// carries the map number.
CTEffect* NewScenerySea(int32_t mapNo);
CTEffect* NewScenerySeaAt(const VtgVector& at);
CTEffect* NewSceneryBeach(int32_t mapNo);
CTEffect* NewSceneryFlag(int32_t mapNo);
// The tunnel gas showing kind 70 or 72.
CTEffect* NewSceneryGas(int32_t kind);
CTEffect* NewSceneryStatue(int32_t value);
