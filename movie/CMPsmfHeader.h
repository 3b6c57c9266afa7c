// The subtitled player's checks of a movie header against its file: pure
// byte code, kept apart from the player so the fuzzer links it alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/mpeg/Psmf.h"

// The header is disc data and the player allocates by its stream offset: an
// offset below one packet or above 1 MB, or a stream running past the file's
// end, is refused before anything is allocated.
bool PsmfHeaderFits(uint32_t streamOffset, uint32_t streamSize, uint64_t fileSize);
// The whole header (every byte before the stream offset) of a file of
// `fileSize` bytes, with at least one video stream; false when refused.
bool ParsePsmfPlayerHeader(const uint8_t* data, size_t size, uint64_t fileSize, mpeg::PsmfHeader* out);
