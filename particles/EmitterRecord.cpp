/*
 * Converts emitter records between their little-endian file bytes and the structures the emitter
 * builder works with. ReadEmitterRecord checks the remaining size before each part, hands the
 * fixed header to ReadEmitterHeader and then walks the keys, asking EmitterKeyHasData how far each
 * one reaches. The header reader and writer mirror each other offset by offset, so a field changed
 * in one must change in the other.
 */
#include "particles/EmitterRecord.h"

#include <cstring>

#include "core/ByteOrder.h"

namespace {

VtgVector GetV(const uint8_t* p) { return {ReadLeFloat(p), ReadLeFloat(p + 4), ReadLeFloat(p + 8), ReadLeFloat(p + 12)}; }
void PutV(uint8_t* p, const VtgVector& v) {
  WriteLeFloat(p, v.x), WriteLeFloat(p + 4, v.y), WriteLeFloat(p + 8, v.z), WriteLeFloat(p + 12, v.w);
}

}  // namespace

bool EmitterKeyHasData(uint16_t tag) {
  // Tags unknown to the decoder count as carrying data too. A wrong answer here would shift the
  // reading of all later keys by 32 bytes.
  switch (tag) {
    case 64: case 71: case 81: case 83: case 84: case 85: case 86: return false;
    default: return true;
  }
}

CTEmitterHeader ReadEmitterHeader(const uint8_t* b) {
  CTEmitterHeader h;
  h.flags = ReadLe32(b);
  h.rate = ReadLeFloat(b + 4);
  h.interval = ReadLeFloat(b + 8);
  h.scale = ReadLeFloat(b + 12);
  h.rise = ReadLeFloat(b + 16);
  h.velocityFactor = ReadLeFloat(b + 20);
  h.radius = ReadLeFloat(b + 24);
  h.spread = ReadLeFloat(b + 28);
  for (int i = 0; i < 3; ++i) h.extent[i] = ReadLeFloat(b + 32 + 4 * i);
  // Kept as raw bytes so that writing the header back reproduces them.
  std::memcpy(h.reserved44, b + 44, 4);
  h.emitterLifetime = ReadLe32(b + 48);
  h.particleLifetime = ReadLe32(b + 52);
  h.textureSet = ReadLe16(b + 56);
  std::memcpy(h.reserved58, b + 58, 6);
  h.position = GetV(b + 64);
  h.direction = GetV(b + 80);
  return h;
}

void WriteEmitterHeader(const CTEmitterHeader& h, uint8_t* b) {
  WriteLe32(b, h.flags);
  WriteLeFloat(b + 4, h.rate);
  WriteLeFloat(b + 8, h.interval);
  WriteLeFloat(b + 12, h.scale);
  WriteLeFloat(b + 16, h.rise);
  WriteLeFloat(b + 20, h.velocityFactor);
  WriteLeFloat(b + 24, h.radius);
  WriteLeFloat(b + 28, h.spread);
  for (int i = 0; i < 3; ++i) WriteLeFloat(b + 32 + 4 * i, h.extent[i]);
  std::memcpy(b + 44, h.reserved44, 4);
  WriteLe32(b + 48, h.emitterLifetime);
  WriteLe32(b + 52, h.particleLifetime);
  WriteLe16(b + 56, h.textureSet);
  std::memcpy(b + 58, h.reserved58, 6);
  PutV(b + 64, h.position);
  PutV(b + 80, h.direction);
}

bool ReadEmitterRecord(const uint8_t* bytes, size_t size, size_t offset, CTEmitterRecord* out, size_t* errorOffset) {
  out->keys.clear();
  // On failure end stays at the start of the record, while keys may hold those read before the
  // break.
  out->end = offset;
  auto fail = [&](size_t at) {
    if (errorOffset) *errorOffset = at;
    return false;
  };
  // The first test must come before the subtraction, which is unsigned and would wrap for an
  // offset beyond the size.
  if (offset > size || size - offset < kEmitterHeaderSize) return fail(offset);
  out->header = ReadEmitterHeader(bytes + offset);
  size_t at = offset + kEmitterHeaderSize;
  if (size - at < 2) return fail(at);
  const uint32_t count = ReadLe16(bytes + at);
  at += 2;
  // Each key takes at least its tag: a count the file cannot hold fails
  // before anything is reserved for it.
  if ((size - at) / 2 < count) out->keys.reserve((size - at) / 2);
  else out->keys.reserve(count);
  CTEmitterKey key;
  for (uint32_t k = 0; k < count; ++k) {
    if (size - at < 2) return fail(at);
    key.tag = ReadLe16(bytes + at);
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
