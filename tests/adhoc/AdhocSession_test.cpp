/*
 * Runs pairs of sessions over the fake air, one frame at a time, from scan and request to the game
 * state, and checks where they end up when a step is refused, cut or left unanswered. Each frame
 * moves the air, then lets the page driver act on a session, then updates it. A test takes over
 * from the pages by clearing a side's `drive` flag, usually on seeing a certain state, because a
 * driven side would go on pairing by itself. The last tests cover the static holder and a cut at
 * successive matching messages.
 */
#include <cstring>
#include <string>
#include <vector>

#include "tests/adhoc/AdhocSessionRig.h"

namespace {

using namespace sessiontest;
using adhoc::StateName;

std::string Where(const Side& s) {
  return std::string(StateName(s.s->GetState())) + " transport " + std::to_string(s.s->GetTransportState());
}

// Searches the history and not the current code, so a notice that has since been replaced or has
// run out still counts.
bool Showed(const NetNotices& n, int32_t code) {
  for (int32_t c : n.History())
    if (c == code) return true;
  return false;
}

TEST(AdhocNames, GroupNamesFromAddressAndCounter) {
  const hostadhoc::Address mac{0x02, 0x00, 0x00, 0x00, 0x00, 0x21};
  // Bytes 1..5 as 40 bits: value 8 is 1 ('B'), value 7 is 1 ('B'), the rest 0.
  EXPECT_EQ(std::string(adhoc::GroupNameFor(mac, false, 0).data(), 8), "VMAAAABB");
  // The third character is the counter: 0 to 25 give A to Z and 26 to 35 give 0 to 9, so 27 is
  // '1'. The last five characters come from the low 25 bits of the address.
  EXPECT_EQ(std::string(adhoc::GroupNameFor(mac, true, 27).data(), 8), "TM1AAABB");
  const hostadhoc::Address all{0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // Each five-bit value is 31 here, which is '5' (31 - 26), and counter 35 gives the last symbol,
  // '9'.
  EXPECT_EQ(std::string(adhoc::GroupNameFor(all, false, 35).data(), 8), "VM955555");
}

TEST_F(SessionRig, EachSessionMakesANewName) {
  hostadhoc::Stack* st = air.AddStack();
  host.Make(st, true);
  // Copied out before the session that holds the name is destroyed. The second session uses the
  // same stack and so the same address, which leaves the counter to make the names differ.
  const std::string first(host.s->OwnGroupName().data(), 8);
  host.s.reset();
  host.Make(st, true);
  EXPECT_NE(std::string(host.s->OwnGroupName().data(), 8), first);
}

TEST_F(SessionRig, ScanListsOnlyWellFormedGroupsOfItsKind) {
  struct Case {
    const char* name;
    bool listed;
  } cases[] = {{"VMABC123", true}, {"VMabc123", false}, {"VM-BC123", false}, {"TMABC123", false}, {"VMZZZ999", true}};
  for (const Case& c : cases) {
    // These stacks hold a group without any session behind them, so names a session would not make
    // can be put on the air.
    hostadhoc::Stack* st = air.AddStack();
    st->NetInit();
    st->CtlInit("QTUA52732");
    ASSERT_EQ(st->Create(c.name), 0) << c.name;
  }
  guest.Make(air.AddStack(), false);
  // Undriven, the guest neither starts a scan of its own nor joins the first group found, so the
  // list stays as the scan left it.
  guest.drive = false;
  air.Run(30, kFrameUs);  // beacons heard before the scan
  ASSERT_EQ(guest.s->Scan(false), 1);
  EXPECT_EQ(guest.s->Scan(false), 0) << "a second scan while one runs";
  ASSERT_GE(RunUntil([&] { return guest.s->GetScanCount() != 0; }, 200), 0);
  std::vector<std::string> listed;
  for (int i = 0; i < guest.s->GetScanCount(); ++i) {
    // Zero-filled with a ninth byte, so an eight-character name is terminated.
    char name[9] = {};
    guest.s->GetScanName(i, name);
    listed.emplace_back(name);
  }
  for (const Case& c : cases) {
    const bool found = std::find(listed.begin(), listed.end(), c.name) != listed.end();
    EXPECT_EQ(found, c.listed) << c.name;
  }
  EXPECT_EQ(guest.s->FindScanEntry("VMZZZ99"), -1) << "a shorter name never matches";
}

// Nine groups heard in one scan (laid by hand: the air holds eight stacks):
// the list keeps the first eight.
TEST_F(SessionRig, ANinthGroupIsDropped) {
  guest.Make(air.AddStack(), false);
  guest.drive = false;
  air.AddStack();  // slot 1, the beacons' sender
  ASSERT_EQ(guest.s->Scan(false), 1);
  // Each beacon has its own sender address, ending in 0x60 to 0x68, and its own name, VMNINE01 to
  // VMNINE09, so none can be taken for a repeat of another.
  for (int i = 0; i < 9; ++i) {
    // Magic, version, type 1, sender, slot, product, group name, channel.
    std::string text = std::string("VKAH\x01\x01", 6) + std::string("\x02\0\0\x51\x52", 5) +
                       static_cast<char>(0x60 + i) + '\x01' + "QTUA52732" + "VMNINE0" + static_cast<char>('1' + i) +
                       '\x01';
    air.Inject(0, 0, 1, 0, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  ASSERT_GE(RunUntil([&] { return guest.s->GetScanCount() != 0; }, 200), 0);
  ASSERT_EQ(guest.s->GetScanCount(), 8);
  char name[9] = {};
  // The entries keep the order of arrival: index 7 is the eighth beacon.
  guest.s->GetScanName(7, name);
  EXPECT_STREQ(name, "VMNINE08");
  EXPECT_EQ(guest.s->FindScanEntry("VMNINE09"), -1);
}

TEST_F(SessionRig, HostAndGuestReachGameAndExchange) {
  Pair();
  ASSERT_GE(RunUntil([&] { return BothInGame(); }, 3000), 0) << Where(host) << " / " << Where(guest);
  EXPECT_TRUE(host.s->IsMaster());
  EXPECT_FALSE(guest.s->IsMaster());
  EXPECT_EQ(host.s->GetRole(), 2);
  EXPECT_EQ(guest.s->GetRole(), 3);
  EXPECT_TRUE(Showed(host.notices, 1));

  const uint8_t payload[5] = {1, 2, 3, 4, 5};
  uint8_t got[16] = {};
  ASSERT_EQ(host.s->QueueSend(1, payload, 5), 1);
  EXPECT_EQ(host.s->QueueSend(1, payload, 5), 0) << "a send is running";
  ASSERT_EQ(guest.s->QueueReceive(0, got, 100), 1);
  // A return of 1 means the earlier job has ended and a new one is queued, so polling with the
  // same call also tells that the packet has come. While the job runs, the call does not return 1.
  ASSERT_GE(RunUntil([&] { return guest.s->QueueReceive(0, got, 100) == 1; }, 10), 0);
  EXPECT_EQ(std::memcmp(got, payload, 5), 0);
  EXPECT_EQ(guest.s->ReceiveOfferedForTest(), 1000);

  // Every teardown ends in TERM.
  host.s->Disconnect(false);
  // Disconnect starts the teardown; the frames that follow have to carry it through to the end.
  guest.s->Disconnect(false);
  ASSERT_GE(RunUntil([&] { return host.s->IsTerminated() && guest.s->IsTerminated(); }, 100), 0)
      << Where(host) << " / " << Where(guest);
}

// What arrives at the guest's port 2 straight from the host's stack.
TEST_F(SessionRig, ReceiveTakesOnlyWholePacketsFromThePeersPortOne) {
  Pair();
  ASSERT_GE(RunUntil([&] { return BothInGame(); }, 3000), 0);
  const hostadhoc::Address to = guest.s->OwnMac();
  // Fills the datagram with the mark and then writes the claimed total over its first four bytes,
  // low byte first. In a 12-byte packet that leaves the mark in the four payload bytes after the
  // header. Socket 0 sends from port 1 and socket 1 from port 2.
  const auto send = [&](int fromSocket, uint32_t total, uint8_t mark, int size) {
    std::vector<uint8_t> p(static_cast<size_t>(size), mark);
    for (int i = 0; i < 4; ++i) p[static_cast<size_t>(i)] = static_cast<uint8_t>(total >> (8 * i));
    host.stack->DatagramSend(host.s->SocketForTest(fromSocket), to, 2, p.data(), size);
  };
  struct Case {
    const char* what;
    int socket;
    uint32_t total;
    int size;
    bool taken;
  } cases[] = {
      {"a whole packet", 0, 12, 12, true},
      {"from port 2", 1, 12, 12, false},
      {"header longer than the datagram", 0, 20, 12, false},
      {"header shorter than the datagram", 0, 9, 12, false},
      {"shorter than a header", 0, 6, 6, false},
  };
  uint8_t got[8] = {};
  ASSERT_EQ(guest.s->QueueReceive(0, got, 4), 1);
  const auto frames = [&] { Frame(), Frame(); };
  for (const Case& c : cases) {
    got[0] = 0;
    send(c.socket, c.total, 0x5A, c.size);
    frames();
    // A finished job is queued again at once for the next case.
    const bool taken = guest.s->QueueReceive(0, got, 4) == 1;
    EXPECT_EQ(taken, c.taken) << c.what;
    if (taken) {
      EXPECT_EQ(got[0], 0x5A) << c.what;
    } else {
      // A rejected packet leaves the job waiting. This good one ends it, which shows that the
      // rejection did no harm to the job, and the call below queues a new one for the next case.
      send(0, 12, 0, 12);
      frames();
      ASSERT_EQ(guest.s->QueueReceive(0, got, 4), 1) << c.what;
    }
  }
  // Three whole packets are sent with no frame between them, so they meet a single receive job.
  for (uint8_t mark : {1, 2, 3}) send(0, 12, mark, 12);
  frames();
  EXPECT_EQ(got[0], 3) << "the last of the frame wins";
}

TEST_F(SessionRig, TimeOutsEndInUnDefWithNotice10) {
  struct Case {
    const char* what;
    int limit;
  } cases[] = {{"no request sent", 600}, {"no answer", 1800}, {"no data group", 600}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(cases[i].what);
    // Each pass gets an air of its own, since the third one cuts it for good.
    hostadhoc::FakeAir freshAir;
    host = Side{}, guest = Side{};
    host.Make(freshAir.AddStack(), true);
    guest.Make(freshAir.AddStack(), false);
    if (i == 1) host.accept = false, host.drive = true;
    int entered = -1;
    for (int f = 0; f < 6000 && guest.s->GetState() != adhoc::kUnDef; ++f) {
      freshAir.Run(1, kFrameUs);
      const int32_t st = guest.s->GetState();
      // The guest has reached matching, and without the pages it never sends a request.
      if (i == 0 && st == adhoc::kMatching) guest.drive = false;
      if (i == 1 && st == adhoc::kMatchingAccept) host.drive = false;
      // With `accept` false a driven host would refuse, which is an answer. Stopping it on entry
      // to this state leaves the request unanswered instead.
      if (i == 1 && host.s->GetState() == adhoc::kMatchingAccept) host.drive = false;
      // Has to come before `entered` is set below: the test for a negative value makes the cut
      // happen once, in the first frame of the state.
      if (i == 2 && st == adhoc::kGameConnect && entered < 0) freshAir.Cut();
      const int32_t watch = i == 0 ? adhoc::kMatching : i == 1 ? adhoc::kMatchingReq : adhoc::kGameConnect;
      if (st == watch && entered < 0) entered = f;
      host.Drive();
      host.s->Update();
      guest.Drive();
      guest.s->Update();
      if (guest.s->GetState() == adhoc::kUnDef) {
        ASSERT_GE(entered, 0);
        // A scan still pending holds the last time-out for its length.
        EXPECT_LE(f - entered, cases[i].limit + (i == 2 ? 70 : 2));
        // The allowed waits come to 598 to 602 frames for the first case, 500 to 1802 for the
        // second and 598 to 670 for the third.
        EXPECT_GE(f - entered, i == 1 ? 500 : cases[i].limit - 2);
      }
    }
    EXPECT_EQ(guest.s->GetState(), adhoc::kUnDef) << Where(guest);
    EXPECT_EQ(guest.notices.Code(), 10);
    // The sides belong to the fixture and outlive this pass's air, so their sessions must go
    // before the stacks they point to.
    host.s.reset();
    guest.s.reset();
  }
}

TEST_F(SessionRig, RefusalShowsNotice2ThenDisconnects) {
  Pair();
  host.accept = false;
  ASSERT_GE(RunUntil([&] { return guest.s->GetState() == adhoc::kMesDisp; }, 3000), 0) << Where(guest);
  EXPECT_EQ(guest.notices.Code(), 2);
  guest.drive = false;
  // The refusal stays up for 90 frames, give or take one. The guest is no longer driven, so
  // nothing but the time ends the message.
  const int shown = RunUntil([&] { return guest.s->GetState() != adhoc::kMesDisp; }, 200);
  EXPECT_GE(shown, 89);
  EXPECT_LE(shown, 91);
}

TEST_F(SessionRig, SwitchOffDuringRequestRetriesOnceAndOnAgainClears) {
  Pair();
  host.accept = false, host.drive = true;
  ASSERT_GE(RunUntil([&] { return guest.s->GetState() == adhoc::kMatchingReq; }, 3000), 0);
  host.drive = false;
  guest.stack->SetWlanSwitch(false);
  int retries = 0, last = -1;
  for (int f = 0; f < 120; ++f) {
    Frame();
    // Counts entries into the state and not frames spent there: 120 frames in one retry still give
    // 1.
    if (guest.s->GetState() == adhoc::kMatchingRetryConnect && last != adhoc::kMatchingRetryConnect) ++retries;
    last = guest.s->GetState();
  }
  EXPECT_EQ(retries, 1);
  EXPECT_EQ(guest.s->GetState(), adhoc::kMatchingRetryConnect);
  EXPECT_EQ(guest.notices.Code(), 5);
  guest.stack->SetWlanSwitch(true);
  Frame();
  EXPECT_NE(guest.notices.Code(), 5);
}

TEST_F(SessionRig, ChannelMismatchRefusesTheJoin) {
  Pair();
  guest.stack->SetSystemChannel(6);
  ASSERT_GE(RunUntil([&] { return Showed(guest.notices, 11); }, 600), 0) << Where(guest);
  EXPECT_NE(guest.s->GetState(), adhoc::kMatchingConnect);
}

TEST_F(SessionRig, HostOutsideNonDoesNothing) {
  guest.Make(air.AddStack(), false);
  // The scan takes the guest out of the state in which Host would work; the call must change
  // neither the state nor the role.
  ASSERT_EQ(guest.s->Scan(false), 1);
  guest.s->Host();
  EXPECT_EQ(guest.s->GetState(), adhoc::kScan);
  EXPECT_FALSE(guest.s->IsHost());
}

TEST_F(SessionRig, SecondRequesterIsCancelled) {
  Pair();
  Side third;
  third.Make(air.AddStack(), false);
  // Frame knows nothing of the third side, which stands still until this wait ends. That makes the
  // guest the first requester in each run.
  ASSERT_GE(RunUntil([&] { return host.s->GetState() == adhoc::kMatchingAccept; }, 3000), 0);
  host.drive = false;  // the player thinks it over
  for (int f = 0; f < 580 && third.s->GetState() != adhoc::kMesDisp; ++f) {
    Frame();
    third.Drive();
    third.s->Update();
  }
  EXPECT_EQ(third.s->GetState(), adhoc::kMesDisp) << Where(third);
  EXPECT_EQ(host.s->GetState(), adhoc::kMatchingAccept);
  // The first candidate keeps its place, so the answer the player still owes goes to the guest.
  EXPECT_EQ(host.s->CandidateAt(0).mac, guest.s->OwnMac());
}

TEST(AdhocHolder, WithoutAHolder) {
  // The holder is static, so one left by an earlier test is removed first. Without it,
  // IsTerminated is true, so a caller that waits for the end of a session does not wait forever.
  CMAdhoc::Destroy();
  EXPECT_TRUE(CMAdhoc::IsTerminated());
  EXPECT_EQ(CMAdhoc::GetState(), -1);
  EXPECT_EQ(CMAdhoc::Disconnect(false), 0);
  EXPECT_TRUE(CMAdhoc::HasError());
  EXPECT_EQ(CMAdhoc::GetScanCount(), -1);
  EXPECT_EQ(CMAdhoc::Join(0), -1);
  EXPECT_EQ(CMAdhoc::GetGroupName(), nullptr);
  EXPECT_FALSE(CMAdhoc::IsConnected());
}

TEST_F(SessionRig, TheHolderForwardsToItsSession) {
  AdhocEnv env;
  env.stack = air.AddStack(), env.notices = &host.notices;
  // Create takes no environment, so it has to be set beforehand.
  CMAdhoc::SetEnv(env);
  CMAdhoc::Create(1, 1, 2);
  ASSERT_TRUE(CMAdhoc::Exists());
  EXPECT_EQ(CMAdhoc::GetState(), adhoc::kNon);
  CMAdhoc::Host();
  EXPECT_TRUE(CMAdhoc::IsHost());
  EXPECT_EQ(CMAdhoc::GetRole(), 2);
  CMAdhoc::Disconnect(false);
  // Frame does not update the holder's session, so the air and the holder are run by hand.
  for (int i = 0; i < 10 && !CMAdhoc::IsTerminated(); ++i) air.Run(1, kFrameUs), CMAdhoc::Update();
  EXPECT_TRUE(CMAdhoc::IsTerminated());
  // The holder would otherwise outlive the stack and the notices, which belong to this fixture.
  CMAdhoc::Destroy();
  EXPECT_FALSE(CMAdhoc::Exists());
}

}  // namespace

namespace {

using namespace sessiontest;

// A two-second cut from each matching message of the guest in turn: the
// resends carry the pairing through, or the guest gives up with notice 10.
TEST(AdhocSessionCuts, EveryMatchingMessageInTurn) {
  // For n = 3 the plan reads "cut=matching:3+2": the third matching message starts a cut of two
  // seconds. The plan is given to the guest's stack alone.
  for (int n = 1; n <= 12; ++n) {
    SCOPED_TRACE("cut at matching message " + std::to_string(n));
    adhoc::ResetGroupCounterForTest();
    CreateVersusProfile();
    hostadhoc::FakeAir air;
    hostadhoc::FaultPlan cut;
    std::string error;
    ASSERT_TRUE(hostadhoc::ParseFaults("cut=matching:" + std::to_string(n) + "+2", &cut, &error)) << error;
    Side host, guest;
    host.Make(air.AddStack(), true);
    guest.Make(air.AddStack(cut), false);
    bool gaveUp = false;
    for (int f = 0; f < 6000; ++f) {
      air.Run(1, kFrameUs);
      host.Drive();
      host.s->Update();
      // After giving up, the guest is still updated but no longer driven, so it cannot start a new
      // pairing that would hide the failed one.
      if (!gaveUp) guest.Drive();
      guest.s->Update();
      if (guest.s->GetState() == adhoc::kUnDef) gaveUp = true;
      if (host.s->GetState() == adhoc::kGame && guest.s->GetState() == adhoc::kGame &&
          host.s->GetTransportState() == 15 && guest.s->GetTransportState() == 15)
        break;
    }
    // Either ending is accepted, but nothing between them: a guest that neither gave up nor
    // reached the game within 6000 frames fails below.
    if (gaveUp) {
      EXPECT_TRUE(Showed(guest.notices, 10));
    } else {
      EXPECT_EQ(guest.s->GetState(), adhoc::kGame) << StateName(guest.s->GetState());
      EXPECT_EQ(host.s->GetState(), adhoc::kGame) << StateName(host.s->GetState());
    }
    host.s.reset();
    guest.s.reset();
    FreeVersusProfile();
  }
}

}  // namespace
