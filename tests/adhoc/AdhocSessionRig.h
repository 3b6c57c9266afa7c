// Two sessions over the fake air, driven as the connection pages drive them:
// the host creates and accepts the first requester, the guest scans, joins
// the first group and asks to be let in.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "adhoc/CMAdhoc.h"
#include "platform/Adhoc.h"
#include "rules/CMVersusRecords.h"
#include "tests/adhoc/PairingDrive.h"
#include "tests/adhoc/RunUntil.h"
#include "tests/adhoc/StandingSession.h"

namespace sessiontest {

inline constexpr uint64_t kFrameUs = 16667;

struct Side {
  hostadhoc::Stack* stack = nullptr;
  NetNotices notices;
  std::unique_ptr<CMAdhocSession> s;
  bool host = false;
  bool drive = true;  // act as the pages do
  bool accept = true;

  void Make(hostadhoc::Stack* st, bool isHost, bool exchange = false) {
    stack = st, host = isHost;
    AdhocEnv env;
    env.stack = st, env.notices = &notices, env.exchange = exchange;
    adhoctest::SetPlayerName(env, isHost ? "Hana" : "Gil");
    env.level = isHost ? 12 : 7;
    s = std::make_unique<CMAdhocSession>(env, 1, 1, 2);
  }
  void Drive() {
    if (drive) adhoctest::DrivePairing(*s, host, accept);
  }
};

// Group numbers from the first again, over a versus profile.
class FreshVersusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    adhoc::ResetGroupCounterForTest();
    CreateVersusProfile();
  }
  void TearDown() override { FreeVersusProfile(); }
};

class SessionRig : public FreshVersusTest {
 protected:
  void Pair(const hostadhoc::FaultPlan& hostFaults = {}, const hostadhoc::FaultPlan& guestFaults = {}) {
    host.Make(air.AddStack(hostFaults), true);
    guest.Make(air.AddStack(guestFaults), false);
  }
  void Frame() {
    air.Run(1, kFrameUs);
    for (Side* side : {&host, &guest}) {
      if (!side->s) continue;
      side->Drive();
      side->s->Update();
      side->notices.Tick();
    }
  }
  // Frames until `done` holds, at most `limit`; the frames taken, or -1.
  template <typename F>
  int RunUntil(F done, int limit) {
    return adhoctest::RunUntil([this] { Frame(); }, done, limit);
  }
  bool BothInGame() const {
    return host.s->GetState() == adhoc::kGame && guest.s->GetState() == adhoc::kGame &&
           host.s->GetTransportState() == 15 && guest.s->GetTransportState() == 15;
  }

  hostadhoc::FakeAir air;
  Side host, guest;
};

}  // namespace sessiontest
