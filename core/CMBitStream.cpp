// Bit stream reader and writer over a caller's bounded byte buffer.
#include "core/CMBitStream.h"

#include <cstring>

namespace {

// Moves values between a byte buffer and fields of up to 32 bits. Both classes hold one byte at a
// time: the reader uses it up from the top bit down, the writer fills it from the top and stores
// it when full. Running out of buffer sets a flag that stays set until the next Init.
uint32_t LowMask(uint32_t n) { return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u; }

}  // namespace

void CMBitReader::Init(const uint8_t *buffer, uint32_t size)
{
    m_start = m_cursor = buffer;
    m_end = buffer + size;
    m_current = 0;
    m_bitsLeft = 0;
    m_overrun = false;
}

// With bytes A5 C0 in hex, ReadBits(3) gives 101 = 5; ReadBits(7) then joins the 5 bits left
// (00101) to 2 from C0 (11), giving 0010111 = 23.
uint32_t CMBitReader::ReadBits(uint32_t n)
{
    if (n > 32) n = 32;
    uint32_t result = 0;
    while (n > 0) {
        if (m_bitsLeft == 0) {
            // Past the end the stream reads as zeros, and says so.
            if (m_cursor < m_end) {
                m_current = *m_cursor++;
            } else {
                m_current = 0;
                m_overrun = true;
            }
            m_bitsLeft = 8;
        }
        uint32_t take = n < m_bitsLeft ? n : m_bitsLeft;
        uint32_t bits = (m_current >> (m_bitsLeft - take)) & LowMask(take);
        result = (result << take) | bits;
        m_bitsLeft -= take;
        n -= take;
    }
    return result;
}

float CMBitReader::ReadFloat()
{
    uint32_t bits = ReadBits(32);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void CMBitReader::ReadBytes(uint8_t *destination, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) destination[i] = uint8_t(ReadBits(8));
}

int32_t CMBitReader::ReadSigned(uint32_t n)
{
    if (n < 1) n = 1;
    if (n > 31) n = 31;
    uint32_t v = ReadBits(n);
    uint32_t sign = 1u << (n - 1);
    // Flipping the sign bit and then subtracting it extends the sign: for n = 4, 1101 is 13, 13 ^
    // 8 = 5 and 5 - 8 = -3.
    return int32_t(v ^ sign) - int32_t(sign);
}

void CMBitWriter::Init(uint8_t *buffer, uint32_t capacity)
{
    m_start = m_cursor = buffer;
    m_end = buffer + capacity;
    m_pending = 0;
    m_free = 8;
    m_overrun = false;
}

void CMBitWriter::StorePending()
{
    if (m_cursor < m_end) {
        *m_cursor++ = uint8_t(m_pending);
    } else {
        m_overrun = true;
    }
    m_pending = 0;
    m_free = 8;
}

void CMBitWriter::WriteBits(uint32_t value, uint32_t n)
{
    if (n > 32) n = 32;
    value &= LowMask(n);
    while (n > 0) {
        uint32_t take = n < m_free ? n : m_free;
        uint32_t chunk = (value >> (n - take)) & LowMask(take);
        m_pending |= chunk << (m_free - take);
        m_free -= take;
        n -= take;
        if (m_free == 0) StorePending();
    }
}

void CMBitWriter::WriteFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    WriteBits(bits, 32);
}

void CMBitWriter::WriteBytes(const uint8_t *source, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) WriteBits(source[i], 8);
}

uint32_t CMBitWriter::Flush()
{
    // Seven zero bits complete a partly filled byte but store nothing on a byte boundary. Some may
    // stay pending, so call Init before writing again.
    WriteBits(0, 7);
    return uint32_t(m_cursor - m_start);
}
