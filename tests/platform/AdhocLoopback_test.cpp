// The loopback backend: what strangers send is dropped, faults fall where the
// fault plan puts them, and nothing is left behind at exit.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/platform/AdhocRig.h"

namespace {

using namespace adhoctest;
using namespace hostadhoc;

// Tests what is particular to the loopback backend and to profiles on disk. Paired joins two
// stacks over real UDP sockets and returns them as a Link, with faults on the sending side only;
// Send then pushes numbered datagrams through it and returns what came out. Other tests write raw
// datagrams to a stack's port, reopen a slot, and open profiles from one or two processes.
struct Link {
  Node* a;
  Node* b;
  // Socket handles: as sends from a's port 1, br receives on b's port 2.
  int as, br;
};

// Sends `count` numbered datagrams from a to b, pumping between batches so
// the socket buffers never overflow; returns the numbers b received.
std::vector<uint32_t> Send(Rig& rig, const Link& l, uint32_t count) {
  std::vector<uint32_t> got;
  // Reads until the socket reports anything but success, and restores the length after each read
  // because it is also an output.
  auto drain = [&] {
    uint32_t v = 0;
    int len = 4;
    while (l.b->stack->DatagramRecv(l.br, nullptr, nullptr, reinterpret_cast<uint8_t*>(&v), &len) == 0)
      got.push_back(v), len = 4;
  };
  for (uint32_t i = 0; i < count; ++i) {
    // A send has to succeed even when the fault plan drops the datagram: the loss shows only at
    // the receiver and in the counters.
    EXPECT_EQ(l.a->stack->DatagramSend(l.as, l.b->stack->OwnAddress(), 2, reinterpret_cast<uint8_t*>(&i), 4), 0);
    // The comma keeps both calls under the condition, so after every 50th datagram the stacks are
    // pumped and then b is emptied.
    if (i % 50 == 49) rig.Step(), drain();
  }
  // Extra steps for the last, partly filled batch and for anything still on its way.
  for (int i = 0; i < 3; ++i) rig.Step(), drain();
  return got;
}

Link Paired(LoopbackRig& rig, const std::string& faultsA) {
  Node* a = rig.Add(kProduct, Faults(faultsA));
  Node* b = rig.Add();
  EXPECT_TRUE(rig.Pair(a, b));
  return {a, b, a->stack->DatagramCreate(a->stack->OwnAddress(), 1),
          b->stack->DatagramCreate(b->stack->OwnAddress(), 2)};
}

TEST(AdhocLoopbackFaults, LossDropsItsShare) {
  LoopbackRig rig;
  const Link l = Paired(rig, "loss=0.1,seed=5");
  const size_t got = Send(rig, l, 10000).size();
  // About 9000 should arrive. The spread is only some 30 datagrams, so a margin of 200 is ample.
  EXPECT_GE(got, 8800u);
  EXPECT_LE(got, 9200u);
  const Counters& c = l.a->stack->GetCounters();
  // At least, not exactly: the counter may also hold losses from pairing.
  EXPECT_GE(c.dropped, 10000u - got) << "every loss is counted: " << DescribeCounters(c);
}

TEST(AdhocLoopbackFaults, DatagramCutDeliversExactlyThoseBefore) {
  LoopbackRig rig;
  const Link l = Paired(rig, "cut=datagram:50");
  const std::vector<uint32_t> got = Send(rig, l, 100);
  // The 50th datagram starts the cut and is itself lost, and with no length given nothing after it
  // arrives; numbers 0 to 48 remain.
  ASSERT_EQ(got.size(), 49u);
  for (uint32_t i = 0; i < 49; ++i) EXPECT_EQ(got[i], i);
}

// Hellos every 100 ms: the third matching message starts a 2 s cut that
// drops the hellos and the datagrams alike.
TEST(AdhocLoopbackFaults, MatchingCutDropsTheThirdAndTheNextTwoSeconds) {
  LoopbackRig rig;
  Link l = Paired(rig, "cut=matching:3+2");
  MatchingParams p;
  p.helloUs = 100000;
  rig.StartMatching(l.a, kParent, p);
  rig.StartMatching(l.b, kChild, p);
  // Times are taken from here. Two hellos arrive within 200 ms, the third falls at about 200 ms
  // and opens the cut, which then lasts until about 2.2 s.
  const uint64_t start = rig.Now();
  rig.Until([] { return false; }, 1000000);
  // Sent at about 1 s, in the middle of the cut.
  const std::vector<uint32_t> duringCut = Send(rig, l, 10);
  // Carries the clock past 3 s, well after the cut, so that further hellos can arrive.
  rig.Until([] { return false; }, 2000000);
  std::vector<uint64_t> hellos;
  for (const Event& e : l.b->events)
    if (e.kind == 1 && e.event == kHello) hellos.push_back(e.at - start);
  ASSERT_GE(hellos.size(), 4u);
  EXPECT_LT(hellos[1], 200000u);
  EXPECT_GE(hellos[2], 2200000u) << "nothing between the third hello and 2 s later";
  EXPECT_TRUE(duringCut.empty());
}

TEST(AdhocLoopback, StrangersAndMalformedDatagramsAreDropped) {
  LoopbackRig rig;
  const Link l = Paired(rig, "");
  // A slot's ports start eight after those of the slot before; for slot 1 this is base + 11.
  const uint16_t dataPort = static_cast<uint16_t>(rig.Base() + 8 * l.b->stack->Slot() + 3);
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  // A stranger port: bound outside the slots' range.
  sockaddr_in self{};
  self.sin_family = AF_INET;
  self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still 0 here, so the system picks a free one.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof self), 0);
  sockaddr_in to = self;
  to.sin_port = htons(dataPort);
  // A datagram in a's name with nothing wrong but the port it comes from. It has 13 bytes, and the
  // short one stops after 11.
  std::vector<uint8_t> good = {'V', 'K', 'D', 1};
  good.insert(good.end(), l.a->stack->OwnAddress().begin(), l.a->stack->OwnAddress().end());
  good.insert(good.end(), {1, 0, 'x'});
  std::vector<uint8_t> badMagic = good, badVersion = good, shortOne(good.begin(), good.begin() + 11);
  badMagic[0] = 'W';
  badVersion[3] = 2;
  for (const auto* d : {&good, &badMagic, &badVersion, &shortOne})
    ASSERT_EQ(::sendto(fd, d->data(), d->size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(d->size()));
  ::close(fd);
  // The four datagrams wait in the socket until b is pumped, so this is still the count before
  // them.
  const uint64_t before = l.b->stack->GetCounters().badDropped;
  rig.Step();
  EXPECT_EQ(l.b->stack->GetCounters().badDropped, before + 4);
  uint8_t buf[16];
  int len = 16;
  EXPECT_EQ(l.b->stack->DatagramRecv(l.br, nullptr, nullptr, buf, &len), kWouldBlock);
  // The same bytes from the right port get through: only the source was wrong.
  EXPECT_EQ(Send(rig, l, 1).size(), 1u);
}

TEST(AdhocLoopback, NoSocketLeftAfterTheStackGoes) {
  const uint16_t base = testutil::ReservePortBlock();
  // The stack is destroyed at the end of each round. A socket left bound would keep the second
  // round from getting slot 0.
  for (int round = 0; round < 2; ++round) {
    LoopbackConfig c;
    c.basePort = base;
    std::string error;
    auto s = OpenLoopback(c, &error);
    ASSERT_NE(s, nullptr) << error;
    EXPECT_EQ(s->Slot(), 0) << "slot 0 is free again";
  }
}

class AdhocProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs side by side out of each other's directory, and the variable
    // below moves the profiles away from the user's own data.
    dir_ = std::filesystem::temp_directory_path() / ("vosk-profile-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    setenv("XDG_DATA_HOME", dir_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(AdhocProfile, AddressIsPersistentAndDiffersByInstance) {
  Profile one, two, again;
  std::string error;
  ASSERT_TRUE(OpenProfile(1, "", &one, &error)) << error;
  ASSERT_TRUE(OpenProfile(2, "", &two, &error)) << error;
  EXPECT_EQ(one.msRoot, (dir_ / "vosk/instance-1/ms0").string());
  EXPECT_TRUE(std::filesystem::is_directory(one.msRoot));
  EXPECT_EQ(one.address[0], 0x02) << "locally administered";
  // Only the last three bytes are compared, the part that has to differ between instances.
  EXPECT_NE(std::vector<uint8_t>(one.address.begin() + 3, one.address.end()),
            std::vector<uint8_t>(two.address.begin() + 3, two.address.end()));
  CloseProfile(&one);
  ASSERT_TRUE(OpenProfile(1, "", &again, &error)) << error;
  EXPECT_EQ(again.address, one.address);
  CloseProfile(&again);
  CloseProfile(&two);
  EXPECT_FALSE(OpenProfile(9, "", &again, &error));
}

// The lock belongs to a process: a second one is refused, and a killed one
// leaves nothing stale behind.
TEST_F(AdhocProfile, SecondProcessIsRefusedAndACrashLeavesNoLock) {
  // The child reports over this pipe once it has tried to take the lock, so the parent's blocking
  // read cannot run ahead of it.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Profile p;
    std::string error;
    const char ok = OpenProfile(3, "", &p, &error) ? 'y' : 'n';
    (void)!write(ready[1], &ok, 1);
    // Keeps the child alive, and with it the lock, until it is killed; _exit would leave without
    // running the test program's own cleanup.
    pause();
    _exit(0);
  }
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  Profile p;
  std::string error;
  EXPECT_FALSE(OpenProfile(3, "", &p, &error));
  EXPECT_NE(error.find("already running"), std::string::npos) << error;
  // SIGKILL cannot be caught, so the child runs no cleanup of its own. Waiting for it ensures that
  // it is gone before the lock is tried again.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(OpenProfile(3, "", &p, &error)) << error;
  CloseProfile(&p);
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
