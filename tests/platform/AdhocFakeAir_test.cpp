// The fake air: seeded runs replay exactly, and loss, reorder and cuts reach
// the session the way the air would.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/platform/AdhocRig.h"

namespace {

using namespace adhoctest;
using namespace hostadhoc;

// Pairing, matching and 200 datagrams each way under the faults, as one
// text of every event and every datagram with its time.
std::string Trace(const std::string& faults) {
  AirRig rig;
  // The seeds differ so that the two nodes do not draw the same faults, and are fixed so that a
  // second call can repeat the run.
  Node* a = rig.Add(kProduct, Faults(faults + ",seed=7"));
  Node* b = rig.Add(kProduct, Faults(faults + ",seed=8"));
  std::ostringstream out;
  // Both calls print as 1 or 0, so a good run begins with "11". Since C++17 the left operand of <<
  // is evaluated first, which makes sure that pairing comes before matching.
  out << rig.Pair(a, b) << rig.Match(a, b);
  const int as = a->stack->DatagramCreate(a->stack->OwnAddress(), 1);
  const int ar = a->stack->DatagramCreate(a->stack->OwnAddress(), 2);
  const int bs = b->stack->DatagramCreate(b->stack->OwnAddress(), 1);
  const int br = b->stack->DatagramCreate(b->stack->OwnAddress(), 2);
  for (uint32_t i = 0; i < 200; ++i) {
    // The payload is the loop counter's own four bytes, so the receiver can tell which datagram
    // came and which is missing.
    a->stack->DatagramSend(as, b->stack->OwnAddress(), 2, reinterpret_cast<uint8_t*>(&i), 4);
    b->stack->DatagramSend(bs, a->stack->OwnAddress(), 2, reinterpret_cast<uint8_t*>(&i), 4);
    rig.Step();
    // Both receiving sockets are emptied after every step. The length is the room going in and the
    // size coming out, so it is set back to 4 before the next read.
    for (auto [n, sock] : {std::pair{a, ar}, std::pair{b, br}}) {
      uint32_t v = 0;
      int len = 4;
      while (n->stack->DatagramRecv(sock, nullptr, nullptr, reinterpret_cast<uint8_t*>(&v), &len) == 0)
        out << " d" << (n == a ? 'a' : 'b') << v << '@' << rig.Now(), len = 4;
    }
  }
  // Events go in last, each with its own time, so a shift of a single step in any of them changes
  // the text.
  for (Node* n : {a, b})
    for (const Event& e : n->events) out << ' ' << e.kind << ':' << e.event << '@' << e.at;
  return out.str();
}

TEST(AdhocFakeAir, SameSeedSameTrace) {
  const std::string once = Trace("loss=0.1,delay=0-60ms");
  EXPECT_EQ(once, Trace("loss=0.1,delay=0-60ms"));
  // rfind with position 0 can match only at the very start, which makes it a prefix test.
  EXPECT_EQ(once.rfind("11", 0), 0u) << "paired and matched through the loss: " << once.substr(0, 200);
  // Same seeds but one more fault: the trace must change, or the equality above would say little
  // about the faults.
  EXPECT_NE(once, Trace("loss=0.1,delay=0-60ms,dup=0.1"));
}

TEST(AdhocFakeAir, MatchingSurvivesLossThroughResends) {
  AirRig rig;
  Node* a = rig.Add(kProduct, Faults("loss=0.1,seed=3"));
  Node* b = rig.Add(kProduct, Faults("loss=0.1,seed=4"));
  ASSERT_TRUE(rig.Pair(a, b));
  ASSERT_TRUE(rig.Match(a, b));
  EXPECT_EQ(a->Count(1, kEstablished), 1) << "a resent message raises nothing twice";
  EXPECT_EQ(b->Count(1, kEstablished), 1);
  // Proves that the air did lose something; without a drop the test would pass with no resend at
  // all.
  EXPECT_GT(a->stack->GetCounters().dropped + b->stack->GetCounters().dropped, 0u);
}

// A ping every 10 s, resent every 0.5 s 12 times: a cut shorter than that
// passes unnoticed, a longer one makes the peer silent.
TEST(AdhocFakeAir, SilentPeerAfterPingAndResends) {
  struct Case {
    uint64_t cutUs;
    bool silent;
  };
  // Twelve resends 0.5 s apart span 6 s. A 3 s cut ends inside that span, while 25 s outlasts the
  // worst case of 10 + 6 = 16 s.
  for (const Case c : {Case{3000000, false}, Case{25000000, true}}) {
    AirRig rig;
    Node* a = rig.Add();
    Node* b = rig.Add();
    ASSERT_TRUE(rig.Pair(a, b));
    ASSERT_TRUE(rig.Match(a, b));
    const uint64_t cutAt = rig.Now();
    rig.Air().Cut();
    // A predicate that is never true turns Until into a plain wait for the given time.
    rig.Until([] { return false; }, c.cutUs);
    rig.Air().Heal();
    // The wait after healing gives a late timeout the chance to show, so the short cut really has
    // to pass unnoticed.
    rig.Until([] { return false; }, 25000000);
    for (Node* n : {a, b}) {
      EXPECT_EQ(n->Has(1, kTimeout), c.silent) << "cut of " << c.cutUs << " us";
      if (c.silent) {
        const uint64_t after = n->Find(1, kTimeout)->at - cutAt;
        // The lower bound is a cut just before a ping, which leaves only the 6 s of resends; the
        // upper one is a cut just after a ping, 16 s plus some slack for the steps.
        EXPECT_GE(after, 6000000u);
        EXPECT_LE(after, 16600000u) << "one ping interval and 12 resends at most";
      }
    }
  }
}

// Random cuts about a second apart, 0.2 s long: datagrams one a frame go
// missing in runs, not one by one.
TEST(AdhocFakeAir, RandomCutsDropRuns) {
  AirRig rig;
  // Only the sender has the fault plan, so the cuts hit what a sends.
  Node* a = rig.Add(kProduct, Faults("cuts=random:1:0.2,seed=11"));
  Node* b = rig.Add();
  ASSERT_TRUE(rig.Pair(a, b));
  const int out = a->stack->DatagramCreate(a->stack->OwnAddress(), 1);
  const int in = b->stack->DatagramCreate(b->stack->OwnAddress(), 2);
  std::vector<bool> got(500, false);
  for (uint32_t i = 0; i < 500; ++i) {
    a->stack->DatagramSend(out, b->stack->OwnAddress(), 2, reinterpret_cast<uint8_t*>(&i), 4);
    // One step per datagram ties the number to the time: 500 datagrams take 10 s, and a 0.2 s cut
    // covers 0.2 / 0.02 = 10 neighbouring numbers.
    rig.Step();
    uint32_t v = 0;
    int len = 4;
    while (b->stack->DatagramRecv(in, nullptr, nullptr, reinterpret_cast<uint8_t*>(&v), &len) == 0)
      got.at(v) = true, len = 4;
  }
  int received = 0, run = 0, longest = 0;
  // A received datagram ends the current run of losses; the longest run tells a cut from scattered
  // single losses.
  for (bool g : got) {
    received += g;
    run = g ? 0 : run + 1;
    longest = std::max(longest, run);
  }
  // With about 1 s between cuts of 0.2 s, roughly five in six should arrive, some 417 of 500. The
  // limits are wide, as the cuts are random.
  EXPECT_GT(received, 250);
  EXPECT_LT(received, 490);
  EXPECT_GE(longest, 8) << "a 0.2 s cut spans about 10 frames";
}

TEST(AdhocFakeAir, CutDuringJoinGivesNoConnectedAndNoError) {
  AirRig rig;
  Node* a = rig.Add();
  Node* b = rig.Add();
  ASSERT_EQ(a->stack->Create("VMABCDEF"), 0);
  ASSERT_EQ(b->stack->Scan(), 0);
  ASSERT_TRUE(rig.Until([&] { return b->Has(0, kCtlScanComplete); }));
  ScanRecord rec;
  int n = 0;
  ASSERT_EQ(b->stack->GetScanInfo(&rec, 1, &n), 0);
  ASSERT_EQ(n, 1);
  ASSERT_EQ(b->stack->Join(rec), 0);
  // The air is cut before any step follows the Join, so the join's exchange falls into the cut.
  rig.Air().Cut();
  rig.Until([] { return false; }, 5000000);
  rig.Air().Heal();
  // Two more seconds on a healed air, in which a late answer could still raise the connected
  // event.
  rig.Until([] { return false; }, 2000000);
  EXPECT_FALSE(b->Has(0, kCtlConnected));
  EXPECT_FALSE(b->Has(0, kCtlError));
  // A value that is no expected state, so the check below holds only if GetState writes one.
  int32_t st = -1;
  ASSERT_EQ(b->stack->GetState(&st), 0);
  EXPECT_EQ(st, kStateDisconnected);
  EXPECT_EQ(b->stack->Join(rec), 0) << "the join gave up, so a new one may start";
}

TEST(AdhocFakeAir, TestHooksReachTheSession) {
  AirRig rig;
  Node* a = rig.Add();
  a->stack->RaiseFatal(static_cast<int32_t>(0x80410B0F));
  // The error is held back until the next step, so a handler never runs while its caller is still
  // inside the stack.
  EXPECT_TRUE(a->events.empty()) << "never called back from inside a call";
  rig.Step();
  ASSERT_TRUE(a->Has(0, kCtlError));
  a->stack->SetWlanSwitch(false);
  EXPECT_FALSE(a->stack->WlanSwitchOn());
  EXPECT_EQ(a->stack->Scan(), kWlanOff);
  a->stack->SetSystemChannel(6);
  EXPECT_EQ(a->stack->SystemChannel(), 6);
  // Shutting the dialog down is accepted in status 3 and moves it on to 4.
  a->stack->SetDialogStatus(3);
  EXPECT_EQ(a->stack->DialogShutdownStart(), 0);
  EXPECT_EQ(a->stack->DialogStatus(), 4);
}

// A beacon laid out by hand: magic, version, type, sender, slot, product,
// then the group name and channel.
TEST(AdhocFakeAir, AHandLaidBeaconIsListedOnlyWhenWellFormed) {
  struct Case {
    const char* what;
    uint8_t version;
    const char* product;
    int listed;
  };
  for (const Case c : {Case{"well formed", 1, "QTUA52732", 1}, Case{"another version", 2, "QTUA52732", 0},
                       Case{"another product", 1, "QTJA52731", 0}}) {
    AirRig rig;
    Node* a = rig.Add();
    // The length 8 is given because the sender's address has zero bytes, at which a plain C string
    // would end. In all 4 + 1 + 8 + 9 + 8 + 1 = 31 bytes.
    const std::string text = std::string("VKAH") + static_cast<char>(c.version) +
                             std::string("\x01\x02\0\0\xAB\xCD\xEF\x01", 8) + c.product + "VMHANDAB" + '\x06';
    const std::vector<uint8_t> beacon(text.begin(), text.end());
    ASSERT_EQ(beacon.size(), 31u);
    // The scan has to be running before the beacon is put on the air, since its result is what the
    // test reads.
    ASSERT_EQ(a->stack->Scan(), 0);
    rig.Air().Inject(0, 0, 1, 0, beacon.data(), beacon.size());
    ASSERT_TRUE(rig.Until([&] { return a->Has(0, kCtlScanComplete); }));
    ScanRecord rec;
    int n = -1;
    ASSERT_EQ(a->stack->GetScanInfo(&rec, 1, &n), 0);
    ASSERT_EQ(n, c.listed) << c.what;
    const Counters& k = a->stack->GetCounters();
    // Taken or refused, the one beacon must be counted exactly once among the three counters.
    EXPECT_EQ(k.received + k.badDropped + k.foreign, 1u) << c.what;
    if (n == 1) {
      EXPECT_EQ(std::string(rec.name.data(), 8), "VMHANDAB");
      EXPECT_EQ(rec.channel, 6);
      EXPECT_EQ(rec.creator, (Address{0x02, 0x00, 0x00, 0xAB, 0xCD, 0xEF}));
    }
  }
}

// A third console on slot 5 claims the joiner's address: its beacon and its
// datagrams in the joiner's name are refused, and the joiner's own traffic
// still arrives as the joiner's.
TEST(AdhocFakeAir, AForgedBeaconFromAnotherSlotMovesNoRoute) {
  AirRig rig;
  Node* a = rig.Add();
  Node* b = rig.Add();
  ASSERT_TRUE(rig.Pair(a, b));
  const int ar = a->stack->DatagramCreate(a->stack->OwnAddress(), 2);
  const int bs = b->stack->DatagramCreate(b->stack->OwnAddress(), 1);
  const Address joiner = b->stack->OwnAddress();
  // Built with an explicit length, as an address may hold zero bytes.
  const std::string who(reinterpret_cast<const char*>(joiner.data()), joiner.size());
  // Well formed in every field, but it names slot 5 as the home of the joiner's address, and slot
  // 5 is also where it is injected from.
  const std::string beacon = std::string("VKAH\x01\x01", 6) + who + '\x05' + kProduct + "VMABCDEF" + '\0';
  const std::string data = std::string("VKD\x01") + who + std::string("\x01\0", 2) + "forged";
  const uint64_t before = a->stack->GetCounters().badDropped;
  for (int i = 0; i < 3; ++i) {
    rig.Air().Inject(a->stack->Slot(), 0, 5, 0, reinterpret_cast<const uint8_t*>(beacon.data()), beacon.size());
    rig.Air().Inject(a->stack->Slot(), 3, 5, 2, reinterpret_cast<const uint8_t*>(data.data()), data.size());
    rig.Step();
  }
  // Three rounds of one beacon and one datagram, each refused and counted.
  EXPECT_EQ(a->stack->GetCounters().badDropped, before + 6);
  uint8_t got[16];
  int len = sizeof got;
  EXPECT_EQ(a->stack->DatagramRecv(ar, nullptr, nullptr, got, &len), kWouldBlock);
  ASSERT_EQ(b->stack->DatagramSend(bs, a->stack->OwnAddress(), 2, reinterpret_cast<const uint8_t*>("real"), 4), 0);
  // The length is reset on every poll, since a read may change it. Reading "real" first also shows
  // that no forged datagram was queued ahead of it.
  ASSERT_TRUE(rig.Until([&] {
    len = sizeof got;
    return a->stack->DatagramRecv(ar, nullptr, nullptr, got, &len) == 0;
  }));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(got), static_cast<size_t>(len)), "real");
}

TEST(AdhocFaults, ParsesEveryFormAndRefusesTheRest) {
  FaultPlan f;
  std::string error;
  ASSERT_TRUE(ParseFaults("loss=0.1,dup=0.05,delay=10-50ms,cut=datagram:200+1.5,seed=9", &f, &error)) << error;
  EXPECT_DOUBLE_EQ(f.loss, 0.1);
  EXPECT_EQ(f.delayMinUs, 10000u);
  EXPECT_EQ(f.delayMaxUs, 50000u);
  EXPECT_EQ(f.cutKind, FaultPlan::CutKind::kDatagram);
  EXPECT_EQ(f.cutAt, 200u);
  // Cut lengths are given in seconds and kept in microseconds: 1.5 becomes 1500000.
  EXPECT_EQ(f.cutLenUs, 1500000);
  EXPECT_EQ(f.seed, 9u);
  ASSERT_TRUE(ParseFaults("cut=7", &f, &error));
  EXPECT_EQ(f.cutKind, FaultPlan::CutKind::kAny);
  // The plan still held 1500000 from the first parse, so -1 also shows that an omitted length does
  // not keep the old one.
  EXPECT_EQ(f.cutLenUs, -1);
  ASSERT_TRUE(ParseFaults("cuts=random:2:0.5", &f, &error));
  EXPECT_DOUBLE_EQ(f.randomCutMeanS, 2);
  EXPECT_TRUE(ParseFaults("", &f, &error));
  // Among these are a share above 1, a missing value, a reversed range, a range without its unit,
  // a zero position, an unknown kind, a zero mean, a negative seed, an unknown key and a trailing
  // comma.
  for (const char* bad : {"loss=2", "loss=", "delay=50-10ms", "delay=10-50", "cut=0", "cut=x:3", "cuts=random:0:1",
                          "seed=-1", "jitter=3", "loss=0.1,"})
    EXPECT_FALSE(ParseFaults(bad, &f, &error)) << bad;
}

}  // namespace
