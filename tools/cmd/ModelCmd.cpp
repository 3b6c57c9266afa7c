// The helpers of ModelCmd.h.
#include "tools/cmd/ModelCmd.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/CMHeapMng.h"
#include "platform/AtomicFile.h"

namespace vosktool {

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& data, std::string* error) {
  return hostfs::WriteFileAtomic(path, data, error);
}

// The copy is sized even when the heap has no room: p_ is then null while size_ keeps the byte
// count, so callers test data(), not size(). An empty vector still asks for 1 byte, which keeps a
// null p_ meaning only that the allocation failed.
GuestBytes::GuestBytes(const std::vector<uint8_t>& bytes) {
  GuestNewScope guest;
  size_ = uint32_t(bytes.size());
  p_ = static_cast<uint8_t*>(GetHeapMng()->Alloc(size_ ? size_ : 1, 16, 1));
  if (p_) std::memcpy(p_, bytes.data(), bytes.size());
}

GuestBytes::~GuestBytes() {
  if (p_) GetHeapMng()->Free(p_);
}

// The whole text must be one number: "1.5" passes, while "1.5x" stops at the x and is refused. A
// value too large for a float becomes infinity and is refused too. *out is written only on
// success.
bool ParseFloat(const std::string& text, float* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const float v = std::strtof(text.c_str(), &end);
  if (!end || *end || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// Exactly two commas are accepted. For "1,22,3" a is 1 and b is 4, so the middle part is 2
// characters from index 2. On failure the leading elements of out may already be written.
bool ParseVector(const std::string& text, float out[3]) {
  size_t a = text.find(','), b = a == std::string::npos ? a : text.find(',', a + 1);
  if (b == std::string::npos || text.find(',', b + 1) != std::string::npos) return false;
  return ParseFloat(text.substr(0, a), &out[0]) && ParseFloat(text.substr(a + 1, b - a - 1), &out[1]) &&
         ParseFloat(text.substr(b + 1), &out[2]);
}

// An absent option is no error: the result is true with *given false. Only the first occurrence is
// taken, so a repeated option stays in args for the caller to find.
bool TakeOption(std::vector<std::string>& args, const std::string& name, std::string* value, bool* given) {
  *given = false;
  for (size_t i = 0; i < args.size(); i++) {
    if (args[i] != name) continue;
    if (i + 1 >= args.size()) return false;
    *value = args[i + 1];
    *given = true;
    args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
    return true;
  }
  return true;
}

bool TakeImportOptions(std::vector<std::string>& args, importer::Options* options, std::string* error) {
  std::string value;
  bool given;
  if (!TakeOption(args, "--up", &value, &given)) {
    *error = "--up needs y or none";
    return false;
  }
  if (given) {
    if (value != "y" && value != "none") {
      *error = "--up must be y or none, not " + value;
      return false;
    }
    options->upY = value == "y";
  }
  if (!TakeOption(args, "--scale", &value, &given)) {
    *error = "--scale needs a number";
    return false;
  }
  if (given && (!ParseFloat(value, &options->scale) || !(options->scale > 0))) {
    *error = "--scale must be a positive number, not " + value;
    return false;
  }
  return true;
}

}  // namespace vosktool
