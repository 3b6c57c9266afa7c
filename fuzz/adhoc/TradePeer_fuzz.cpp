// Arbitrary peer values through the exchange in every mode, with the page
// duties, the save and the link loss in between: no id outside 1..169 reaches
// the player's techniques and no copy count leaves 0..99.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "adhoc/TradeExchange.h"
#include "tests/common/TradeEnvStandIn.h"

namespace {

// The exchange must never hand the player an id outside 1..169 or a copy
// count over the cap.
class FuzzEnv : public TradeEnvStandIn {
 public:
  bool RemoveTechnique(int32_t id) override {
    if (id < 1 || id > kTradeMaxId) std::abort();
    return TradeEnvStandIn::RemoveTechnique(id);
  }
  bool GiveTechnique(int32_t id) override {
    if (id < 1 || id > kTradeMaxId) std::abort();
    if (copies[static_cast<size_t>(id)] >= kTradeMaxCopies) return false;
    return TradeEnvStandIn::GiveTechnique(id);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  FuzzEnv env;
  for (int id = 1; id <= kTradeMaxId; ++id) {
    env.copies[static_cast<size_t>(id)] = data[static_cast<size_t>(id) % size] % (kTradeMaxCopies + 1);
    env.chains[static_cast<size_t>(id)] = data[(static_cast<size_t>(id) * 7) % size] % 4;
  }
  TradeExchange ex(&env);
  ex.Begin();
  env.offers = {0, 0, data[0], data[1], data[2], 0, 0, 0};
  env.mode = 31 + data[3] % 12;
  const int32_t result = data[4] & 1 ? -1 : data[4] >> 1;
  for (size_t i = 5; i + 4 <= size; i += 4) {
    const uint32_t value = static_cast<uint32_t>(data[i]) << 24 | static_cast<uint32_t>(data[i + 1]) << 16 |
                           static_cast<uint32_t>(data[i + 2]) << 8 | data[i + 3];
    ex.ApplyPeer(value);
    const uint8_t flags = data[i + 3];
    env.suspending = flags & 0x80, env.stick = !(flags & 0x40), env.link = !(flags & 0x20);
    if (flags & 0x10) env.mode = 31 + data[i + 2] % 12;  // the pages' own moves
    ex.PostValue();
    ex.WatchFrame(!env.link, !env.stick);
    ex.ConfirmPageFrame(true);
    ex.MessagePageFrame(true);
    ex.MessageShowFrame();
    if (env.saveLeft > 0 && --env.saveLeft == 0) env.saveResult = result == 0 ? -1 : result;
  }
  ex.Finish();
  for (int32_t c : env.copies)
    if (c < 0 || c > kTradeMaxCopies) std::abort();
  return 0;
}
