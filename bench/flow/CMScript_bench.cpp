// Interpret speed on simple statements: command lines with a few arguments
// and assignments (the goal is a million statements per second or more).
#include <benchmark/benchmark.h>

#include <string>

#include "flow/CMScript.h"

namespace {

class Sink : public CMScript {
 public:
  uint32_t ExecCommand() override { return 0; }
};

std::string Text(int statements) {
  std::string body;
  for (int i = 0; i < statements; ++i) body += i % 2 ? "%n1 = %n1+1\n" : "40 12 %n1 2.5\n";
  std::string head = "FileSize 00000000\nLabelNum 300\n";
  std::string text = head + body;
  std::string digits = std::to_string(text.size());
  text.replace(17 - digits.size(), digits.size(), digits);
  return text;
}

void BM_InterpretSimpleStatements(benchmark::State& state) {
  const int n = 10000;
  std::string text = Text(n);
  Sink s;
  s.Load(text.data(), static_cast<uint32_t>(text.size()));
  for (auto _ : state) {
    s.SetPc(0, 0);
    s.Interpret();
    benchmark::DoNotOptimize(s.GetVariable('n', 1));
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_InterpretSimpleStatements);

}  // namespace

BENCHMARK_MAIN();
