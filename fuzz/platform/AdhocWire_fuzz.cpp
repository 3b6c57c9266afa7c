// Arbitrary datagrams at a stack that created a group and runs matching:
// they must never crash it, and nothing may change unless the stack took a
// valid message. Input: records of {kind, from, length u16, bytes}.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/Adhoc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hostadhoc::FakeAir air;
  hostadhoc::Stack* s = air.AddStack();
  air.AddStack();
  int events = 0;
  s->NetInit();
  s->CtlInit("QTUA52732");
  s->AddHandler([&](int, int32_t) { ++events; });
  s->Create("VMABCDEF");
  s->MatchingInit();
  hostadhoc::MatchingParams p;
  const int id = s->MatchingCreate(p, [&](int, int, const hostadhoc::Address&, int, const uint8_t*) { ++events; });
  s->MatchingStart(id, nullptr, 0);
  const int sock = s->DatagramCreate(s->OwnAddress(), 2);
  air.Run(2, 20000);
  events = 0;
  const uint64_t before = s->GetCounters().received;

  size_t at = 0;
  while (at + 4 <= size) {
    const int kind = data[at] & 3;
    const int fromSlot = (data[at + 1] >> 4) & 7, fromKind = data[at + 1] & 3;
    const size_t len = std::min<size_t>(data[at + 2] | (data[at + 3] << 8), size - at - 4);
    air.Inject(0, kind, fromSlot, fromKind, data + at + 4, len);
    at += 4 + len;
  }
  air.Run(3, 20000);
  uint8_t buf[64];
  int room = sizeof buf;
  const bool queued = s->DatagramRecv(sock, nullptr, nullptr, buf, &room) == 0;
  if (s->GetCounters().received == before && (events != 0 || queued)) std::abort();
  int32_t state = -1;
  if (s->GetState(&state) != 0 || state != hostadhoc::kStateConnected) std::abort();
  return 0;
}
