// Packed bit streams of the save data: every field takes exactly its width in
// bits, most significant bit first, with no header or alignment.
#pragma once

#include <cstdint>

class CMBitReader {
public:
    // The stream ends after size bytes; reads past it give 0 bits and set Overrun().
    void Init(const uint8_t *buffer, uint32_t size);
    uint32_t ReadBits(uint32_t n);          // n = 1..32
    uint32_t ReadBool() { return ReadBits(1); }
    float ReadFloat();
    void ReadBytes(uint8_t *destination, uint32_t count);
    int32_t ReadSigned(uint32_t n);         // n = 1..31, two's complement

    bool Overrun() const { return m_overrun; }
    uint32_t BytesLoaded() const { return uint32_t(m_cursor - m_start); }

private:
    const uint8_t *m_start = nullptr;
    const uint8_t *m_cursor = nullptr;
    uint32_t m_current = 0;
    uint32_t m_bitsLeft = 0;
    const uint8_t *m_end = nullptr;
    bool m_overrun = false;
};

class CMBitWriter {
public:
    // Bytes beyond capacity are not stored; Overrun() then tells.
    void Init(uint8_t *buffer, uint32_t capacity);
    void WriteBits(uint32_t value, uint32_t n);   // the low n bits, n = 1..32
    void WriteFloat(float value);
    void WriteBytes(const uint8_t *source, uint32_t count);
    // Pads a partly filled byte with zeros and stores it; returns the bytes stored.
    uint32_t Flush();

    bool Overrun() const { return m_overrun; }

private:
    void StorePending();

    uint8_t *m_start = nullptr;
    uint8_t *m_cursor = nullptr;
    uint32_t m_pending = 0;
    uint32_t m_free = 8;
    uint8_t *m_end = nullptr;
    bool m_overrun = false;
};
