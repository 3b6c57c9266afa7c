// One exchange step (the peer's value applied and the transfer checked and
// made over three offers a side) and the soak of a thousand techniques on
// the fake air.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "adhoc/TradeExchange.h"
#include "adhoc/TradeSoak.h"
#include "rules/CMVersusRecords.h"

namespace {

class BenchEnv : public TradeEnv {
 public:
  std::array<uint8_t, 8> offers{};
  std::array<int32_t, 256> copies{};
  int32_t mode = 31;
  uint8_t* Offers() override { return offers.data(); }
  void CreateOffers() override { offers = {}; }
  int32_t Mode() override { return mode; }
  void SetMode(int32_t m) override { mode = m; }
  void MoveFocus(int32_t) override {}
  void PostRequest(int32_t) override {}
  int32_t TechniqueCount(int32_t id) override { return copies[static_cast<size_t>(id & 255)]; }
  int32_t TechniqueInChains(int32_t) override { return 0; }
  bool RemoveTechnique(int32_t id) override { return copies[static_cast<size_t>(id)]-- > 0; }
  bool GiveTechnique(int32_t id) override { return ++copies[static_cast<size_t>(id)] > 0; }
  void StartSave() override {}
  int32_t PollSave() override { return 0; }
  void RefreshSaveImage() override {}
  void DestroySaveManager() override {}
  bool Suspending() override { return false; }
  void SetPowerLock(bool) override {}
  void StartLink() override {}
  bool LinkPresent() override { return true; }
  bool LinkTerminated() override { return false; }
  void Disconnect() override {}
  bool StickInserted() override { return true; }
  void Notice(int32_t, int32_t) override {}
  void SetNoticeCloses() override {}
  void CloseMenu() override {}
  void QuitMenu() override {}
  std::string PeerName() override { return "peer"; }
  void Log(const std::string&) override {}
};

void BM_ExchangeStep(benchmark::State& state) {
  BenchEnv env;
  env.copies.fill(20);
  TradeExchange ex(&env);
  const uint32_t peer = 7u << 24 | 8u << 16 | 9u << 8 | 37u;
  for (auto _ : state) {
    ex.Begin();
    env.offers = {0, 0, 1, 2, 3, 0, 0, 0};
    env.mode = 37;
    ex.ApplyPeer(peer);
    benchmark::DoNotOptimize(env.mode);
    env.copies.fill(20);
  }
}
BENCHMARK(BM_ExchangeStep);

void BM_SoakOfAThousandOnTheAir(benchmark::State& state) {
  CreateVersusProfile();
  TradeSoakConfig config;
  std::string error;
  hostadhoc::ParseFaults("loss=0.1,cuts=random:20:2,seed=5", &config.faults, &error);
  for (auto _ : state) {
    const TradeSoakResult r = RunTradeSoak(config);
    if (!r.Ok() || r.moved < 1000) state.SkipWithError("the soak did not conserve its techniques");
  }
  FreeVersusProfile();
}
BENCHMARK(BM_SoakOfAThousandOnTheAir)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
BENCHMARK_MAIN();
