// Bank manifests: the input up to its first zero byte is the manifest, the
// rest is what every file it names holds (so the WAV and MIDI readers are
// fuzzed too).
// Whatever the reader accepts, the writer must lay out as a bank the
// library opens and whose every wave it finds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/sound/QuietWfz.h"
#include "sound/wfz/WfzRes.h"
#include "tools/writers/WfzManifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!fuzzwfz::StartedQuietly() || size > (1u << 16)) return 0;
  const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t textSize = zero ? static_cast<size_t>(zero - data) : size;
  const std::string text(reinterpret_cast<const char*>(data), textSize);
  const std::vector<uint8_t> file(zero ? zero + 1 : data + size, data + size);
  int loads = 0;
  auto load = [&](const std::string& path, std::vector<uint8_t>* out, std::string* err) {
    if (path.empty() || ++loads > 8 || path.find("missing") != std::string::npos) {
      *err = "not there";
      return false;
    }
    *out = file;
    return true;
  };
  writers::WfzBank bank;
  std::string err;
  if (!writers::ReadWfzManifest(text, "dir", load, &bank, &err)) {
    if (err.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  std::vector<uint8_t> image;
  if (!writers::BuildWfzBank(bank, true, &image, nullptr, &err)) return 0;
  const int32_t res = wfzResOpen(image.data(), static_cast<uint32_t>(image.size()));
  if (res < 0) std::abort();
  for (size_t i = 0; i < bank.waves.size(); ++i)
    if (!wfzResFindWave(res, static_cast<int32_t>(i), nullptr)) std::abort();
  for (size_t s = 0; s < bank.regionSets.size(); ++s) {
    int32_t count = 0;
    if (!wfzResFindRgn(res, static_cast<int32_t>(s), &count) || count != static_cast<int32_t>(bank.regionSets[s].size()))
      std::abort();
  }
  for (size_t g = 0; g < bank.groups.size(); ++g)
    for (size_t m = 0; m < bank.groups[g].size(); ++m)
      if ((wfzResFindSeq(res, static_cast<int32_t>(g), static_cast<int32_t>(m)) != nullptr) == bank.groups[g][m].gap)
        std::abort();
  wfzResClose(res);
  return 0;
}
