// Two sessions in one process over real loopback sockets, on a clock the test
// moves a frame at a time so the run stays short.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "adhoc/CMAdhoc.h"
#include "platform/Adhoc.h"
#include "rules/CMVersusRecords.h"
#include "tests/adhoc/LoopbackConsole.h"
#include "tests/adhoc/PairingDrive.h"
#include "tests/common/PortBlock.h"

namespace {

TEST(AdhocSessionLoopback, HostAndGuestReachGame) {
  CreateVersusProfile();
  const uint16_t base = testutil::ReservePortBlock();
  // Both stacks are given this clock's address, so one addition per frame moves them together.
  uint64_t now = 0;
  std::unique_ptr<hostadhoc::Stack> stacks[2];
  NetNotices notices[2];
  std::unique_ptr<CMAdhocSession> s[2];
  for (int i = 0; i < 2; ++i) {
    std::string error;
    stacks[i] = adhoctest::OpenLoopbackConsole(base, 0x51, i + 1, &now, &error);
    ASSERT_TRUE(stacks[i]) << error;
    AdhocEnv env;
    env.stack = stacks[i].get(), env.notices = &notices[i];
    s[i] = std::make_unique<CMAdhocSession>(env, 1, 1, 2);
  }
  CMAdhocSession& host = *s[0];
  CMAdhocSession& guest = *s[1];
  const auto inGame = [](const CMAdhocSession& x) { return x.GetState() == adhoc::kGame && x.GetTransportState() == 15; };
  int frame = 0;
  // Bounds the run at 4000 frames, about 67 seconds on the test's clock.
  for (; frame < 4000 && !(inGame(host) && inGame(guest)); ++frame) {
    // Time moves first and then both stacks pump, so the sessions work on what has arrived by this
    // frame. Pumping one stack next to its own session would give the two sides different views of
    // a frame.
    now += 16667;
    for (auto& st : stacks) st->Pump();
    adhoctest::DrivePairing(host, true);
    adhoctest::DrivePairing(guest, false);
    host.Update();
    guest.Update();
    for (NetNotices& n : notices) n.Tick();
  }
  EXPECT_TRUE(inGame(host) && inGame(guest)) << adhoc::StateName(host.GetState()) << " / "
                                             << adhoc::StateName(guest.GetState());
  // The sessions go while the stacks and notices they point to, and the profile, still exist.
  for (auto& x : s) x.reset();
  FreeVersusProfile();
}

}  // namespace
