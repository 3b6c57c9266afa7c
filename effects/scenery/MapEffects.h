// The map's standing environment as its row of the map table gives it.
#pragma once

#include <cstdint>

class CMEffectMngImp;
class CTEffectModel;
struct VtgVector;

// The rows' steps, in the table's own words.
enum class MapStep : uint8_t { Map, River, WaterFall, Sea, SeaAt, Beach, Flag, Gas, Statue, Make, MakeEx, Mushrooms,
                               Clouds, SpringPool, Sound, Sound0, Plain };

struct MapStepRow {
  MapStep step;
  int32_t a;  // map number, kind, sound id or value
  int32_t area;
  float x, y, z, w;  // position, or (range, second) of a map
};

// Every step of every row, each row opened by its Map step.
const MapStepRow* GetMapStepRows(uint32_t* count);

void RunMapEffects(CMEffectMngImp* mng, int32_t mapNo, int32_t areaId);

// The rest translation of a model effect's node; false when the model or
// the node is not there.
bool FindNodePosition(const CTEffectModel* model, const char* name, VtgVector* out);
