// Picture files through the picture library: a file's bytes in memory of
// their own, and a picture loaded from them and released with them.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "vtg/VtgPicture.h"

// The bytes with 16 to spare past their end.
struct PaddedCopy {
    explicit PaddedCopy(const std::vector<uint8_t>& v) : data(new uint8_t[v.size() + 16]), size(uint32_t(v.size())) {
        std::memcpy(data, v.data(), v.size());
    }
    ~PaddedCopy() { delete[] data; }
    PaddedCopy(const PaddedCopy&) = delete;
    PaddedCopy& operator=(const PaddedCopy&) = delete;
    uint8_t* data;
    uint32_t size;
};

// Picture `index` of the file; ok is what the load answered.
struct LoadedPicture {
    explicit LoadedPicture(const std::vector<uint8_t>& file, int32_t index = 0) : buf(file), pict(Pict__Create(nullptr)) {
        ok = Pict__Load(pict, buf.data, buf.size, index);
    }
    ~LoadedPicture() { Pict__Release(pict); }
    LoadedPicture(const LoadedPicture&) = delete;
    LoadedPicture& operator=(const LoadedPicture&) = delete;
    const uint8_t* Pixels() const { return Pict__GetImagePixels(pict, 0, 0); }
    const uint8_t* Palette() const { return Pict__GetPalettePixels(pict, 0, 0); }
    PaddedCopy buf;
    Pict* pict;
    int ok;
};
