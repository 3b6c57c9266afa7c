#include "particles/EmitterRecord.h"

#include <cstring>

namespace {

uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
float GetF(const uint8_t* p) {
  const uint32_t bits = Get32(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void PutF(uint8_t* p, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  Put32(p, bits);
}
VtgVector GetV(const uint8_t* p) { return {GetF(p), GetF(p + 4), GetF(p + 8), GetF(p + 12)}; }
void PutV(uint8_t* p, const VtgVector& v) {
  PutF(p, v.x), PutF(p + 4, v.y), PutF(p + 8, v.z), PutF(p + 12, v.w);
}

}  // namespace

bool EmitterKeyHasData(uint16_t tag) {
  switch (tag) {
    case 64: case 71: case 81: case 83: case 84: case 85: case 86: return false;
    default: return true;
  }
}

CTEmitterHeader ReadEmitterHeader(const uint8_t* b) {
  CTEmitterHeader h;
  h.flags = Get32(b);
  h.rate = GetF(b + 4);
  h.interval = GetF(b + 8);
  h.scale = GetF(b + 12);
  h.rise = GetF(b + 16);
  h.velocityFactor = GetF(b + 20);
  h.radius = GetF(b + 24);
  h.spread = GetF(b + 28);
  for (int i = 0; i < 3; ++i) h.extent[i] = GetF(b + 32 + 4 * i);
  std::memcpy(h.reserved44, b + 44, 4);
  h.emitterLifetime = Get32(b + 48);
  h.particleLifetime = Get32(b + 52);
  h.textureSet = uint16_t(b[56] | b[57] << 8);
  std::memcpy(h.reserved58, b + 58, 6);
  h.position = GetV(b + 64);
  h.direction = GetV(b + 80);
  return h;
}

void WriteEmitterHeader(const CTEmitterHeader& h, uint8_t* b) {
  Put32(b, h.flags);
  PutF(b + 4, h.rate);
  PutF(b + 8, h.interval);
  PutF(b + 12, h.scale);
  PutF(b + 16, h.rise);
  PutF(b + 20, h.velocityFactor);
  PutF(b + 24, h.radius);
  PutF(b + 28, h.spread);
  for (int i = 0; i < 3; ++i) PutF(b + 32 + 4 * i, h.extent[i]);
  std::memcpy(b + 44, h.reserved44, 4);
  Put32(b + 48, h.emitterLifetime);
  Put32(b + 52, h.particleLifetime);
  b[56] = uint8_t(h.textureSet), b[57] = uint8_t(h.textureSet >> 8);
  std::memcpy(b + 58, h.reserved58, 6);
  PutV(b + 64, h.position);
  PutV(b + 80, h.direction);
}

bool ReadEmitterRecord(const uint8_t* bytes, size_t size, size_t offset, CTEmitterRecord* out, size_t* errorOffset) {
  out->keys.clear();
  out->end = offset;
  auto fail = [&](size_t at) {
    if (errorOffset) *errorOffset = at;
    return false;
  };
  if (offset > size || size - offset < kEmitterHeaderSize) return fail(offset);
  out->header = ReadEmitterHeader(bytes + offset);
  size_t at = offset + kEmitterHeaderSize;
  if (size - at < 2) return fail(at);
  const uint32_t count = uint32_t(bytes[at] | bytes[at + 1] << 8);
  at += 2;
  // Each key takes at least its tag: a count the file cannot hold fails
  // before anything is reserved for it.
  if ((size - at) / 2 < count) out->keys.reserve((size - at) / 2);
  else out->keys.reserve(count);
  CTEmitterKey key;
  for (uint32_t k = 0; k < count; ++k) {
    if (size - at < 2) return fail(at);
    key.tag = uint16_t(bytes[at] | bytes[at + 1] << 8);
    at += 2;
    if (EmitterKeyHasData(key.tag)) {
      if (size - at < kEmitterKeyData) return fail(at);
      std::memcpy(key.data, bytes + at, kEmitterKeyData);
      at += kEmitterKeyData;
    }
    out->keys.push_back(key);
  }
  out->end = at;
  return true;
}
