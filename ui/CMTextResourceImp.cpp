// The text resources singleton, its per-language files and the colour table.
#include "ui/CMTextResource.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/CMFileReader.h"
#include "core/CMSystemConfig.h"

namespace {

// One global object holds the texts, fonts and colours. Its constructor reads the configured
// language once, picks the file paths from the tables and loads the files into buffers it owns, so
// a new language takes effect only through another Create. Create and Destroy invalidate pointers
// obtained from the earlier instance. GetTextResource gives null before Create and after Destroy.
CMTextResource* g_textResource = nullptr;

const char* const kMessageFiles[9] = {
    "dvdtest/MessJpn.dat", "dvdtest/MessUsa.dat", "dvdtest/MessChi.dat", "dvdtest/MessKor.dat", "dvdtest/MessBri.dat",
    "dvdtest/MessFra.dat", "dvdtest/MessGer.dat", "dvdtest/MessIta.dat", "dvdtest/MessSpa.dat"};
const char* const kMainFonts[9] = {
    "dvdtest/voskfont.dat",    "dvdtest/voskfontUsa.dat", "dvdtest/voskfontChi.dat",
    "dvdtest/voskfontKor.dat", "dvdtest/voskfontBri.dat", "dvdtest/voskfontFra.dat",
    "dvdtest/voskfontGer.dat", "dvdtest/voskfontIta.dat", "dvdtest/voskfontSpa.dat"};
const char* const kSmallFonts[9] = {
    "dvdtest/voskfont10x10.dat",       "dvdtest/voskfont10x10Usa.dat",    "dvdtest/voskfont10x10.dat",
    "dvdtest/voskfont10x10.dat",       "dvdtest/voskfont12x12Bri.dat",    "dvdtest/voskfont12x12Fra.dat",
    "dvdtest/voskfont12x12Ger.dat",    "dvdtest/voskfont12x12Ita.dat",    "dvdtest/voskfont12x12Spa.dat"};

bool InRange(int language) { return language >= 0 && language < 9; }

}  // namespace

const char* GetMessageFilePath(int language) { return kMessageFiles[InRange(language) ? language : 0]; }

const char* GetFontFilePath(int language, int kind) {
  // The fallbacks differ by kind: language 9 gives the small font of index 1 but the main font of
  // index 0.
  if (kind == 2) return InRange(language) ? kSmallFonts[language] : "dvdtest/voskfont10x10Usa.dat";
  return kMainFonts[InRange(language) ? language : 0];
}

bool ReadWholeFile(const char* path, uint8_t** data, uint32_t* size) {
  *data = nullptr;
  *size = 0;
  CMFileReader reader;
  if (!reader.Open(path)) return false;
  const uint32_t n = reader.GetSize();
  // The sum is made in 64 bits so it cannot wrap: 0xFFFFFFFC plus 8 would be 4 in 32 bits.
  auto* buffer = new (std::nothrow) uint8_t[uint64_t(n) + kFileZeroPad];
  if (!buffer) return false;
  std::memset(buffer + n, 0, kFileZeroPad);
  // An empty file skips the read and succeeds with size 0 and a buffer holding just the zero
  // padding.
  if (n > 0 && !reader.ReadAll()) {
    delete[] buffer;
    return false;
  }
  // The bytes are copied before the reader closes, so the result does not depend on the reader's
  // lifetime.
  if (n > 0) std::memcpy(buffer, reader.WaitData(), n);
  reader.Close();
  *data = buffer;
  *size = n;
  // The caller now owns the buffer and frees it with delete[]. The size leaves out the padding.
  return true;
}

CMColorTable::CMColorTable() {
  static const VtgColor kDefaults[kCount] = {{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}, {0, 1, 1, 1}, {1, 0, 1, 1},
                                             {0, 1, 0, 1}, {0, 1, 1, 1},          {1, 1, 0, 1}, {0, 0, 0, 1}};
  // Each instance starts from its own copy, so colours changed through SetColor last until the
  // resources are re-created.
  for (int i = 0; i < kCount; ++i) colors_[i] = kDefaults[i];
}

const VtgColor* CMColorTable::GetColor(int index) {
  static const VtgColor kWhite = {1, 1, 1, 1};
  // The result is never null. A pointer to an entry inside the table also sees later SetColor
  // calls.
  return index >= 0 && index < kCount ? &colors_[index] : &kWhite;
}

void CMColorTable::SetColor(int index, const VtgColor& rgba) {
  if (index >= 0 && index < kCount) colors_[index] = rgba;
}

CMTextResourceImp::CMTextResourceImp() {
  const int language = GetSystemConfig()->GetLanguage();
  message_.Load(GetMessageFilePath(language));
  const char* main = GetFontFilePath(language, 1);
  // A missing font is reported but does not stop construction: its pointer stays null and its size
  // 0, and the other font is still tried.
  if (!ReadWholeFile(main, &mainFont_, &mainSize_)) std::printf("%s をオープンできません\n", main);
  const char* small = GetFontFilePath(language, 2);
  if (!ReadWholeFile(small, &smallFont_, &smallSize_)) std::printf("%s をオープンできません\n", small);
}

CMTextResourceImp::~CMTextResourceImp() {
  delete[] smallFont_;
  delete[] mainFont_;
}

// A language change destroys and re-creates; an instance left behind is
// destroyed here rather than leaked with its buffers.
void CMTextResource::Create() {
  // Destroying first means the old and new buffers are not held at the same time.
  Destroy();
  g_textResource = new CMTextResourceImp;
}

void CMTextResource::Destroy() {
  delete g_textResource;
  // Cleared so that a second Destroy deletes null, which does nothing.
  g_textResource = nullptr;
}

CMTextResource* GetTextResource() { return g_textResource; }
