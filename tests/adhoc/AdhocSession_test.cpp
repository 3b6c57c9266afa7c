#include <cstring>

#include "tests/adhoc/AdhocSessionRig.h"

namespace {

using namespace sessiontest;

TEST_F(SessionRig, HostAndGuestReachGameWithOpenSockets) {
  Pair();
  ASSERT_GE(RunUntil([&] { return BothInGame(); }, 3000), 0)
      << adhoc::StateName(host.s->GetState()) << " " << host.s->GetTransportState() << " / "
      << adhoc::StateName(guest.s->GetState()) << " " << guest.s->GetTransportState();
  EXPECT_TRUE(host.s->IsMaster());
  EXPECT_FALSE(guest.s->IsMaster());
  EXPECT_TRUE(host.s->IsConnected() && guest.s->IsConnected());
}

}  // namespace
