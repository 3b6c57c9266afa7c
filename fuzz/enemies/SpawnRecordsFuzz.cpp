// Spawn points over a table of arbitrary records and two static placements,
// run for 600 frames with a player walking a path the input steers, under
// arbitrary event flags, with a factory that only counts. The table sits in
// a buffer of exactly its size so a read past a record shows.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "enemies/CTSpawnPoint.h"
#include "enemies/EnemyState.h"
#include "iface/CMEnemyWorld.h"
#include "iface/CMEventFlags.h"
#include "iface/DefeatFlags.h"
#include "tests/common/EnemyWorldDouble.h"
#include "tests/common/EventFlagsDouble.h"

namespace {

// A 16-byte header and 128 records of 48 bytes, 6160 bytes in all.
constexpr uint32_t kTableSize = 16 + 48 * 128;

struct Flags final : CMEventFlagsDouble {
  const uint8_t* bits = nullptr;
  // The low three bits of n pick the bit and the rest the byte, so n = 13 reads bit 5 of byte 1.
  // The 64 bytes bound below cover n from 0 to 511.
  bool Test(int32_t n) override { return (bits[n >> 3] >> (n & 7) & 1) != 0; }
};

struct World final : CMEmptyEnemyWorldDouble {
  VtgVector player{0, 0, 0, 0};
  int32_t made = 0;
  const VtgVector* PlayerPosition() override { return &player; }
  float PlayerFacingYawFrom(const VtgVector& p) override { return p.w; }
  // The mask keeps the shift at 0 to 3 for any mode, so modes see different totals: with 8 made,
  // mode 0 reports 8 and mode 2 reports 2.
  int32_t CountLiveEnemies(int32_t mode, int32_t) override { return made >> (mode & 3); }
};

struct Factory final : enemies::EnemyFactory {
  World* world;
  CTObj* Create(enemies::CTSpawnPoint*, const enemies::SpawnParams& p, const VtgVector&, bool, bool) override {
    // Only parameters with a nonzero kind count, and nothing lowers the total again within an
    // input.
    world->made += p.Kind() != 0;
    return nullptr;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  enemies::ResetEnemyState();
  enemies::SetEnemyLogSink([](const char*) {});
  World world;
  Factory factory;
  factory.world = &world;
  uint8_t flagBits[64] = {};
  Flags flags;
  flags.bits = flagBits;
  BindEnemyWorld(&world);
  BindEventFlags(&flags);
  enemies::SetEnemyFactory(&factory);

  auto* table = static_cast<uint8_t*>(std::malloc(kTableSize));
  const size_t tableBytes = size < kTableSize ? size : kTableSize;
  std::memset(table, 0, kTableSize);
  std::memcpy(table, data, tableBytes);
  const uint8_t* rest = data + tableBytes;
  const size_t restSize = size - tableBytes;
  // After the table come 64 flag bytes, two 16-byte parameter blocks and, from byte 96, 64 pairs
  // of player steps.
  std::memcpy(flagBits, rest, restSize < 64 ? restSize : 64);
  uint8_t params[2][16] = {};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 16; ++j) params[i][j] = restSize > size_t(64 + i * 16 + j) ? rest[64 + i * 16 + j] : 0;

  {
    // The block ends the list while the table, the parameters and the bindings still stand.
    enemies::SpawnPointList list;
    for (int i = 0; i < 128; ++i) {
      uint8_t* record = table + 16 + 48 * i;
      // Records the input did not reach are zero, lack this bit and make no spawn point.
      if (record[0x18] & 0x80) list.Append(new enemies::CTSpawnPoint(record));
    }
    list.Append(new enemies::CTSpawnPoint(enemies::SpawnPlacement{{0, 0, 0, 0}, params[0]}));
    list.Append(new enemies::CTSpawnPoint(enemies::SpawnPlacement{{50, 0, 50, 1}, params[1]}));
    for (int frame = 0; frame < 600; ++frame) {
      // The 64 pairs repeat. A signed byte moves the player -64 to 63.5 units along an axis, a
      // missing one 0.5.
      const size_t at = 96 + size_t(frame % 64) * 2;
      const int8_t dx = restSize > at ? int8_t(rest[at]) : 1;
      const int8_t dz = restSize > at + 1 ? int8_t(rest[at + 1]) : 1;
      world.player.x += float(dx) * 0.5f;
      world.player.z += float(dz) * 0.5f;
      enemies::SpawnPointList::UpdateAll(&list);
      if (frame == 300) enemies::SpawnEnemyAt(world.player.x, 0, world.player.z);
    }
  }
  for (int32_t n = 512; n < 0x10000; n += 97)
    if (TestDefeatFlag(n)) std::abort();

  // World, flags and factory are locals, so a binding left in place would dangle in the next
  // input.
  enemies::SetEnemyFactory(nullptr);
  BindEventFlags(nullptr);
  BindEnemyWorld(nullptr);
  enemies::SetEnemyLogSink(nullptr);
  std::free(table);
  return 0;
}
