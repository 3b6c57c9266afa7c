// UTF-16 message text: measuring with control codes, template filling and
// UTF-8 output.
#include "core/CMWString.h"

#include "core/CMMessageArg.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// These two codes own the unit after them, which may be 0 or look like a slot. Length and Format
// therefore step over the pair as one.
bool HasParameter(uint16_t unit)
{
    return unit == CMWString::kCodeNameBreak || unit == CMWString::kCodeParam;
}

// Output of Format: starts at 32 units and grows by 16.
class UnitBuffer {
public:
    // Owns a plain array, which is why copying is disabled. The 33rd unit moves the contents to an
    // array of 48.
    UnitBuffer() : m_units(new uint16_t[32]), m_capacity(32) {}
    ~UnitBuffer() { delete[] m_units; }
    UnitBuffer(const UnitBuffer &) = delete;
    UnitBuffer &operator=(const UnitBuffer &) = delete;

    void Put(uint16_t unit)
    {
        if (m_size == m_capacity) {
            uint16_t *grown = new uint16_t[m_capacity + 16];
            std::memcpy(grown, m_units, m_size * sizeof(uint16_t));
            delete[] m_units;
            m_units = grown;
            m_capacity += 16;
        }
        m_units[m_size++] = unit;
    }
    void Put(const uint16_t *from, const uint16_t *to)
    {
        while (from < to) Put(*from++);
    }
    const uint16_t *Units() const { return m_units; }
    size_t Size() const { return m_size; }

private:
    uint16_t *m_units;
    size_t m_capacity;
    size_t m_size = 0;
};

}  // namespace

CMWString::~CMWString() { delete[] m_text; }

CMWString::CMWString(const CMWString &other)
{
    // The bound of length + 1 takes in the terminator; Assign measures the text again within it.
    if (other.m_text) Assign(other.m_text, size_t(other.m_length) + 1);
}

CMWString &CMWString::operator=(const CMWString &other)
{
    if (this != &other) {
        if (other.m_text) {
            // When the source has no buffer, the branch below empties this text but keeps its
            // buffer for later use.
            Assign(other.m_text, size_t(other.m_length) + 1);
        } else if (m_text) {
            m_length = 0;
            m_text[0] = 0;
        }
    }
    return *this;
}

// Counts units up to the first 0 that is not a parameter: code, 0, 'A', 0 has length 3. A code
// whose parameter falls outside the bound is left out, so with maxUnits 3 the units 'A', 'B', code
// give 2.
int32_t CMWString::Length(const uint16_t *text, size_t maxUnits)
{
    if (!text) return 0;
    size_t n = 0;
    while (n < maxUnits && n < size_t(kMaxLength) && text[n] != 0) {
        // A code's parameter counts only when it lies inside the bound too.
        if (HasParameter(text[n])) {
            if (n + 1 >= maxUnits || n + 1 >= size_t(kMaxLength)) break;
            n += 2;
        } else {
            n += 1;
        }
    }
    return int32_t(n);
}

uint16_t *CMWString::Assign(const uint16_t *text, size_t maxUnits)
{
    int32_t length = Length(text, maxUnits);
    // The terminator needs a place too, so a length equal to the capacity already grows the
    // buffer. A capacity of 0 comes here even for an empty text, so m_text is never null
    // afterwards.
    if (length >= m_capacity) {
        int32_t capacity = length + 1 < kMinCapacity ? kMinCapacity : length + 1;
        uint16_t *grown = new uint16_t[capacity];
        if (length > 0) std::memcpy(grown, text, size_t(length) * sizeof(uint16_t));
        delete[] m_text;    // after the copy: text may point into it
        m_text = grown;
        m_capacity = int16_t(capacity);
    } else if (length > 0) {
        // The text may overlap this buffer, for example when it is a later part of the same
        // string, so memcpy would not do.
        std::memmove(m_text, text, size_t(length) * sizeof(uint16_t));
    }
    m_text[length] = 0;
    m_length = int16_t(length);
    // Points at the terminator, where a caller can tell the end of the text.
    return m_text + length;
}

// Grows only, and keeps the text. A request above kMaxLength + 1 is cut to that, room for the
// longest text and its terminator.
void CMWString::Reserve(int32_t units)
{
    if (units > kMaxLength + 1) units = kMaxLength + 1;
    if (m_capacity >= units) return;
    uint16_t *grown = new uint16_t[units];
    if (m_text) std::memcpy(grown, m_text, size_t(m_length) * sizeof(uint16_t));
    grown[m_length] = 0;
    delete[] m_text;
    m_text = grown;
    m_capacity = int16_t(units);
}

// Copies the template and fills its slots from the arguments in order. The result is built in a
// separate buffer, so the template or a text argument may point into this string. A slot whose
// kind does not fit the next argument vanishes and leaves that argument for a later slot; slots
// after the last argument vanish as well.
int16_t CMWString::Format(const uint16_t *templ, const CMMessageArg *args, int32_t argCount,
                          size_t maxUnits)
{
    UnitBuffer out;
    int32_t next = 0;
    size_t n = size_t(Length(templ, maxUnits));
    for (size_t i = 0; i < n; ++i) {
        uint16_t unit = templ[i];
        // Length counted a code only together with its parameter, so templ[i + 1] lies inside n.
        if (HasParameter(unit)) {
            // The parameter is data, never a slot or the end.
            out.Put(&templ[i], &templ[i + 2]);
            ++i;
        } else if (unit == kNumberSlot) {
            if (next >= argCount) continue;
            const CMMessageArg &arg = args[next];
            if (arg.kind == CMMessageArg::kNumber) {
                // Room for the longest number, -2147483648: a sign, 10 digits and the terminator.
                uint16_t digits[12];
                uint16_t *end = IntToFullWidth(arg.GetValue(), digits);
                // Padding goes in front of the sign. Width 5 with -42 has 3 units and gets 2 pad
                // characters; a number wider than the field is written whole.
                for (int32_t pad = int32_t(arg.GetWidth()) - int32_t(end - digits); pad > 0; --pad)
                    out.Put(arg.GetPadChar());
                out.Put(digits, end);
                ++next;
            } else if (arg.kind == CMMessageArg::kFloat) {
                // A float argument is used up by a number slot without any output.
                ++next;
            }
        } else if (unit == kTextSlot) {
            if (next >= argCount) continue;
            const CMMessageArg &arg = args[next];
            if (arg.kind == CMMessageArg::kText) {
                // An argument has no known size, so its first 0 ends it even
                // after a code 4 or 5.
                for (const uint16_t *text = arg.GetText(); text && *text; ++text) out.Put(*text);
                ++next;
            } else if (arg.kind == CMMessageArg::kAscii) {
                for (const char *c = arg.GetString(); c && *c; ++c)
                    if (uint16_t u = AsciiToFullWidth(*c)) out.Put(u);
                ++next;
            }
        } else {
            out.Put(unit);
        }
    }
    out.Put(0);
    Assign(out.Units(), out.Size());
    return m_length;
}

// Returns the bytes written without the terminator. Codes and their parameters are converted like
// other units. One 16-bit unit needs at most 3 bytes: 0x3042 becomes E3 81 82.
size_t CMWString::ToUtf8(char *out, size_t capacity) const
{
    if (capacity == 0) return 0;
    size_t pos = 0;
    for (int32_t i = 0; i < m_length; ++i) {
        uint32_t u = m_text[i];
        unsigned char bytes[3];
        size_t count;
        if (u < 0x80) {
            bytes[0] = (unsigned char)u;
            count = 1;
        } else if (u < 0x800) {
            bytes[0] = (unsigned char)(0xC0 | (u >> 6));
            bytes[1] = (unsigned char)(0x80 | (u & 0x3F));
            count = 2;
        } else {
            bytes[0] = (unsigned char)(0xE0 | (u >> 12));
            bytes[1] = (unsigned char)(0x80 | ((u >> 6) & 0x3F));
            bytes[2] = (unsigned char)(0x80 | (u & 0x3F));
            count = 3;
        }
        // Stopping before the whole sequence keeps a character from being split. With capacity 4
        // one three-byte character fits, with capacity 3 none.
        if (pos + count >= capacity) break;     // keep room for the terminator
        std::memcpy(out + pos, bytes, count);
        pos += count;
    }
    out[pos] = 0;
    return pos;
}

uint16_t *CMWString::UIntToFullWidth(uint32_t value, uint32_t radix, uint16_t *out)
{
    if (radix < 2 || radix > 36) radix = 10;
    // The recursion writes the higher digits first and returns the place after them, so 907 comes
    // out as 9, 0, 7. No terminator is written, and the value 0 still gives one digit.
    if (value >= radix) out = UIntToFullWidth(value / radix, radix, out);
    uint32_t digit = value % radix;
    *out++ = uint16_t(digit < 10 ? 0xFF10 + digit : 'a' + (digit - 10));
    return out;
}

uint16_t *CMWString::IntToFullWidth(int32_t value, uint16_t *out)
{
    uint32_t magnitude = uint32_t(value);
    if (value < 0) {
        *out++ = 0xFF0D;
        // Negating as unsigned also works for the lowest value: 0 - 0x80000000 is 0x80000000, or
        // 2147483648, which has no signed 32-bit form.
        magnitude = 0u - magnitude;
    }
    out = UIntToFullWidth(magnitude, 10, out);
    *out = 0;
    // Points at the terminator, so the distance from the start is the number of units, sign
    // included.
    return out;
}

// Returns 0 for a character without a mapping, and the callers here drop it.
uint16_t CMWString::AsciiToFullWidth(char c)
{
    switch (c) {
    case '\n': case ' ': return uint16_t(c);
    case '(': return 0xFF08;
    case ')': return 0xFF09;
    case '+': return 0xFF0B;
    case '-': return 0xFF0D;
    case ':': return 0xFF1A;
    case ',': case '.': return 0xFF0E;
    case '*': return 0x00D7;
    default: break;
    }
    // Full-width forms lie 0xFEE0 above ASCII: 'A' 0x41 becomes 0xFF21. The second range runs
    // through the signs between 'Z' and 'a' too.
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'z')) return uint16_t(c + 0xFEE0);
    return 0;
}

// Returns the next free place and writes no terminator. The buffer needs room for up to one unit
// per character; a null text adds nothing.
uint16_t *CMWString::AppendAsciiFullWidth(uint16_t *buffer, const char *ascii)
{
    for (; ascii && *ascii; ++ascii)
        if (uint16_t u = AsciiToFullWidth(*ascii)) *buffer++ = u;
    return buffer;
}

int16_t FormatWString(CMWString &target, const char *format, ...)
{
    // The callers keep their texts under 256 bytes; one that is not is cut
    // here rather than written past the buffer.
    char narrow[256];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(narrow, sizeof narrow, format, args);
    va_end(args);
    // After a formatting error the buffer contents cannot be relied on, so the text becomes empty.
    if (n < 0) narrow[0] = '\0';
    UnitBuffer out;
    // Characters without a mapping are left out, so the result can be shorter than the formatted
    // text: "50%" gives 2 units.
    for (const char *c = narrow; *c; ++c)
        if (uint16_t u = CMWString::AsciiToFullWidth(*c)) out.Put(u);
    out.Put(0);
    target.Assign(out.Units(), out.Size());
    return target.GetLength();
}
