// Any datagram through the packet header reader: a payload is taken only
// when the header's length is the datagram's, and never beyond the room.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "adhoc/CMAdhoc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > adhoc::kPacketSize + 1) return 0;
  const int room = data[0] * 8;
  std::vector<uint8_t> packet(data + 1, data + size);
  std::vector<uint8_t> dest(static_cast<size_t>(room));
  const int n = adhoc::ReadPacket(packet.data(), static_cast<int>(packet.size()), dest.data(), room);
  if (n > room || (n >= 0 && n > static_cast<int>(packet.size()) - adhoc::kHeaderSize)) std::abort();
  return 0;
}
