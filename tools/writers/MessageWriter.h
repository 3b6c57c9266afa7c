// Message files: groups of UTF-16 texts into the game's message-file image and
// back, and the UTF-8 text form vosktool uses for them.
//
// Text form: a line "@group N" starts group N (groups skipped are empty), a
// line "@entry" starts the next text of the group; the lines up to the next
// marker are the text, joined by line feeds. "\{N}" is the unit N (control
// codes), "\\" a backslash and "\@" an "@" at the start of a line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace writers {

using MessageGroups = std::vector<std::vector<std::u16string>>;

std::vector<uint8_t> BuildMessageFile(const MessageGroups& groups);
// The groups of a file this writer's layout made (tables in header order,
// the text area last); false with a reason for anything out of bounds.
bool ReadMessageFile(const uint8_t* data, size_t size, MessageGroups* out, std::string* error);

bool ParseMessageText(const std::string& utf8, MessageGroups* out, std::string* error);
std::string FormatMessageText(const MessageGroups& groups);

// UTF-8 and UTF-16 (code points above U+FFFF as surrogate pairs).
std::u16string Utf8ToUtf16(const std::string& s);
std::string Utf16ToUtf8(const std::u16string& s);

}  // namespace writers
