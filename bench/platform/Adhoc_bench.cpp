// The ad-hoc layer's cost on the game thread: one loopback Pump() draining 8
// waiting datagrams and running its timers (aim 50 us), and the fake air
// carrying 10,000 datagrams between two stacks (aim 20 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <functional>
#include <memory>

#include "platform/Adhoc.h"

namespace {

using hostadhoc::Stack;

// One game frame in microseconds, about 59.94 frames a second.
constexpr uint64_t kFrameUs = 16683;

// A creates a group and B joins it, so both know the other's slot.
bool Pair(Stack* a, Stack* b, const std::function<void()>& step) {
  for (Stack* s : {a, b}) {
    s->NetInit();
    s->CtlInit("QTUA52732");
  }
  a->Create("VMBENCH0");
  step();
  b->Scan();
  // Eighty steps of one frame each give the scan about 1.33 seconds of simulated time to find the
  // group.
  for (int i = 0; i < 80; ++i) step();
  hostadhoc::ScanRecord rec;
  int n = 0;
  b->GetScanInfo(&rec, 1, &n);
  // Exactly one record must come back and the join must be accepted, or the pair counts as failed.
  if (n != 1 || b->Join(rec) != 0) return false;
  for (int i = 0; i < 10; ++i) step();
  int32_t st = 0;
  b->GetState(&st);
  return st == hostadhoc::kStateConnected;
}

// Starts matching with a callback that ignores its events and with no data to send along.
void Matching(Stack* s, int mode) {
  hostadhoc::MatchingParams p;
  p.mode = mode;
  s->MatchingInit();
  const int id = s->MatchingCreate(p, [](int, int, const hostadhoc::Address&, int, const uint8_t*) {});
  s->MatchingStart(id, nullptr, 0);
}

void BM_LoopbackPumpDrains8(benchmark::State& state) {
  // Simulated time, read by both stacks through a reference. It is declared before them and so
  // outlives them.
  uint64_t now = 0;
  auto open = [&](uint8_t last) {
    hostadhoc::LoopbackConfig c;
    // Derived from the process id, so that processes running side by side mostly get different
    // blocks of 8 ports. Process 12345 gets 40000 + 345 * 8 = 42760; the highest base is 47992,
    // which still fits 16 bits.
    c.basePort = static_cast<uint16_t>(40000 + (getpid() % 1000) * 8);
    c.address = {0x02, 0, 0, 0x10, 0x20, last};
    c.clockUs = [&now] { return now; };
    std::string error;
    return hostadhoc::OpenLoopback(c, &error);
  };
  std::unique_ptr<Stack> a = open(1), b = open(2);
  // The null tests come first, so Pair only sees open stacks. Each step pumps both sides and then
  // moves the clock one frame.
  if (!a || !b || !Pair(a.get(), b.get(), [&] { a->Pump(), b->Pump(), now += kFrameUs; })) {
    state.SkipWithError("no loopback pair");
    return;
  }
  Matching(a.get(), hostadhoc::kParent);
  Matching(b.get(), hostadhoc::kChild);
  const int out = a->DatagramCreate(a->OwnAddress(), 1), in = b->DatagramCreate(b->OwnAddress(), 2);
  uint8_t packet[108] = {};
  for (auto _ : state) {
    state.PauseTiming();
    // Sent while the timer is paused, so the timed part is b's Pump alone.
    for (int i = 0; i < 8; ++i) a->DatagramSend(out, b->OwnAddress(), 2, packet, sizeof packet);
    now += kFrameUs;
    state.ResumeTiming();
    b->Pump();
    state.PauseTiming();
    // Holds the room in the packet going in, so it is set back to the full size after every
    // datagram. Emptying the queue here lets the next iteration start with nothing waiting.
    int len = sizeof packet;
    while (b->DatagramRecv(in, nullptr, nullptr, packet, &len) == 0) len = sizeof packet;
    a->Pump();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoopbackPumpDrains8)->Unit(benchmark::kMicrosecond);

void BM_FakeAirCarries10000(benchmark::State& state) {
  hostadhoc::FakeAir air;
  Stack* a = air.AddStack();
  Stack* b = air.AddStack();
  if (!Pair(a, b, [&] { air.Run(1, kFrameUs); })) {
    state.SkipWithError("no pair on the air");
    return;
  }
  const int out = a->DatagramCreate(a->OwnAddress(), 1), in = b->DatagramCreate(b->OwnAddress(), 2);
  uint8_t packet[108] = {};
  int64_t carried = 0;
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) {
      a->DatagramSend(out, b->OwnAddress(), 2, packet, sizeof packet);
      // Sends go out in batches of 50, so the air is run and the receiver emptied 200 times per
      // iteration.
      if (i % 50 == 49) {
        air.Run(2, 1000);
        int len = sizeof packet;
        while (b->DatagramRecv(in, nullptr, nullptr, packet, &len) == 0) ++carried, len = sizeof packet;
      }
    }
  }
  // Averaged over the iterations, so it reads 10,000 when nothing is lost.
  state.counters["carried"] = benchmark::Counter(static_cast<double>(carried), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FakeAirCarries10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
