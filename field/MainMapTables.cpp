/*
 * Holds the fixed data of each map: part count, background, fog and light, and the points where
 * one enters. The two tables first give every row a default and then overwrite the maps that
 * differ, so a lookup needs only a range check. The references returned point into static tables
 * and stay good for the whole run.
 */
#include <cstdio>
#include <initializer_list>

#include "field/MainMap.h"

namespace field {

namespace {

// Rows not given keep the default: background (0.5, 0.5, 0.6), no fog,
// ambient (1, 1, 1).
struct EnvTable {
  MapEnv rows[kMapCount];
  EnvTable() {
    for (MapEnv& r : rows) r = {{0.5f, 0.5f, 0.6f}, 0, 0, {1.0f, 1.0f, 1.0f}};
    rows[0] = {{0.73f, 0.84f, 1.0f}, 1200, 40000, {1.15f, 1.15f, 1.15f}};
    rows[7] = {{0, 0, 0}, 270, 1200, {0.7f, 0.7f, 0.7f}};
    rows[17] = {{0.25f, 0.45f, 0.85f}, 1000, 30000, {1.0f, 0.75f, 0.55f}};
    // A fog end of 0 means no fog, so this row changes only the background, to black.
    rows[20] = {{0, 0, 0}, 0, 0, {1.0f, 1.0f, 1.0f}};
    rows[71] = {{0, 0, 0}, 0, 0, {0.25f, 0.25f, 0.25f}};
  }
};
// Filled by a constructor at start-up, so static initialisers in other files must not read it.
const EnvTable kEnv;
const MapEnv kDefaultEnv = {{0.5f, 0.5f, 0.6f}, 0, 0, {1.0f, 1.0f, 1.0f}};

// Entries not given stand at the origin with yaw 0.
const MapEntry kOrigin[1] = {{0, 0, 0, 0}};
const MapEntry kMap0[3] = {{70.57f, -0.16f, 526.71f, -0.70f}, {0, 0, 0, 0}, {0, 0, 0, 0}};
const MapEntry kMap7[8] = {};
// Shared arrays: 4 and 76; 9 and 75; 16 and 73; 39, 52..55; 50, 65..69.
const MapEntry kMap4[1] = {{0, 0, 0, 0}};
const MapEntry kMap9[1] = {{0, 0, 0, 0}};
const MapEntry kMap16[3] = {};
const MapEntry kMap39[1] = {{0, 0, 0, 0}};
const MapEntry kMap50[1] = {{0, 0, 0, 0}};

struct EntryTable {
  MapEntryList rows[kMapCount];
  EntryTable() {
    // Every row has at least one entry, which MapEntryFor relies on when it falls back to count -
    // 1.
    for (MapEntryList& r : rows) r = {1, kOrigin};
    // The counts are written by hand and must match the array lengths.
    rows[0] = {3, kMap0};
    rows[7] = {8, kMap7};
    rows[4] = rows[76] = {1, kMap4};
    rows[9] = rows[75] = {1, kMap9};
    rows[16] = rows[73] = {3, kMap16};  // entry 2 is the inside view
    for (int m : {39, 52, 53, 54, 55}) rows[m] = {1, kMap39};
    for (int m : {50, 65, 66, 67, 68, 69}) rows[m] = {1, kMap50};
  }
};
const EntryTable kEntries;
const MapEntryList kDefaultEntries = {1, kOrigin};

bool InRange(int32_t map) { return map >= 0 && map < kMapCount; }

void ReportOutOfRange(int32_t map) {
  static int32_t reported = -1;
  // Only a repeat of the last map is silent: 90, 90, 91, 90 prints three messages.
  if (reported == map) return;
  reported = map;
  std::fprintf(stderr, "field: map %d has no tables, using the defaults\n", map);
}

}  // namespace

int32_t MainMapPartCount(int32_t map) {
  switch (map) {
    case 35:
    case 62:
    case 63:
    case 64:
      return 2;
    case 6:
    case 7:
    case 28:
    case 29:
    case 38:
    case 72:
    case 79:
      return 3;
    case 0:
    case 1:
    case 5:
    case 9:
    case 20:
    case 24:
    case 70:
    case 75:
      return 4;
    case 3:
    case 14:
      return 5;
    case 21:
      return 6;
    // Numbers outside the map range also end here, without a message.
    default:
      return 1;
  }
}

const MapEnv& MapEnvFor(int32_t map) {
  if (InRange(map)) return kEnv.rows[map];
  ReportOutOfRange(map);
  return kDefaultEnv;
}

const MapEntryList& MapEntriesFor(int32_t map) {
  if (InRange(map)) return kEntries.rows[map];
  ReportOutOfRange(map);
  return kDefaultEntries;
}

const MapEntry& MapEntryFor(int32_t map, int32_t entry) {
  const MapEntryList& list = MapEntriesFor(map);
  if (entry >= 0 && entry < list.count) return list.entries[entry];
  std::fprintf(stderr, "field: map %d has no entry %d, using entry %d\n", map, entry, list.count - 1);
  // With the three entries of map 0, entry 5 gives entry 2 and entry -1 gives entry 0.
  return list.entries[entry < 0 ? 0 : list.count - 1];
}

}  // namespace field
