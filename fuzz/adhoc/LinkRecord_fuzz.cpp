// A peer's link record through the check, the message intake and the window
// trim: whatever its count and ack, nothing reads or moves past the ten slots
// and the local window stays within them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "adhoc/AdhocLinkRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 + adhoc::kLinkRecordSize) return 0;
  adhoc::LinkPairTable t;
  adhoc::ClearPairs(&t);
  // The first bytes set up the local side: its window and what it expects.
  adhoc::LinkRecord local;
  local.Base() = data[0];
  local.Count() = data[1] % (adhoc::kLinkWindow + 1);
  for (int i = 0; i < static_cast<int>(local.Count()); ++i)
    adhoc::StorePair(&t, local.Base() + static_cast<uint32_t>(i), false, adhoc::LinkMessage{1, 0, 0, 0});
  int32_t nextIn = data[2];
  const adhoc::LinkRecord peer = adhoc::LinkRecord::FromBytes(data + 4);
  if (data[3] & 1 && !adhoc::RecordChecks(peer)) return 0;
  const int32_t before = nextIn;
  const int32_t taken = adhoc::ReceiveMessages(&t, &local, peer, &nextIn);
  if (taken < 0 || taken > adhoc::kLinkWindow || nextIn != before + taken) std::abort();
  if (local.Count() > adhoc::kLinkWindow) std::abort();
  if (adhoc::CountWholePairs(t) > adhoc::kLinkPairs) std::abort();
  return 0;
}
