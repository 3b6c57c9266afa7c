// Arbitrary peer values through the exchange in every mode, with the page
// duties, the save and the link loss in between: no id outside 1..169 reaches
// the player's techniques and no copy count leaves 0..99.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "adhoc/TradeExchange.h"

namespace {

class FuzzEnv : public TradeEnv {
 public:
  std::array<uint8_t, 8> offers{};
  std::array<int32_t, 256> copies{}, chains{};
  int32_t mode = 31, saveResult = 999, saveLeft = -1;
  bool suspending = false, stick = true, link = true;

  uint8_t* Offers() override { return offers.data(); }
  void CreateOffers() override { offers = {}; }
  int32_t Mode() override { return mode; }
  void SetMode(int32_t m) override { mode = m; }
  void MoveFocus(int32_t) override {}
  void PostRequest(int32_t) override {}
  int32_t TechniqueCount(int32_t id) override { return id >= 0 && id < 256 ? copies[static_cast<size_t>(id)] : 0; }
  int32_t TechniqueInChains(int32_t id) override { return id >= 0 && id < 256 ? chains[static_cast<size_t>(id)] : 0; }
  bool RemoveTechnique(int32_t id) override {
    if (id < 1 || id > kTradeMaxId) std::abort();
    if (copies[static_cast<size_t>(id)] == 0) return false;
    --copies[static_cast<size_t>(id)];
    return true;
  }
  bool GiveTechnique(int32_t id) override {
    if (id < 1 || id > kTradeMaxId) std::abort();
    if (copies[static_cast<size_t>(id)] >= kTradeMaxCopies) return false;
    ++copies[static_cast<size_t>(id)];
    return true;
  }
  void StartSave() override { saveResult = 0, saveLeft = 2; }
  int32_t PollSave() override { return saveResult; }
  void RefreshSaveImage() override {}
  void DestroySaveManager() override {}
  bool Suspending() override { return suspending; }
  void SetPowerLock(bool) override {}
  void StartLink() override {}
  bool LinkPresent() override { return link; }
  bool LinkTerminated() override { return !link; }
  void Disconnect() override {}
  bool StickInserted() override { return stick; }
  void Notice(int32_t, int32_t) override {}
  void SetNoticeCloses() override {}
  void CloseMenu() override {}
  void QuitMenu() override {}
  std::string PeerName() override { return "peer"; }
  void Log(const std::string&) override {}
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
