// One session step in the game state: three datagrams in, one out.
#include <benchmark/benchmark.h>

#include <memory>

#include "adhoc/CMAdhoc.h"
#include "adhoc/CMAdhocLink.h"
#include "platform/Adhoc.h"
#include "rules/CMVersusRecords.h"
#include "tests/adhoc/PairingDrive.h"

namespace {

void BM_SessionStepInGame(benchmark::State& state) {
  CreateVersusProfile();
  hostadhoc::FakeAir air;
  NetNotices notices[2];
  std::unique_ptr<CMAdhocSession> s[2];
  hostadhoc::Stack* stacks[2];
  for (int i = 0; i < 2; ++i) {
    stacks[i] = air.AddStack();
    AdhocEnv env;
    env.stack = stacks[i], env.notices = &notices[i];
    s[i] = std::make_unique<CMAdhocSession>(env, 1, 1, 2);
  }
  CMAdhocSession& host = *s[0];
  CMAdhocSession& guest = *s[1];
  const auto inGame = [](const CMAdhocSession& x) { return x.GetState() == adhoc::kGame && x.GetTransportState() == 15; };
  for (int f = 0; f < 4000 && !(inGame(host) && inGame(guest)); ++f) {
    air.Run(1, 16667);
    adhoctest::DrivePairing(host, true);
    adhoctest::DrivePairing(guest, false);
    host.Update();
    guest.Update();
  }
  if (!inGame(host) || !inGame(guest)) {
    state.SkipWithError("the sessions did not pair");
    return;
  }
  uint8_t packet[108] = {108, 0, 0, 0};
  uint8_t in[100] = {}, out[100] = {};
  const int hostOut = host.SocketForTest(0);
  for (auto _ : state) {
    // The peer's sends and the stacks' pump are the host layer's cost.
    state.PauseTiming();
    for (int i = 0; i < 3; ++i) stacks[0]->DatagramSend(hostOut, guest.OwnMac(), 2, packet, sizeof packet);
    air.Run(1, 16667);
    state.ResumeTiming();
    guest.QueueReceive(0, in, sizeof in);
    guest.QueueSend(0, out, sizeof out);
    guest.Update();
    benchmark::DoNotOptimize(in[0]);
  }
  for (auto& x : s) x.reset();
  FreeVersusProfile();
}
BENCHMARK(BM_SessionStepInGame);

// One link frame of the host in step: the peer record taken and checked, its
// messages in, the window trimmed, a pair run, a message posted and the
// record sent. The guest's frame and the air are left out.
void BM_LinkUpdateInStep(benchmark::State& state) {
  CreateVersusProfile();
  hostadhoc::FakeAir air;
  NetNotices notices[2];
  std::unique_ptr<CMAdhocSession> s[2];
  std::unique_ptr<AdhocLink> link[2];
  for (int i = 0; i < 2; ++i) {
    AdhocEnv env;
    env.stack = air.AddStack(), env.notices = &notices[i];
    s[i] = std::make_unique<CMAdhocSession>(env, 1, 1, 2);
    AdhocLinkEnv e;
    CMAdhocSession* session = s[i].get();
    e.session = [session] { return session; };
    e.localPad = [] { return adhoc::LinkMessage{0, 0x40, 3, -3}; };
    link[i] = std::make_unique<AdhocLink>(e);
    link[i]->Start();
  }
  CMAdhocSession& host = *s[0];
  CMAdhocSession& guest = *s[1];
  for (int f = 0; f < 6000 && link[0]->ExecutedPairs() < 100; ++f) {
    air.Run(1, 16667);
    adhoctest::DrivePairing(host, true);
    adhoctest::DrivePairing(guest, false);
    for (auto& l : link) {
      l->Update();
      if (l->IsConnected() && l->NextExec() == 0) l->StartExchange();
    }
  }
  if (link[0]->ExecutedPairs() < 100) {
    state.SkipWithError("the links did not run in step");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    air.Run(1, 16667);
    link[1]->Update();
    state.ResumeTiming();
    link[0]->Update();
  }
  state.counters["pairs"] = link[0]->ExecutedPairs();
  for (auto& l : link) l.reset();
  for (auto& x : s) x.reset();
  FreeVersusProfile();
}
BENCHMARK(BM_LinkUpdateInStep);

}  // namespace

BENCHMARK_MAIN();
