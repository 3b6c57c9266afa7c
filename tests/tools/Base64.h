// Bytes and floats as base64, for the data URIs of the glTF scenes the
// importer tests write.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testutil {

inline std::string Base64(const std::vector<uint8_t>& b) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < b.size(); i += 3) {
    const uint32_t v =
        uint32_t(b[i]) << 16 | (i + 1 < b.size() ? b[i + 1] << 8 : 0) | (i + 2 < b.size() ? b[i + 2] : 0);
    out += kDigits[v >> 18 & 63];
    out += kDigits[v >> 12 & 63];
    out += i + 1 < b.size() ? kDigits[v >> 6 & 63] : '=';
    out += i + 2 < b.size() ? kDigits[v & 63] : '=';
  }
  return out;
}

inline std::string Base64(const std::vector<float>& floats) {
  std::vector<uint8_t> b(floats.size() * 4);
  std::memcpy(b.data(), floats.data(), b.size());
  return Base64(b);
}

}  // namespace testutil
