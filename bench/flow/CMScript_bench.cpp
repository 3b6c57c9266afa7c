// Interpret speed on simple statements: command lines with a few arguments
// and assignments (the goal is a million statements per second or more).
#include <benchmark/benchmark.h>

#include "bench/flow/SimpleStatements.h"

namespace {

void BM_InterpretSimpleStatements(benchmark::State& state) { InterpretSimpleStatements(state, 10000); }
BENCHMARK(BM_InterpretSimpleStatements);

}  // namespace

BENCHMARK_MAIN();
