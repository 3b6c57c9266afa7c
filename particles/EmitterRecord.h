// An emitter record of the effect script file: the 96-byte parameter header,
// a u16 key count and the keys (a u16 tag, then 32 data bytes unless the tag
// is one of the seven that carry none). Little-endian, read byte by byte, so
// a record may sit at any offset of the file image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vtg/VtgMath.h"

// The header as the emitter keeps it. The lifetimes are as read: the record
// builder halves them (the file counts half frames).
struct CTEmitterHeader {
  uint32_t flags = 0;
  float rate = 0.0f;            // particles per frame
  float interval = 0.0f;        // frames between the fraction's particles (interval mode)
  float scale = 0.0f;           // initial particle scale
  float rise = 0.0f;            // per-frame vertical drift, doubled in the particle block
  float velocityFactor = 0.0f;  // per-frame multiplier of the particle velocity
  float radius = 0.0f;          // emission shape radius, the spread cone's normaliser
  float spread = 0.0f;          // spread cone angle, degrees; 0 and 360 switch it off
  float extent[3]{};            // box half sizes, fixed offset, second radius or height
  uint8_t reserved44[4]{};
  uint32_t emitterLifetime = 0;   // 0: until stopped
  uint32_t particleLifetime = 0;  // 0: no limit from the emitter
  uint16_t textureSet = 0;
  uint8_t reserved58[6]{};
  VtgVector position{};   // the effect's anchor offset
  VtgVector direction{};  // initial particle velocity; orients the shape
};
static_assert(sizeof(CTEmitterHeader) == 96);

inline constexpr size_t kEmitterHeaderSize = 96;
inline constexpr size_t kEmitterKeyData = 32;

// Emitter flag word bits.
enum : uint32_t {
  EMF_INTERVAL = 0x1,
  EMF_SURFACE = 0x2,
  EMF_MODE_MASK = 0x18,
  EMF_BLEND_MASK = 0x60,
  EMF_SHAPE_MASK = 0x780,
  EMF_INWARD = 0x1000,
  EMF_HALFBALL = 0x2000,
  EMF_TRAIL = 0x4000,
  EMF_SCREENSCALE = 0x8000,
  EMF_CARRIER = 0x10000,
  EMF_STOPKILLS = 0x20000,
  EMF_FOLLOW = 0x40000,
  EMF_GROUNDALIGNED = 0x80000,
  EMF_FACETARGET = 0x100000,
  EMF_PARTICLESFOLLOW = 0x200000,
  EMF_NOEMIT = 0x400000,
  EMF_NOCULL = 0x1000000,
};

// One key as the builder hands it to DecodeCommand. A data-less key carries
// the block of the key before it (zeros for the first), which no decoder
// case reads.
struct CTEmitterKey {
  uint16_t tag = 0;
  uint8_t data[kEmitterKeyData]{};
};

// True for the tags followed by a 32-byte data block in the file.
bool EmitterKeyHasData(uint16_t tag);

CTEmitterHeader ReadEmitterHeader(const uint8_t* bytes);  // 96 bytes
void WriteEmitterHeader(const CTEmitterHeader& header, uint8_t* out);

struct CTEmitterRecord {
  CTEmitterHeader header;
  std::vector<CTEmitterKey> keys;
  size_t end = 0;  // offset of the byte after the record
};

// The record at offset. False when it runs past size; *errorOffset is then
// the offset of the field that did not fit.
bool ReadEmitterRecord(const uint8_t* bytes, size_t size, size_t offset, CTEmitterRecord* out,
                       size_t* errorOffset);
