// Any bytes as a hello, a request or an accept; the first byte picks which.
// Each reader must stay within what arrived and leave the names terminated.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "adhoc/CMAdhoc.h"
#include "rules/CMVersusRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const bool made = (CreateVersusProfile(), true);
  (void)made;
  // An exact-size copy so a read past the end is caught.
  std::vector<uint8_t> body(data + 1, data + size);
  const int length = static_cast<int>(std::min<size_t>(body.size(), 4096));
  switch (data[0] % 3) {
    case 0: {
      adhoc::Candidate c;
      adhoc::ReadHello(&c, body.data(), length);
      if (c.hello[adhoc::kHelloSize] != 0) std::abort();
      break;
    }
    case 1: {
      std::array<char, 8> g{};
      adhoc::ReadRequest(body.data(), length, &g);
      break;
    }
    default: {
      std::array<char, 8> g{};
      adhoc::ReadAccept(body.data(), length, &g);
      break;
    }
  }
  const uint16_t* name = GetVersusProfileName();
  if (name[15] != 0) std::abort();
  return 0;
}
