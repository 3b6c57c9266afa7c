// The settings singleton: flag field, volumes, persistent bits and the
// development settings text.
#include "core/CMSystemConfig.h"

#include "core/CMBitStream.h"
#include "platform/Files.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The flag word from the low end: loaded in bit 0, pad mode in bits 1-2, options A to D in bits
// 3-6, option E in bits 7-8, ROM kind in bits 9-10, language in bits 11-14. The fields touch, so
// widening one moves those above it, and GetStoredLanguage in the header repeats the shift 11 and
// the mask 15. A new object holds 0xF9: loaded, A to D on, E at 1.
constexpr uint32_t kLoadedBit = 1u << 0;
constexpr uint32_t kPadModeShift = 1;
constexpr uint32_t kOptionABit = 1u << 3;
constexpr uint32_t kOptionBBit = 1u << 4;
constexpr uint32_t kOptionCBit = 1u << 5;
constexpr uint32_t kOptionDBit = 1u << 6;
constexpr uint32_t kOptionEShift = 7;
constexpr uint32_t kRomKindShift = 9;
constexpr uint32_t kLanguageShift = 11;

// Used both by SetDefaults and, except for the master volume, as the replacement for a non-finite
// volume in save data.
constexpr float kDefaultMasterVol = 1.0f;
constexpr float kDefaultSeVol = 0.79f;
constexpr float kDefaultMusicVol = 0.79f;
constexpr float kDefaultEventVoiceVol = 1.0f;

// Shared by all objects; -1 means no host choice, and GetLanguage then answers US English.
int s_hostLanguage = -1;
CMSystemConfig::NaviMapVisibleFn s_naviMapHook = nullptr;

// A volume from save data: garbage gets the default, the rest 0..1.
float SanitizeVolume(float v, float fallback)
{
    // This test has to come first: comparisons with NaN are false, so a NaN would pass through the
    // clamp below unchanged. An infinity takes the fallback too, while 1.5 becomes 1 and -0.2
    // becomes 0.
    if (!std::isfinite(v)) return fallback;
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// The token has no terminator, so its length is compared first; that also keeps a prefix such as
// Se from matching SeVol. Case is ignored for ASCII letters: sevol matches.
bool TokenIs(const char *token, size_t length, const char *key)
{
    if (std::strlen(key) != length) return false;
    for (size_t i = 0; i < length; ++i)
        if (Lower(token[i]) != Lower(key[i])) return false;
    return true;
}

}  // namespace

// SetDefaults does not touch pad mode, ROM kind or language, so they get their start values here
// and a later SetDefaults keeps them. A navigation map hook that is already installed is called
// during construction, through SetOptionA.
CMSystemConfig::CMSystemConfig()
{
    SetPadMode(0);
    SetRomKind(0);
    SetLanguage(0);
    SetDefaults();
}

void CMSystemConfig::SetDefaults()
{
    m_masterVol = kDefaultMasterVol;
    m_seVol = kDefaultSeVol;
    m_musicVol = kDefaultMusicVol;
    m_eventVoiceVol = kDefaultEventVoiceVol;
    m_scratchInt = 0;
    m_scratchFloat = 0.0f;
    m_cursor = nullptr;
    SetOptionA(1);
    SetOptionB(1);
    SetOptionC(1);
    SetOptionD(1);
    SetOptionE(1);
    // The defaults count as loaded settings: IsLoaded is true from construction until SetLoaded(0)
    // is called.
    SetLoaded(1);
}

void CMSystemConfig::SetFlag(uint32_t bit, int flag)
{
    if (flag)
        m_flags |= bit;
    else
        m_flags &= ~bit;
}

bool CMSystemConfig::IsLoaded() const { return (m_flags & kLoadedBit) != 0; }
void CMSystemConfig::SetLoaded(int flag) { SetFlag(kLoadedBit, flag); }

// Clears the field, then writes the value cut to the mask, so a value that is too large cannot
// spill into the neighbouring fields: SetPadMode(5) stores 5 & 3 = 1.
void CMSystemConfig::SetField(uint32_t shift, uint32_t mask, uint32_t value)
{
    m_flags = (m_flags & ~(mask << shift)) | ((value & mask) << shift);
}

uint32_t CMSystemConfig::GetPadMode() const { return (m_flags >> kPadModeShift) & 3; }
void CMSystemConfig::SetPadMode(uint32_t mode) { SetField(kPadModeShift, 3, mode); }

// The index kept by SetLanguage is not consulted here; GetStoredLanguage returns that one.
int CMSystemConfig::GetLanguage() const { return s_hostLanguage >= 0 ? s_hostLanguage : kUsEnglish; }
void CMSystemConfig::SetLanguage(int language) { SetField(kLanguageShift, 15, uint32_t(language)); }

void CMSystemConfig::SetHostLanguage(int language)
{
    // Valid indexes run from 0 to 8. Any other number, not just -1, drops the host choice.
    s_hostLanguage = (language >= kJapanese && language <= kSpanish) ? language : -1;
}

uint32_t CMSystemConfig::GetRomKind() const { return (m_flags >> kRomKindShift) & 3; }
void CMSystemConfig::SetRomKind(uint32_t kind) { SetField(kRomKindShift, 3, kind); }

bool CMSystemConfig::GetOptionA() const { return (m_flags & kOptionABit) != 0; }
void CMSystemConfig::SetOptionA(int flag)
{
    // The bit is stored before the hook runs, so GetOptionA already gives the new value inside it.
    // The hook runs on each call, even when the option does not change, and therefore from
    // SetDefaults and LoadFromBits as well.
    SetFlag(kOptionABit, flag);
    if (s_naviMapHook) s_naviMapHook(flag != 0);
}

void CMSystemConfig::SetNaviMapHook(NaviMapVisibleFn fn) { s_naviMapHook = fn; }

bool CMSystemConfig::GetOptionB() const { return (m_flags & kOptionBBit) != 0; }
void CMSystemConfig::SetOptionB(int flag) { SetFlag(kOptionBBit, flag); }
bool CMSystemConfig::GetOptionC() const { return (m_flags & kOptionCBit) != 0; }
void CMSystemConfig::SetOptionC(int flag) { SetFlag(kOptionCBit, flag); }
bool CMSystemConfig::GetOptionD() const { return (m_flags & kOptionDBit) != 0; }
void CMSystemConfig::SetOptionD(int flag) { SetFlag(kOptionDBit, flag); }

uint32_t CMSystemConfig::GetOptionE() const { return (m_flags >> kOptionEShift) & 3; }
void CMSystemConfig::SetOptionE(uint32_t value) { SetField(kOptionEShift, 3, value); }

float CMSystemConfig::GetMasterVol() const { return m_masterVol; }
void CMSystemConfig::SetMasterVol(float v) { m_masterVol = v; }
float CMSystemConfig::GetSeVol() const { return m_seVol; }
void CMSystemConfig::SetSeVol(float v) { m_seVol = v; }
float CMSystemConfig::GetMusicVol() const { return m_musicVol; }
void CMSystemConfig::SetMusicVol(float v) { m_musicVol = v; }
float CMSystemConfig::GetEventVoiceVol() const { return m_eventVoiceVol; }
void CMSystemConfig::SetEventVoiceVol(float v) { m_eventVoiceVol = v; }

void CMSystemConfig::LoadFromBits(uint32_t version, CMBitReader *reader)
{
    // Below version 8 nothing is read, so the reader does not move and the current settings stay.
    if (version < kFirstVersionWithSettings) return;
    // All values go into locals first, so a short read cannot leave half of the settings changed.
    // Order and widths must match SaveToBits.
    uint32_t a = reader->ReadBool();
    uint32_t b = reader->ReadBool();
    uint32_t c = reader->ReadBool();
    uint32_t d = reader->ReadBool();
    uint32_t e = reader->ReadBits(2);
    float se = reader->ReadFloat();
    float music = reader->ReadFloat();
    float voice = reader->ReadFloat();
    // A save cut short keeps the settings as they are.
    if (reader->Overrun()) return;
    SetOptionA(int(a));
    SetOptionB(int(b));
    SetOptionC(int(c));
    SetOptionD(int(d));
    SetOptionE(e);
    SetSeVol(SanitizeVolume(se, kDefaultSeVol));
    SetMusicVol(SanitizeVolume(music, kDefaultMusicVol));
    SetEventVoiceVol(SanitizeVolume(voice, kDefaultEventVoiceVol));
}

// Writes 4 x 1 + 2 + 3 x 32 = 102 bits, the size in kPersistentBits. Master volume, pad mode, ROM
// kind and language are not written, so loading a save leaves them alone.
void CMSystemConfig::SaveToBits(CMBitWriter *writer)
{
    writer->WriteBits(GetOptionA(), 1);
    writer->WriteBits(GetOptionB(), 1);
    writer->WriteBits(GetOptionC(), 1);
    writer->WriteBits(GetOptionD(), 1);
    writer->WriteBits(GetOptionE(), 2);
    writer->WriteFloat(GetSeVol());
    writer->WriteFloat(GetMusicVol());
    writer->WriteFloat(GetEventVoiceVol());
}

bool CMSystemConfig::LoadTextFile(const char *path)
{
    int fd = hostfs::Open(path, hostfs::kOpenRead, 0);
    if (fd < 0) return false;
    char text[kTextFileMaxBytes];
    // One read of at most 4096 bytes; the rest of a longer file is ignored. An empty or failed
    // read becomes size 0, which changes no setting, and the result is still true because the file
    // was opened.
    int size = hostfs::Read(fd, text, sizeof text);
    ParseText(text, size > 0 ? size_t(size) : 0);
    hostfs::Close(fd);
    SetLoaded(1);
    return true;
}

// Reads pairs of a key and a number through m_cursor, which the token reader and the comment
// skipping share. Unknown words are skipped one token at a time, settings that are not named keep
// their values, and the last of several equal keys wins.
void CMSystemConfig::ParseText(const char *text, size_t size)
{
    const char *end = text + size;
    m_cursor = text;

    // Next token as [start, length); false at the end of the text.
    auto nextToken = [&](const char **start, size_t *length) {
        while (m_cursor < end && IsSeparator(*m_cursor)) ++m_cursor;
        if (m_cursor >= end) return false;
        *start = m_cursor;
        while (m_cursor < end && !IsSeparator(*m_cursor)) ++m_cursor;
        *length = size_t(m_cursor - *start);
        return true;
    };

    const char *token;
    size_t length;
    while (nextToken(&token, &length)) {
        // A comment starts only where a token starts. The cursor stands on the separator that
        // ended the token, so a lone # at the end of a line does not swallow the next line.
        if (token[0] == '#') {
            while (m_cursor < end && *m_cursor != '\n') ++m_cursor;
            continue;
        }
        enum { kNone, kPad, kMaster, kSe, kMusic, kVoice, kRom, kLang } key = kNone;
        if (TokenIs(token, length, "PadMode")) key = kPad;
        else if (TokenIs(token, length, "MasterVol")) key = kMaster;
        else if (TokenIs(token, length, "SeVol")) key = kSe;
        else if (TokenIs(token, length, "MusicVol")) key = kMusic;
        else if (TokenIs(token, length, "EventVoiceVol")) key = kVoice;
        else if (TokenIs(token, length, "RomKind")) key = kRom;
        else if (TokenIs(token, length, "Language")) key = kLang;
        if (key == kNone) continue;

        // The value must be the next token and a number; otherwise it is read as
        // a token of its own.
        const char *saved = m_cursor;
        // In "SeVol MusicVol 0.5" the word after SeVol is not a number, so the cursor goes back
        // and MusicVol is read as a key with its own value. A sign or a leading point is not a
        // digit either, so -1 and .5 are not accepted.
        if (!nextToken(&token, &length) || !IsDigit(token[0])) {
            m_cursor = saved;
            continue;
        }
        // strtol and strtof need a terminator, which the text lacks, so the token is copied; at
        // most 31 characters are kept.
        char number[32];
        size_t n = length < sizeof number - 1 ? length : sizeof number - 1;
        std::memcpy(number, token, n);
        number[n] = 0;
        long integer = std::strtol(number, nullptr, 10);
        // A long can be wider than 32 bits, so it is capped before the cast. Both forms are made
        // for every key: 0.79 gives the integer 0 and the float 0.79, and the switch takes the one
        // its key needs.
        m_scratchInt = int32_t(integer > INT32_MAX ? INT32_MAX : integer);
        m_scratchFloat = std::strtof(number, nullptr);

        switch (key) {
        case kPad: SetPadMode(uint32_t(m_scratchInt)); break;
        case kRom: SetRomKind(uint32_t(m_scratchInt)); break;
        case kLang: SetLanguage(m_scratchInt); break;
        case kMaster: SetMasterVol(m_scratchFloat); break;
        case kSe: SetSeVol(m_scratchFloat); break;
        case kMusic: SetMusicVol(m_scratchFloat); break;
        case kVoice: SetEventVoiceVol(m_scratchFloat); break;
        case kNone: break;
        }
    }
    m_cursor = nullptr;
}

CMSystemConfig *GetSystemConfig()
{
    // The initialiser runs once, on the first call. Later changes to the environment variable have
    // no effect, while SetHostLanguage still works.
    static CMSystemConfig *config = [] {
        if (const char *language = std::getenv("VOSK_LANGUAGE"))
            CMSystemConfig::SetHostLanguage(std::atoi(language));
        return new CMSystemConfig;
    }();
    return config;
}

void ApplyLanguageLayout(const CMSystemConfig *config, CMUiPartRecord *table, size_t count)
{
    int language = config->GetLanguage();
    // Index 1 and indexes 4 to 8; for Japanese, Chinese and Korean the table stays as it is.
    bool western = language == CMSystemConfig::kUsEnglish ||
                   (language >= CMSystemConfig::kBritish && language <= CMSystemConfig::kSpanish);
    // The highest index written is 25, hence at least 26 records.
    if (!western || !table || count < 26) return;
    CMUiPartRecord &wide = table[24];
    // Only the right edge moves; the size is derived again so that it agrees with the edges. A
    // left edge of 8 would give a width of 240.
    wide.right = 248.0f;
    wide.width = int32_t(wide.right - wide.left);
    wide.height = int32_t(wide.bottom - wide.top);
    CMUiPartRecord &tab = table[25];
    // The edges and the size describe the same rectangle and must change together: 256 - 224 = 32
    // and 16 - 0 = 16.
    tab.left = 224.0f;
    tab.top = 0.0f;
    tab.right = 256.0f;
    tab.bottom = 16.0f;
    tab.width = 32;
    tab.height = 16;
}
