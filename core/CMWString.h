// Growable UTF-16 message text with the game's in-line control codes: measuring,
// template filling with full-width numbers and texts, and conversion to UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>

struct CMMessageArg;

class CMWString {
public:
    // Codes 4 and 5 carry one parameter unit (which may be 0).
    static constexpr uint16_t kCodeNameBreak = 4;
    static constexpr uint16_t kCodeParam = 5;
    static constexpr uint16_t kNumberSlot = 1;
    static constexpr uint16_t kTextSlot = 2;
    static constexpr int32_t kMinCapacity = 32;
    // Longest text the 16-bit length and capacity can describe.
    static constexpr int32_t kMaxLength = 0x7FFE;
    static constexpr size_t kUnbounded = ~size_t(0);

    CMWString() = default;
    ~CMWString();
    CMWString(const CMWString &other);
    CMWString &operator=(const CMWString &other);

    // Units before the terminator, codes 4 and 5 counting with their parameter;
    // 0 for null. Never looks at more than maxUnits units (pass the buffer size
    // for data read from disc) nor counts past kMaxLength.
    static int32_t Length(const uint16_t *text, size_t maxUnits = kUnbounded);

    // Copies the text (at most maxUnits units of it); returns the terminator.
    uint16_t *Assign(const uint16_t *text, size_t maxUnits = kUnbounded);
    void Reserve(int32_t units);
    // Expands the template into this string; returns the new length.
    int16_t Format(const uint16_t *templ, const CMMessageArg *args, int32_t argCount,
                   size_t maxUnits = kUnbounded);
    // UTF-8 with terminator into out[0..capacity); a character that does not fit
    // is left out whole. Returns the bytes written before the terminator.
    size_t ToUtf8(char *out, size_t capacity) const;

    // Full-width digits with U+FF0D before a negative value, then a terminator;
    // returns the terminator's position. out needs room for 12 units.
    static uint16_t *IntToFullWidth(int32_t value, uint16_t *out);
    // Digits 0-9 full-width, 10 and up as 'a', 'b', ...; radix 2..36. Returns the
    // position after the last digit (no terminator).
    static uint16_t *UIntToFullWidth(uint32_t value, uint32_t radix, uint16_t *out);
    // Appends ascii converted to full-width forms at buffer; characters without
    // one are dropped. Returns the position after the last unit (no terminator).
    static uint16_t *AppendAsciiFullWidth(uint16_t *buffer, const char *ascii);
    static uint16_t AsciiToFullWidth(char c);     // 0 when the character is dropped

    int16_t GetLength() const { return m_length; }
    int16_t GetCapacity() const { return m_capacity; }
    const uint16_t *GetText() const { return m_text; }

private:
    int16_t m_length = 0;
    int16_t m_capacity = 0;
    uint16_t *m_text = nullptr;
};

// printf-style formatting of narrow text, converted to full-width UTF-16 into
// target (CMWString::AppendAsciiFullWidth); returns the new length. Output past
// 255 characters is cut, as the formatting buffer is 256 bytes.
int16_t FormatWString(CMWString &target, const char *format, ...) __attribute__((format(printf, 2, 3)));
