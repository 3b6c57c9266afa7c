// Message files come from the disc: every lookup, over every group the file
// could name, must stay inside the file and end its text inside it.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "core/CMWString.h"
#include "ui/CMMessage.h"
#include "ui/CMTextResource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  CMMessageImp m;
  m.LoadFromMemory(data, static_cast<uint32_t>(size));
  const uint8_t* begin = m.GetData();
  auto check = [&](const uint16_t* text) {
    const int32_t n = CMWString::Length(text);
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    // Empty texts may live outside the buffer; any other lies inside it.
    if (n > 0 && (p < begin || p + 2 * size_t(n) > begin + size + kFileZeroPad)) std::abort();
  };
  const uint32_t groups = size / 2 < 4096 ? static_cast<uint32_t>(size / 2) + 2 : 4096;
  for (uint32_t g = 0; g < groups; ++g)
    for (uint32_t i = 0; i < 4; ++i) check(m.GetMessage(g, i));
  for (uint32_t g : {1555u, 65535u, 0xFFFFFFFFu}) check(m.GetMessage(g, 0xFFFFFFFFu));
  CMWString out;
  for (int32_t id = 0; id <= 301; id += 7) {
    m.GetItemText(&out, id, id % 12);  // its own buffer: only its length is looked at
    if (CMWString::Length(out.GetText()) != out.GetLength()) std::abort();
  }
  return 0;
}
