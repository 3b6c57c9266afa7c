// LZS decompression: ".lzs" files are a little-endian 32-bit decoded size
// followed by an LZSS stream (4096-byte ring, matches of 3..18 bytes).
#pragma once

#include <cstdint>

inline constexpr uint32_t kLzsRingSize = 4096;
inline constexpr uint32_t kLzsRingStart = 4078;  // ring size - 18
inline constexpr uint32_t kLzsMaxMatch = 18;
inline constexpr uint32_t kLzsThreshold = 2;
// Slack behind the decoded size that callers decoding in place give the buffer.
inline constexpr uint32_t kLzsInPlaceSlack = 40960;
// LzsDecode's result for a stream that cannot be decoded.
inline constexpr uint32_t kLzsError = UINT32_MAX;

// Decodes `stream` (streamLen bytes) until at least outSize bytes have been
// produced. The last reference is copied whole as far as dstCap allows, so up
// to 17 bytes past outSize may be written. Fails (false) when the stream ends
// first, when dstCap < outSize, or when decoding in place would write over
// stream bytes not read yet. Bytes written before a failure stay written.
bool LzsDecodeStream(const uint8_t* stream, uint32_t streamLen, uint8_t* dst, uint32_t dstCap, uint32_t outSize);

// Decodes a whole ".lzs" image (size header included) into dst; returns the
// decoded size, or kLzsError for a short, corrupt or oversized image. The
// source may lie inside the destination, behind it (in-place decoding).
uint32_t LzsDecode(const void* src, uint32_t srcLen, void* dst, uint32_t dstCap);

// The decoded size in an image's header; kLzsError when srcLen < 4.
uint32_t LzsDecodedSize(const void* src, uint32_t srcLen);

// False when a stream of fileSize - 4 bytes cannot produce decodedSize bytes
// (each stream byte yields at most 9), so a damaged header is caught before
// anything is allocated for it.
bool LzsSizePlausible(uint32_t decodedSize, uint32_t fileSize);

// Size of the buffer for decoding an image in place: decoded size + 40960,
// or 0 when that wraps in 32 bits, the compressed image would not fit behind
// the output, or the size is not plausible.
uint32_t LzsInPlaceBufferSize(uint32_t decodedSize, uint32_t fileSize);
