// Message texts come from the disc: measuring, filling and converting them must
// stay inside the units given, whatever they hold.
#include "core/CMWString.h"

#include "core/CMMessageArg.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 6) return 0;
    int32_t number;
    std::memcpy(&number, data, 4);
    uint8_t kinds = data[4];
    size_t utf8Capacity = data[5];
    data += 6;
    size -= 6;

    // Exactly sized, unterminated: any read past the end is caught.
    std::vector<uint16_t> units(size / 2);
    if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);

    int32_t length = CMWString::Length(units.data(), units.size());
    if (length < 0 || size_t(length) > units.size()) std::abort();

    // Text arguments are terminated copies of the same units.
    std::vector<uint16_t> text(units);
    text.push_back(0);
    const char ascii[] = "Az09 (+-:),.*\n!~";
    CMMessageArg args[4];
    for (int i = 0; i < 4; ++i) {
        args[i].Init();
        switch ((kinds >> (2 * i)) & 3) {
        case 0: args[i].SetNumber(number, uint8_t(kinds)); break;
        case 1: args[i].kind = CMMessageArg::kFloat; break;
        case 2: args[i].SetText(text.data()); break;
        default: args[i].SetString(ascii); break;
        }
    }

    CMWString s;
    s.Assign(units.data(), units.size());
    if (s.GetLength() != length) std::abort();
    s.Format(units.data(), args, 4, units.size());

    std::vector<char> utf8(utf8Capacity + 1, 'x');
    size_t written = s.ToUtf8(utf8.data(), utf8Capacity);
    if (utf8Capacity > 0 && (written >= utf8Capacity || utf8[written] != 0)) std::abort();
    if (utf8[utf8Capacity] != 'x') std::abort();

    uint16_t digits[12];
    CMWString::IntToFullWidth(number, digits);
    return 0;
}
