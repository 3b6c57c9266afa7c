// The map's static world: the part table, the sky, and the per-map tables
// the loader reads.
#pragma once

#include <cstdint>

struct VtgFogDesc;
struct VtgVector;

namespace field {

class CTBg;
class CTObj;

inline constexpr int32_t kMapCount = 82;

// Entries 0..part count - 1 are the map's parts; maps 29 and 44 add 3, 4, 7.
extern CTBg* MainMapParts[8];
extern CTBg* MainMapSky;
void ClearMainMap();

struct MapEnv {
  float background[3];
  float fogStart, fogEnd;  // fog end 0: no fog
  float ambient[3];
};
struct MapEntry {
  float x, y, z, yaw;
};
struct MapEntryList {
  int32_t count;
  const MapEntry* entries;
};

int32_t MainMapPartCount(int32_t map);
// Maps outside 0..81 get the default record.
const MapEnv& MapEnvFor(int32_t map);
const MapEntryList& MapEntriesFor(int32_t map);
// An entry number at or beyond the count uses the last entry.
const MapEntry& MapEntryFor(int32_t map, int32_t entry);

// The node's translation in world axes, in one shared vector; null (with a
// message) when the model has no such node.
VtgVector* GetModelNodePosition(CTObj* object, const char* nodeName);
// The guide particles along a part's "CHORUTEN_" nodes, in node order: a
// node with '0' at index 14 sets the target of the ones after it; names
// shorter than 15 characters are skipped. spawn may be null; returns the
// number of particles asked for. target carries over between parts.
using GuideSpawn = void (*)(const VtgVector& at, const VtgVector& target, void* context);
int32_t ScanGuideNodes(CTBg* part, VtgVector* target, GuideSpawn spawn, void* context);
// Asks the world host for one guide particle (kind 11, texture set 25) that
// drifts toward target; a particle not made is left alone.
void SpawnGuideParticle(const VtgVector& at, const VtgVector& target, void* context);
// The loader's shared fog record.
VtgFogDesc* MapFogRecord();

}  // namespace field
