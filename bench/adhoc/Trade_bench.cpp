// One exchange step (the peer's value applied and the transfer checked and
// made over three offers a side) and the soak of a thousand techniques on
// the fake air.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "adhoc/TradeExchange.h"
#include "adhoc/TradeSoak.h"
#include "rules/CMVersusRecords.h"
#include "tests/common/TradeEnvStandIn.h"

namespace {

void BM_ExchangeStep(benchmark::State& state) {
  TradeEnvStandIn env;
  env.saveResult = 0;  // any save the step starts reads as ended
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
