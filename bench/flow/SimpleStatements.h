// The interpreter alone on simple statements: command lines with a few
// arguments and assignments, the commands doing nothing.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "flow/CMScript.h"
#include "tests/common/ScriptText.h"

class NullCommandScript : public CMScript {
 public:
  uint32_t ExecCommand() override { return 0; }
};

// Times `statements` statements a run, half command lines, half assignments.
inline void InterpretSimpleStatements(benchmark::State& state, int statements) {
  std::string body;
  for (int i = 0; i < statements; ++i) body += i % 2 ? "%n1 = %n1+1\n" : "40 12 %n1 2.5\n";
  const std::string text = ScriptWithHeader(body);
  NullCommandScript s;
  s.Load(text.data(), static_cast<uint32_t>(text.size()));
  for (auto _ : state) {
    s.SetPc(0, 0);
    s.Interpret();
    benchmark::DoNotOptimize(s.GetVariable('n', 1));
  }
  state.SetItemsProcessed(state.iterations() * statements);
}
