// Two links in one process over real loopback sockets, on a clock the test
// moves a frame at a time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "adhoc/CMAdhoc.h"
#include "adhoc/CMAdhocLink.h"
#include "platform/Adhoc.h"
#include "rules/CMVersusRecords.h"
#include "tests/adhoc/LoopbackConsole.h"
#include "tests/adhoc/PairingDrive.h"
#include "tests/common/PortBlock.h"

namespace {

// One side of the link. The link's callbacks keep a raw pointer to this struct, so it must not
// move while the link lives.
struct Console {
  std::unique_ptr<hostadhoc::Stack> stack;
  NetNotices notices;
  std::unique_ptr<CMAdhocSession> session;
  std::unique_ptr<AdhocLink> link;
  bool host = false;
  std::vector<uint32_t> hashes;

  void Drive() {
    if (!session) return;
    adhoctest::DrivePairing(*session, host);
  }
  // Pushes at most one hash per call, so hashes[n - 1] is the hash after n pairs only while a step
  // runs no more than one pair.
  void Step() {
    Drive();
    link->Update();
    notices.Tick();
    // Tried again on each connected frame until NextExec() leaves 0.
    if (link->IsConnected() && link->NextExec() == 0) link->StartExchange();
    if (link->ExecutedPairs() > static_cast<int32_t>(hashes.size())) hashes.push_back(link->PairHash());
  }
};

TEST(AdhocLinkLoopback, ThreeHundredPairsInStepThenALostPeerGivesNotice10) {
  CreateVersusProfile();
  const uint16_t base = testutil::ReservePortBlock();
  uint64_t now = 0;
  Console c[2];
  for (int i = 0; i < 2; ++i) {
    std::string error;
    c[i].stack = adhoctest::OpenLoopbackConsole(base, 0x61, i + 1, &now, &error);
    ASSERT_TRUE(c[i].stack) << error;
    AdhocEnv env;
    env.stack = c[i].stack.get(), env.notices = &c[i].notices;
    c[i].session = std::make_unique<CMAdhocSession>(env, 1, 1, 2);
    c[i].host = i == 0;
    AdhocLinkEnv e;
    // Captured by value: the callbacks outlive this loop pass, and the pointer stays good as long
    // as the array c.
    Console* me = &c[i];
    e.session = [me] { return me->session.get(); };
    e.destroySession = [me] { me->session.reset(); };
    e.notice = [me](int32_t code, int32_t frames) { me->notices.SetNetNotice(code, frames); };
    e.localPad = [me, &now] {
      const uint32_t h = static_cast<uint32_t>(now / 16667) * 2654435761u ^ (me->host ? 1u : 2u);
      return adhoc::LinkMessage{0, static_cast<uint16_t>(h >> 9 & 0x3FFF), 0, 0};
    };
    c[i].link = std::make_unique<AdhocLink>(e);
    c[i].link->Start();
  }
  // Both stacks pump at the same clock value before either console steps. The null checks let
  // frames go on after the guest is torn down.
  const auto frame = [&] {
    now += 16667;
    for (Console& x : c)
      if (x.stack) x.stack->Pump();
    for (Console& x : c)
      if (x.link) x.Step();
  };
  int f = 0;
  // The limit of 6000 frames is about 100 seconds on the test's clock.
  for (; f < 6000 && !(c[0].hashes.size() >= 300 && c[1].hashes.size() >= 300); ++f) frame();
  ASSERT_GE(c[0].hashes.size(), 300u) << "after " << f << " frames";
  ASSERT_GE(c[1].hashes.size(), 300u);
  for (size_t i = 0; i < 300; ++i) ASSERT_EQ(c[0].hashes[i], c[1].hashes[i]) << "pair " << i + 1;
  // The guest vanishes without leaving: the host's records go stale.
  c[1].link.reset();
  // The session goes before the stack, because its environment holds a raw pointer to it.
  c[1].session.reset();
  c[1].stack.reset();
  bool ten = false;
  // At most 1802 frames. The loop also ends if the link's destroySession callback resets the
  // host's session.
  for (f = 0; f < 301 * 2 + 1200 && c[0].session && !ten; ++f) {
    frame();
    // Searches the history, so a 10 already replaced as the current notice still counts.
    for (int32_t code : c[0].notices.History()) ten = ten || code == 10;
  }
  EXPECT_TRUE(ten) << "after " << f << " frames";
  EXPECT_GE(f, 301) << "not before the first time-out";
  c[0].link.reset();
  c[0].session.reset();
  FreeVersusProfile();
}

}  // namespace
