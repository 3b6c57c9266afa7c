/*
 * Assembles one emitter record in memory: a caller fills the public header, chains Key calls that
 * append encoded keys to a growing buffer, and Bytes joins header, count and buffer. The count is
 * kept apart from the key bytes, so Raw and CountOverride can make records whose count and
 * contents differ.
 */
#include "tools/writers/EmitterWriter.h"

#include "core/ByteOrder.h"
#include "tools/writers/ByteAppend.h"

namespace writers {

EmitterKeyData& EmitterKeyData::F32(int at, float v) {
  WriteLeFloat(bytes + at, v);
  return *this;
}

EmitterKeyData& EmitterKeyData::U16(int at, uint16_t v) {
  WriteLe16(bytes + at, v);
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

bool EmitterTagHasData(uint16_t tag) {
  switch (tag) {
    case 64: case 71: case 81: case 83: case 84: case 85: case 86: return false;
    default: return true;
  }
}

EmitterWriter& EmitterWriter::Key(uint16_t tag, const EmitterKeyData& data) {
  AppendLe16(keys_, tag);
  // A data-less tag adds two bytes and any other 34, yet both count as one key; a block passed
  // with a data-less tag is dropped.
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

std::vector<uint8_t> EmitterWriter::Header(const EmitterHeaderFields& h) {
  std::vector<uint8_t> out;
  out.reserve(96);
  AppendLe32(out, h.flags);
  for (float f : {h.rate, h.interval, h.scale, h.rise, h.velocityFactor, h.radius, h.spread}) AppendLeFloat(out, f);
  for (float f : h.extent) AppendLeFloat(out, f);
  AppendLe32(out, 0);  // reserved
  AppendLe32(out, h.emitterLifetime);
  AppendLe32(out, h.particleLifetime);
  AppendLe16(out, h.textureSet);
  // Pads from offset 58 to 64, so the two four-float vectors end the header at byte 96.
  out.insert(out.end(), 6, 0);  // reserved
  for (float f : h.position) AppendLeFloat(out, f);
  for (float f : h.direction) AppendLeFloat(out, f);
  return out;
}

std::vector<uint8_t> EmitterWriter::Bytes() const {
  std::vector<uint8_t> out = Header(header);
  // A negative override means none, so a count of 0 can still be forced; the number of keys is cut
  // to 16 bits.
  AppendLe16(out, uint16_t(override_ >= 0 ? uint32_t(override_) : count_));
  out.insert(out.end(), keys_.begin(), keys_.end());
  return out;
}

}  // namespace writers
