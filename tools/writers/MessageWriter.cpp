// Message-file images and their text form.
#include "tools/writers/MessageWriter.h"

#include <cstring>

#include "core/ByteOrder.h"
#include "tools/writers/ImageBuilder.h"

namespace writers {

// Header, group starts (padded to 4 bytes with the message count), string
// offsets, text area.
std::vector<uint8_t> BuildMessageFile(const MessageGroups& groups) {
  // Sizes are settled first, since every table offset depends on them. Three groups with five
  // messages give 6 bytes of group starts padded to 8, so the string offsets begin at 20 and the
  // text at 40.
  size_t messages = 0;
  for (const auto& g : groups) messages += g.size();
  const size_t groupAt = 12;
  const size_t stringAt = groupAt + ((groups.size() * 2 + 3) & ~size_t(3));
  const size_t textAt = stringAt + messages * 4;
  // Header and tables are reserved as zeros and patched in place, while text is only appended. The
  // vector's end is therefore the end of the text area.
  std::vector<uint8_t> out(textAt);
  Put32(out, 0, static_cast<uint32_t>(stringAt));
  Put32(out, 4, static_cast<uint32_t>(groupAt));
  Put32(out, 8, static_cast<uint32_t>(textAt));
  // Every slot, padding included, gets the message count first; the loop below overwrites the
  // slots of real groups. ReadMessageFile needs this to tell padding from groups.
  for (size_t at = groupAt; at < stringAt; at += 2) Put16(out, at, static_cast<uint16_t>(messages));
  uint32_t index = 0, units = 0;
  for (size_t g = 0; g < groups.size(); ++g) {
    Put16(out, groupAt + 2 * g, static_cast<uint16_t>(index));
    for (const auto& text : groups[g]) {
      // Offsets count 16-bit units from the start of the text area, terminators included: after
      // "Hi" at 0 the next text is at 3, which is byte 6.
      Put32(out, stringAt + 4 * index++, units);
      for (char16_t c : text) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
      }
      out.push_back(0);
      out.push_back(0);
      units += static_cast<uint32_t>(text.size()) + 1;
    }
  }
  return out;
}

bool ReadMessageFile(const uint8_t* data, size_t size, MessageGroups* out, std::string* error) {
  out->clear();
  // The comma operator sets the reason and then returns false; the other refusals here use the
  // same form.
  if (size < 12) return *error = "shorter than the 12-byte header", false;
  const uint32_t stringAt = ReadLe32(data), groupAt = ReadLe32(data + 4), textAt = ReadLe32(data + 8);
  // This order keeps the subtractions below from wrapping and places both tables inside the file,
  // so their entries can be read without further bounds tests.
  if (!(groupAt <= stringAt && stringAt <= textAt && textAt <= size))
    return *error = "tables are not in the order group starts, string offsets, text", false;
  const uint32_t messages = (textAt - stringAt) / 4;
  uint32_t groupCount = (stringAt - groupAt) / 2;
  // Padding entries hold the message count: they are no groups.
  while (groupCount > 0 && ReadLe16(data + groupAt + 2 * (groupCount - 1)) == messages) --groupCount;
  // Empty groups at the end also start at the message count, so they are dropped along with the
  // padding. Empty groups before a filled one keep their place.
  out->resize(groupCount);
  for (uint32_t g = 0; g < groupCount; ++g) {
    const uint32_t first = ReadLe16(data + groupAt + 2 * g);
    const uint32_t end = g + 1 < groupCount ? ReadLe16(data + groupAt + 2 * (g + 1)) : messages;
    // With end held to the message count, each m below names an entry inside the string offset
    // table.
    if (first > end || end > messages) return *error = "group " + std::to_string(g) + " starts out of order", false;
    for (uint32_t m = first; m < end; ++m) {
      // 64-bit arithmetic, because twice a 32-bit offset can exceed 32 bits and would wrap to a
      // place inside the file.
      uint64_t at = textAt + 2ull * ReadLe32(data + stringAt + 4 * m);
      std::u16string text;
      for (; at + 2 <= size && ReadLe16(data + at); at += 2) text.push_back(static_cast<char16_t>(ReadLe16(data + at)));
      // The loop stops at a zero unit or at the end of the file; only the second case leaves fewer
      // than two bytes at this position.
      if (at + 2 > size) return *error = "text " + std::to_string(m) + " has no end inside the file", false;
      (*out)[g].push_back(std::move(text));
    }
  }
  return true;
}

std::u16string Utf8ToUtf16(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const uint8_t c = static_cast<uint8_t>(s[i]);
    uint32_t cp = c, extra = 0;
    // The lead byte gives the number of bytes to follow and the top bits of the code point. C3 A9
    // starts with 3, and 3 << 6 | 0x29 is U+00E9.
    if (c >= 0xF0) cp = c & 7, extra = 3;
    else if (c >= 0xE0) cp = c & 15, extra = 2;
    else if (c >= 0xC0) cp = c & 31, extra = 1;
    ++i;
    // A sequence cut off by the end of the string yields the bits gathered so far.
    for (; extra > 0 && i < s.size(); --extra, ++i) cp = cp << 6 | (static_cast<uint8_t>(s[i]) & 63);
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, whose upper and lower ten bits make D83D and DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 | cp >> 10));
      out.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string Utf16ToUtf8(const std::u16string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t cp = s[i];
    // A surrogate without its partner is not joined. It goes out as a three-byte sequence, which
    // Utf8ToUtf16 turns back into the same unit.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | cp >> 6);
      out += static_cast<char>(0x80 | (cp & 63));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | cp >> 12);
      out += static_cast<char>(0x80 | (cp >> 6 & 63));
      out += static_cast<char>(0x80 | (cp & 63));
    } else {
      out += static_cast<char>(0xF0 | cp >> 18);
      out += static_cast<char>(0x80 | (cp >> 12 & 63));
      out += static_cast<char>(0x80 | (cp >> 6 & 63));
      out += static_cast<char>(0x80 | (cp & 63));
    }
  }
  return out;
}

bool ParseMessageText(const std::string& utf8, MessageGroups* out, std::string* error) {
  out->clear();
  std::vector<std::string> lines;
  for (size_t start = 0; start <= utf8.size();) {
    size_t end = utf8.find('\n', start);
    if (end == std::string::npos) end = utf8.size();
    std::string line = utf8.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  // A final line feed leaves one empty piece behind it. Only that one is removed, so a blank last
  // line of a text survives.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  long group = -1;
  bool inEntry = false;
  std::u16string* text = nullptr;
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    const std::string where = "line " + std::to_string(n + 1) + ": ";
    if (line.rfind("@group ", 0) == 0) {
      char* endp = nullptr;
      const long g = std::strtol(line.c_str() + 7, &endp, 10);
      // Starting from -1 lets group 0 come first, and the strict rise means a group can't be
      // opened twice.
      if (*endp || g <= group || g > 0xFFFF) return *error = where + "group numbers must rise (0..65535)", false;
      group = g;
      out->resize(static_cast<size_t>(g) + 1);
      inEntry = false;
      continue;
    }
    if (line == "@entry") {
      if (group < 0) return *error = where + "@entry before any @group", false;
      (*out)[group].emplace_back();
      // Taken anew for each entry, since adding an entry may move the earlier ones.
      text = &(*out)[group].back();
      inEntry = false;
      continue;
    }
    // Null until the first @entry: blank lines before it are skipped, other text is refused.
    if (!text) {
      if (line.empty()) continue;
      return *error = where + "text outside an @entry", false;
    }
    // The line feed goes before every line but the first, so "a" and "b" become "a\nb" with none
    // at the end.
    if (inEntry) text->push_back(u'\n');
    inEntry = true;
    // Collects UTF-8 bytes and converts them only at a unit escape or the line's end, so no
    // multi-byte character is split.
    std::string plain;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        const char next = line[i + 1];
        if (next == '\\' || next == '@') {
          plain += next;
          ++i;
          continue;
        }
        if (next == '{') {
          const size_t close = line.find('}', i);
          char* endp = nullptr;
          const long unit = close == std::string::npos ? -1 : std::strtol(line.c_str() + i + 2, &endp, 10);
          // A missing brace gives -1 and is refused before endp is compared. The number must end
          // exactly at the brace, and 0 is refused because it ends a text in the file.
          if (unit <= 0 || unit > 0xFFFF || endp != line.c_str() + close)
            return *error = where + "\\{N} needs a unit 1..65535", false;
          *text += Utf8ToUtf16(plain);
          plain.clear();
          text->push_back(static_cast<char16_t>(unit));
          i = close;
          continue;
        }
      }
      plain += line[i];
    }
    *text += Utf8ToUtf16(plain);
  }
  return true;
}

std::string FormatMessageText(const MessageGroups& groups) {
  std::string out;
  for (size_t g = 0; g < groups.size(); ++g) {
    // The number in the next @group line shows the gap, and the parser fills it with empty groups.
    if (groups[g].empty()) continue;
    out += "@group " + std::to_string(g) + "\n";
    for (const auto& text : groups[g]) {
      out += "@entry\n";
      std::u16string run;
      bool lineStart = true;
      auto flush = [&] {
        out += Utf16ToUtf8(run);
        run.clear();
      };
      for (char16_t c : text) {
        if (c == u'\n') {
          flush();
          out += '\n';
          lineStart = true;
          continue;
        }
        // An "@" needs an escape only where it could begin a marker line. Carriage returns are
        // below 32 and go out as \{13}, so the parser doesn't strip them as line endings.
        if (c < 32 || c == u'\\' || (c == u'@' && lineStart)) {
          flush();
          out += c == u'\\' ? "\\\\" : c == u'@' ? "\\@" : "\\{" + std::to_string(c) + "}";
        } else {
          run.push_back(c);
        }
        lineStart = false;
      }
      flush();
      // Ends the text's last line. An empty text becomes one blank line, which parses back to an
      // empty text.
      out += '\n';
    }
  }
  return out;
}

}  // namespace writers
