// Parsing the event voice lists as the sound manager's Init does: a language
// list of 107 banks and its hold list. The figure that matters: at most 5 ms
// for 3,000 lines. Items are voice lines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sound/CMEventLists.h"
#include "tools/writers/EventListWriter.h"

namespace {

// Lines spread over 107 banks, each with the curves a spoken line has: a few
// expression and detail changes, a mouth shape every eight steps for about
// four seconds, two page marks.
std::vector<writers::EventListLine> MakeLines(int32_t count) {
  static const char* kSpeakers[] = {"sin", "sui", "yui", "sou", "gnm", "eig", "enr", "sen"};
  std::vector<writers::EventListLine> lines;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t bank = i * 107 / count;
    char id[32];
    std::snprintf(id, sizeof id, "EVM_%02d_%02d_%s", bank / 10 + 1, bank % 10 + 1, kSpeakers[i % 8]);
    writers::EventListLine l;
    l.id = id;
    l.expression = {0, 1, 90, 2, 180, 3, 270, 1};
    for (int32_t step = 0; step < 240; step += 8) l.mouth.insert(l.mouth.end(), {step, 1 + (step / 8 + i) % 5});
    l.detail = {0, 3, 120, 2, 240, 3};
    l.marks = {100, 200};
    l.mouthEnd = 236;
    l.hold = 20;
    lines.push_back(l);
  }
  return lines;
}

void BM_ParseEventLists(benchmark::State& state) {
  const std::vector<writers::EventListLine> lines = MakeLines(static_cast<int32_t>(state.range(0)));
  std::string text, error;
  if (!writers::WriteEventList(lines, &text, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::string holds = writers::WriteEventHolds(lines);
  CMEventLists lists;
  for (auto _ : state) {
    lists.Parse(text.data(), static_cast<int32_t>(text.size()));
    lists.ParseHolds(holds.data(), static_cast<int32_t>(holds.size()));
    benchmark::DoNotOptimize(lists.GetLine(0));
  }
  if (lists.GetBankCount() != 107 || lists.GetLineCount() != state.range(0)) state.SkipWithError("misread");
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size() + holds.size()));
}
BENCHMARK(BM_ParseEventLists)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
