// Whatever values the other console sends through the set-up and the match,
// the profile's element, field, time and step bytes stay within their tables,
// the fighters get technique indices only, and the final view of both sides
// reads no chain past the table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "adhoc/CMVersusPages.h"
#include "adhoc/VersusValues.h"
#include "flow/CMMenuLinks.h"
#include "rules/TechniqueTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool attached = (AttachTechniqueTable(), AttachChainTable(), true);
  (void)attached;
  uint8_t profile[64] = {};
  uint32_t flags = 0;
  int32_t mode = 22;
  bool host = false;
  float hp[2] = {300, 300};
  int32_t heal = 0;
  versus::Env e;
  e.profile = [&] { return profile; };
  e.isHost = [&] { return host; };
  e.testFlags = [&](uint32_t b) { return (flags & b) != 0; };
  e.mode = [&] { return mode; };
  e.fighterHp = [&](int32_t f, float* v) {
    *v = hp[f - 1];
    return true;
  };
  e.setFighterHp = [&](int32_t f, float v) {
    if (v > hp[f - 1]) std::abort();  // hit points are only ever lowered
    hp[f - 1] = v;
  };
  e.setFighterChain = [](int32_t, const int32_t* chain) {
    bool ended = false;
    for (int32_t i = 0; i < versus::kChainSteps; ++i) {
      if (chain[i] < -1 || chain[i] >= versus::kMaxTechniqueId) std::abort();
      if (ended && chain[i] != -1) std::abort();
      ended = chain[i] == -1;
    }
  };
  e.healCounter = [&] { return heal; };
  e.setHealCounter = [&](int32_t v) { heal = v; };
  versus::Values values(e);
  // Each record: a selector byte (mode, match, role), the pair number, the
  // other console's value.
  for (size_t at = 0; at + 6 <= size; at += 6) {
    const uint8_t sel = data[at];
    mode = 22 + sel % 9;
    flags = sel & 0x10 ? kMenuFlagVersusRunning : 0;
    host = sel & 0x20;
    if (sel & 0x40) heal = 15;
    const int32_t number = 1 + data[at + 1] % 12;
    uint32_t other;
    std::memcpy(&other, data + at + 2, 4);
    values.Post(number);
    values.Apply(number, other ^ 0x5A5A5A5Au, other);
    if (profile[40] > 4 || profile[41] > 4 || profile[38] > 4 || profile[39] > 3) std::abort();
    for (int i = 44; i < 64; ++i)
      if (profile[i] > versus::kMaxTechniqueId && profile[i] != versus::kNoStep) std::abort();
  }
  for (int32_t side = 0; side < 2; ++side) {
    int8_t marks[versus::kChainSteps];
    const int32_t steps = versus::FinalChainView(profile, side, marks);
    if (steps < 0 || steps > versus::kChainSteps) std::abort();
    if (!GetChainByIndex(profile[42 + side]) && steps != 0) std::abort();
    if (versus::ElementAtEntry(versus::EntryOfElement(profile[40 + side])) != profile[40 + side]) std::abort();
  }
  return 0;
}
