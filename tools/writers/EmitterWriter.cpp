/*
 * Serialises one emitter record: header, key count, keys. Key and Raw append to a single byte
 * buffer in call order, while the public header is read only when Bytes assembles the record, so
 * it may be changed up to then. Values are written byte by byte, which fixes the little-endian
 * layout whatever the host's order.
 */
#include "tools/writers/EmitterWriter.h"

#include <cstring>

namespace writers {

namespace {

void Put16(std::vector<uint8_t>* out, uint16_t v) {
  out->push_back(uint8_t(v));
  out->push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(uint8_t(v >> (8 * i)));
}
void PutF(std::vector<uint8_t>* out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  Put32(out, bits);
}

}  // namespace

// The offset is not checked: it must leave four bytes in the block, so 28 is the last valid one.
EmitterKeyData& EmitterKeyData::F32(int at, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(bits >> (8 * i));
  return *this;
}

EmitterKeyData& EmitterKeyData::U16(int at, uint16_t v) {
  bytes[at] = uint8_t(v), bytes[at + 1] = uint8_t(v >> 8);
  return *this;
}

EmitterKeyData& EmitterKeyData::U8(int at, uint8_t v) {
  bytes[at] = v;
  return *this;
}

EmitterKeyData& EmitterKeyData::Floats(int at, std::initializer_list<float> values) {
  for (float v : values) F32(at, v), at += 4;
  return *this;
}

// Decides both what Key writes and what the text parser accepts, so the two agree.
bool EmitterTagHasData(uint16_t tag) {
  switch (tag) {
    case 64: case 71: case 81: case 83: case 84: case 85: case 86: return false;
    default: return true;
  }
}

EmitterWriter& EmitterWriter::Key(uint16_t tag, const EmitterKeyData& data) {
  Put16(&keys_, tag);
  if (EmitterTagHasData(tag)) keys_.insert(keys_.end(), data.bytes, data.bytes + sizeof data.bytes);
  ++count_;
  return *this;
}

EmitterWriter& EmitterWriter::Raw(std::initializer_list<uint8_t> bytes) {
  keys_.insert(keys_.end(), bytes);
  return *this;
}

EmitterWriter& EmitterWriter::CountOverride(uint16_t count) {
  override_ = count;
  return *this;
}

// The order and widths are the format; the fields and the two reserved gaps add up to 96 bytes.
std::vector<uint8_t> EmitterWriter::Header(const EmitterHeaderFields& h) {
  std::vector<uint8_t> out;
  out.reserve(96);
  Put32(&out, h.flags);
  for (float f : {h.rate, h.interval, h.scale, h.rise, h.velocityFactor, h.radius, h.spread}) PutF(&out, f);
  for (float f : h.extent) PutF(&out, f);
  Put32(&out, 0);  // reserved
  Put32(&out, h.emitterLifetime);
  Put32(&out, h.particleLifetime);
  Put16(&out, h.textureSet);
  out.insert(out.end(), 6, 0);  // reserved
  for (float f : h.position) PutF(&out, f);
  for (float f : h.direction) PutF(&out, f);
  return out;
}

std::vector<uint8_t> EmitterWriter::Bytes() const {
  std::vector<uint8_t> out = Header(header);
  // -1 stands for no override, so an override of 0 is still written.
  Put16(&out, uint16_t(override_ >= 0 ? uint32_t(override_) : count_));
  out.insert(out.end(), keys_.begin(), keys_.end());
  return out;
}

}  // namespace writers
