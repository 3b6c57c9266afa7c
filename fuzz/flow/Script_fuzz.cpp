// ".sc1" texts: Load and Interpret to the end with a command sink that reads
// every collected argument and drives the block routines, then the lint.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "flow/CMScript.h"
#include "flow/CMScriptCheck.h"

namespace {

class Sink : public CMScript {
 public:
  uint32_t ExecCommand() override {
    uint32_t sum = static_cast<uint32_t>(GetOpcode());
    for (int i = 0; i < GetArgCount(); ++i) {
      sum += static_cast<uint32_t>(GetIntArg(i)) + static_cast<uint32_t>(GetStringArg(i)[0]);
      (void)GetFloatArg(i);
    }
    // Exercise the block routines the commands use, from the text's own numbers.
    switch (sum % 5) {
      case 0: SkipBlock(GetIntArg(0) & 1); break;
      case 1: EnterBlock(); break;
      case 2: PopBlock(GetIntArg(1) & 3); break;
      case 3: PushBlock(GetIntArg(1) & 3); break;
      default: SetEntry(GetIntArg(0), GetIntArg(1)); break;
    }
    return sum & 1;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  // An exact copy, so reading one byte past the text is caught.
  std::vector<char> text(data, data + size);
  Sink s;
  s.Load(text.data(), static_cast<uint32_t>(size));
  // PopBlock can move back to a pushed position, so bound the passes.
  for (int passes = 0; !s.AtEnd() && passes < 4096; ++passes) s.Interpret();
  if (s.GetLength() > static_cast<int32_t>(size)) std::abort();
  for (int k = 0; k < 40; ++k) {
    s.JumpToEntry(k - 4);
    if (s.GetPc() > s.GetLength()) std::abort();
  }
  CheckScript(text.data(), static_cast<uint32_t>(size));
  return 0;
}
