// The ad-hoc layer's behaviour, the same on the fake air and on loopback.
#include <gtest/gtest.h>

#include "tests/platform/AdhocRig.h"

namespace {

using namespace adhoctest;
using namespace hostadhoc;

// Runs the same tests on the fake air and on loopback sockets, with the rig type as parameter, so
// that both backends are held to one behaviour. The main test follows a whole session: group,
// scan, join, matching, datagrams, disconnect; a second covers refusals. The plain tests at the
// end check the limit on slots and the calls that are refused. The fixture's Pair is stricter than
// the rig's, as it allows one scan only and checks the states on the way.
template <typename R>
class AdhocConformance : public ::testing::Test {
 protected:
  R rig;

  // A creates "VMABCDEF", B scans it and joins.
  void Pair(Node* a, Node* b) {
    ASSERT_EQ(a->stack->Create("VMABCDEF"), 0);
    ASSERT_TRUE(rig.Until([&] { return a->Has(0, kCtlConnected); }));
    ASSERT_EQ(b->stack->Scan(), 0);
    int32_t st = -1;
    // Read before any step, so the state has to change inside Scan itself.
    ASSERT_EQ(b->stack->GetState(&st), 0);
    EXPECT_EQ(st, kStateScanning);
    ASSERT_TRUE(rig.Until([&] { return b->Has(0, kCtlScanComplete); }));
    ScanRecord recs[kMaxScanRecords];
    int n = 0;
    ASSERT_EQ(b->stack->GetScanInfo(recs, kMaxScanRecords, &n), 0);
    // The array has room for more records, so a group listed twice would show.
    ASSERT_EQ(n, 1) << "the group is listed once however many beacons came";
    EXPECT_EQ(std::string(recs[0].name.data(), 8), "VMABCDEF");
    EXPECT_EQ(recs[0].creator, a->stack->OwnAddress());
    ASSERT_EQ(b->stack->Join(recs[0]), 0);
    ASSERT_TRUE(rig.Until([&] { return b->Has(0, kCtlConnected); }));
    ASSERT_EQ(b->stack->GetState(&st), 0);
    EXPECT_EQ(st, kStateConnected);
  }
};

using Backends = ::testing::Types<AirRig, LoopbackRig>;
TYPED_TEST_SUITE(AdhocConformance, Backends);

TYPED_TEST(AdhocConformance, PairMatchExchangeAndPart) {
  // The fixture's base depends on the template parameter, so its members are reached through this.
  auto& rig = this->rig;
  Node* a = rig.Add();
  Node* b = rig.Add();
  Node* other = rig.Add("QTJA52731");
  // Add returns null when the backend has no stack to give, and the rest would use the pointers.
  ASSERT_TRUE(a && b && other);
  this->Pair(a, b);

  // Another product code hears the beacons but lists nothing.
  ASSERT_EQ(other->stack->Scan(), 0);
  ASSERT_TRUE(rig.Until([&] { return other->Has(0, kCtlScanComplete); }));
  // Starts at -1 so that the 0 below must have been written by the call.
  int n = -1;
  ScanRecord rec;
  ASSERT_EQ(other->stack->GetScanInfo(&rec, 1, &n), 0);
  EXPECT_EQ(n, 0);

  rig.StartMatching(a, kParent);
  rig.StartMatching(b, kChild);
  ASSERT_TRUE(rig.Until([&] { return b->Has(1, kHello); }));
  EXPECT_EQ(b->Find(1, kHello)->from, a->stack->OwnAddress());
  EXPECT_EQ(b->Find(1, kHello)->data, (std::vector<uint8_t>{'h', 'i'}));

  const std::vector<uint8_t> request(41, 0x52), accept = {'V', 'M', 'A', 'B', 'C', 'D', 'E', 'F'};
  // The payload travels with the request; the parent must see all 41 bytes unchanged, and the
  // child the parent's eight.
  ASSERT_EQ(b->stack->MatchingSelectTarget(b->matchingId, a->stack->OwnAddress(), request.data(), 41), 0);
  ASSERT_TRUE(rig.Until([&] { return a->Has(1, kRequest); }));
  EXPECT_EQ(a->Find(1, kRequest)->data, request);
  ASSERT_EQ(a->stack->MatchingSelectTarget(a->matchingId, b->stack->OwnAddress(), accept.data(), 8), 0);
  ASSERT_TRUE(rig.Until([&] { return a->Has(1, kEstablished) && b->Has(1, kEstablished); }));
  EXPECT_EQ(b->Find(1, kAccept)->data, accept);
  // Resent or repeated messages must not raise the event a second time.
  EXPECT_EQ(a->Count(1, kEstablished), 1);
  EXPECT_EQ(b->Count(1, kEstablished), 1);

  // The guest stops after established: the host gets the goodbye it waits for.
  ASSERT_EQ(b->stack->MatchingStop(b->matchingId), 0);
  ASSERT_TRUE(rig.Until([&] { return a->Has(1, kBye); }));

  // 1,000 datagrams each way, from port 1 to port 2.
  const int a1 = a->stack->DatagramCreate(a->stack->OwnAddress(), 1);
  const int a2 = a->stack->DatagramCreate(a->stack->OwnAddress(), 2);
  const int b1 = b->stack->DatagramCreate(b->stack->OwnAddress(), 1);
  const int b2 = b->stack->DatagramCreate(b->stack->OwnAddress(), 2);
  ASSERT_TRUE(a1 > 0 && a2 > 0 && b1 > 0 && b2 > 0);
  // Port 2 of this stack is already held by a2.
  EXPECT_EQ(a->stack->DatagramCreate(a->stack->OwnAddress(), 2), kInUse);
  // One direction of traffic as seen from one node: sent is the next number to send, next the
  // number it expects to receive.
  struct Side {
    Node* self;
    Node* peer;
    int out, in;
    uint32_t sent = 0, next = 0;
  } sides[2] = {{a, b, a1, a2}, {b, a, b1, b2}};
  uint8_t buf[64];
  bool inOrder = true;
  // The predicate does the work: each time Until tests it, both sides send a batch and read what
  // has come, and Until then steps the rig.
  ASSERT_TRUE(rig.Until(
      [&] {
        for (Side& s : sides) {
          // At most 20 a pass, so 1,000 take 50 passes and the receive queues stay short.
          for (int k = 0; k < 20 && s.sent < 1000; ++k, ++s.sent) {
            uint8_t payload[12] = {};
            std::memcpy(payload, &s.sent, 4);
            EXPECT_EQ(s.self->stack->DatagramSend(s.out, s.peer->stack->OwnAddress(), 2, payload, 12), 0);
          }
          Address from{};
          // Only 4 bytes of room for a payload of 12: the number in front is delivered and the
          // length comes back as 4.
          int port = 0, len = 4;
          while (s.self->stack->DatagramRecv(s.in, &from, &port, buf, &len) == 0) {
            uint32_t seq = 0;
            std::memcpy(&seq, buf, 4);
            // Once false, the flag stays false. A gap, a repeat or a swap breaks the match between
            // seq and next.
            inOrder &= seq == s.next && len == 4 && from == s.peer->stack->OwnAddress() && port == 1;
            ++s.next;
            len = 4;
          }
        }
        return sides[0].next == 1000 && sides[1].next == 1000;
      },
      20000000));
  EXPECT_TRUE(inOrder) << "cut to the caller's room, with the sender's address and port";
  int len = 4;
  EXPECT_EQ(a->stack->DatagramRecv(a2, nullptr, nullptr, buf, &len), kWouldBlock);

  ASSERT_EQ(a->stack->Disconnect(), 0);
  ASSERT_EQ(b->stack->Disconnect(), 0);
  // The disconnected events are raised while the rig steps, not inside Disconnect.
  for (int i = 0; i < 2; ++i) rig.Step();
  for (Node* x : {a, b}) {
    int32_t st = -1;
    ASSERT_EQ(x->stack->GetState(&st), 0);
    EXPECT_EQ(st, kStateDisconnected);
    EXPECT_TRUE(x->Has(0, kCtlDisconnected));
  }
  EXPECT_EQ(a->stack->DatagramDelete(a1), 0);
  // A second delete of the same handle gets an error of its own.
  EXPECT_EQ(a->stack->DatagramDelete(a1), kSocketGone);
}

TYPED_TEST(AdhocConformance, RefusalsAndCancels) {
  auto& rig = this->rig;
  Node* a = rig.Add();
  Node* b = rig.Add();
  ASSERT_TRUE(a && b);
  this->Pair(a, b);
  rig.StartMatching(a, kParent);
  rig.StartMatching(b, kChild);
  const Address& am = a->stack->OwnAddress();
  const Address& bm = b->stack->OwnAddress();

  // The host refuses: deny at the guest.
  ASSERT_EQ(b->stack->MatchingSelectTarget(b->matchingId, am, nullptr, 0), 0);
  ASSERT_TRUE(rig.Until([&] { return a->Has(1, kRequest); }));
  // On the parent, cancelling a pending request refuses it.
  ASSERT_EQ(a->stack->MatchingCancelTarget(a->matchingId, bm), 0);
  ASSERT_TRUE(rig.Until([&] { return b->Has(1, kDeny); }));

  // The guest withdraws its request: cancel at the host.
  ASSERT_EQ(b->stack->MatchingSelectTarget(b->matchingId, am, nullptr, 0), 0);
  // The log still holds the refused request, so the new one is the second.
  ASSERT_TRUE(rig.Until([&] { return a->Count(1, kRequest) == 2; }));
  ASSERT_EQ(b->stack->MatchingCancelTarget(b->matchingId, am), 0);
  ASSERT_TRUE(rig.Until([&] { return a->Has(1, kCancel); }));
  // The child's cancel has already ended the exchange on the parent's side.
  EXPECT_EQ(a->stack->MatchingCancelTarget(a->matchingId, bm), kWrongState) << "nothing left to cancel";
}

// Eight instances fill the slots; the ninth finds none and says so.
TEST(AdhocLoopback, NinthInstanceFindsNoSlot) {
  LoopbackRig rig;
  // Make is called directly, because a slot is taken as soon as the stack exists, before any of
  // the setup that Add does.
  for (int i = 0; i < kSlots; ++i) {
    std::string error;
    ASSERT_NE(rig.Make({}, &error), nullptr) << error;
  }
  std::string error;
  EXPECT_EQ(rig.Make({}, &error), nullptr);
  EXPECT_NE(error.find("no free ad-hoc slot"), std::string::npos) << error;
}

TEST(AdhocFakeAir, NinthStackFindsNoSlot) {
  AirRig rig;
  // The stacks belong to the air and are never given back during the test, so each one keeps its
  // slot.
  for (int i = 0; i < kSlots; ++i) ASSERT_NE(rig.Make({}, nullptr), nullptr);
  std::string error;
  EXPECT_EQ(rig.Make({}, &error), nullptr);
  EXPECT_FALSE(error.empty());
}

TEST(Adhoc, StreamsAndGameModeAreRefused) {
  AirRig rig;
  Stack* s = rig.Make({}, nullptr);
  ASSERT_NE(s, nullptr);
  // All three must answer at once with a negative code, without any network setup before them.
  for (int32_t r : {s->StreamOpen(), s->CreateEnterGameMode(), s->JoinEnterGameMode()}) {
    EXPECT_LT(r, 0);
    EXPECT_NE(r, kWouldBlock) << "a plain error, not one to retry";
  }
}

}  // namespace
