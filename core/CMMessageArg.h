// One argument of a message template: a number (full-width digits) or a text,
// as CMWString::Format reads it. Callers keep arrays of these on the stack.
#pragma once

#include <cstdint>

struct CMMessageArg {
    enum Kind : uint8_t { kNumber = 0, kFloat = 1, kText = 2, kAscii = 3 };

    uint8_t kind;
    uint16_t pad;       // unit that pads a number to its minimum width
    union {
        int32_t number;
        const uint16_t *text;
        const char *ascii;
    } value;
    uint8_t width;      // minimum digit count; 0 = no padding

    // Pad 15 is the digit space, a blank as wide as a digit.
    void Init() { kind = kNumber; value.text = nullptr; value.number = 0; width = 0; pad = 15; }
    void SetNumber(int32_t number, uint8_t minDigits) { kind = kNumber; value.text = nullptr; value.number = number; width = minDigits; }
    void SetText(const uint16_t *utf16) { kind = kText; value.text = utf16; }
    void SetString(const char *asciiText) { kind = kAscii; value.ascii = asciiText; }
    void SetPadChar(uint16_t unit) { pad = unit; }
    // A number argument padded to minDigits, ready to pass.
    static CMMessageArg Number(int32_t number, uint8_t minDigits = 0) {
        CMMessageArg a;
        a.Init();
        a.SetNumber(number, minDigits);
        return a;
    }

    int32_t GetValue() const { return value.number; }
    uint8_t GetWidth() const { return width; }
    uint16_t GetPadChar() const { return pad; }
    const uint16_t *GetText() const { return value.text; }
    const char *GetString() const { return value.ascii; }
};
