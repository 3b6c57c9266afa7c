// The effect script's emitter records: the 96-byte parameter header by its
// field names, the u16 key count and the keys (a u16 tag, then 32 data bytes
// unless the tag is one of the seven that carry none). Little-endian. The
// tests' fixtures, the fuzz seeds and the effect script database's writer
// build their records with it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace writers {

struct EmitterHeaderFields {
  uint32_t flags = 0;
  float rate = 0.0f;
  float interval = 0.0f;
  float scale = 1.0f;
  float rise = 0.0f;
  float velocityFactor = 1.0f;
  float radius = 0.0f;
  float spread = 0.0f;
  float extent[3]{};
  uint32_t emitterLifetime = 0;   // half frames, as in the file
  uint32_t particleLifetime = 0;  // half frames
  uint16_t textureSet = 0;
  float position[4]{0.0f, 0.0f, 0.0f, 1.0f};
  float direction[4]{0.0f, 0.0f, 0.0f, 0.0f};
};

// A key's 32-byte data block, filled by byte offset.
struct EmitterKeyData {
  uint8_t bytes[32]{};
  EmitterKeyData& F32(int at, float v);
  EmitterKeyData& U16(int at, uint16_t v);
  EmitterKeyData& U8(int at, uint8_t v);
  // Consecutive floats from the offset.
  EmitterKeyData& Floats(int at, std::initializer_list<float> values);
};

bool EmitterTagHasData(uint16_t tag);

class EmitterWriter {
 public:
  EmitterHeaderFields header;

  // A key with its block; for the seven data-less tags the block is left out.
  EmitterWriter& Key(uint16_t tag, const EmitterKeyData& data = {});
  // Raw bytes appended after the keys (a test's odd record).
  EmitterWriter& Raw(std::initializer_list<uint8_t> bytes);
  // The key count written, when not the number of keys given.
  EmitterWriter& CountOverride(uint16_t count);

  std::vector<uint8_t> Bytes() const;
  static std::vector<uint8_t> Header(const EmitterHeaderFields& header);

 private:
  std::vector<uint8_t> keys_;
  uint32_t count_ = 0;
  int32_t override_ = -1;
};

}  // namespace writers
