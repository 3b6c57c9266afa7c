// Program-wide settings: pad mode, ROM kind, language, options, volumes; the
// persistent part travels in the save data as a 102-bit field.
#pragma once

#include <cstddef>
#include <cstdint>

class CMBitReader;
class CMBitWriter;

class CMSystemConfig {
public:
    // Language indexes; file-name suffixes none, "_usa", "_chi", ... in this order.
    enum Language { kJapanese, kUsEnglish, kChinese, kKorean, kBritish, kFrench, kGerman,
                    kItalian, kSpanish };
    static constexpr int kPersistentBits = 102;
    static constexpr uint32_t kFirstVersionWithSettings = 8;
    static constexpr uint32_t kTextFileMaxBytes = 4096;

    CMSystemConfig();

    virtual void SetDefaults();
    virtual bool LoadTextFile(const char *path);
    virtual bool IsLoaded() const;
    virtual uint32_t GetPadMode() const;
    virtual int GetLanguage() const;
    virtual void SetLanguage(int language);
    virtual uint32_t GetRomKind() const;
    virtual bool GetOptionA() const;
    virtual void SetOptionA(int flag);
    virtual bool GetOptionB() const;
    virtual void SetOptionB(int flag);
    virtual bool GetOptionC() const;
    virtual void SetOptionC(int flag);
    virtual bool GetOptionD() const;
    virtual void SetOptionD(int flag);
    virtual uint32_t GetOptionE() const;
    virtual void SetOptionE(uint32_t value);
    virtual float GetMasterVol() const;
    virtual void SetMasterVol(float v);
    virtual float GetSeVol() const;
    virtual void SetSeVol(float v);
    virtual float GetMusicVol() const;
    virtual void SetMusicVol(float v);
    virtual float GetEventVoiceVol() const;
    virtual void SetEventVoiceVol(float v);
    virtual void LoadFromBits(uint32_t version, CMBitReader *reader);
    virtual void SaveToBits(CMBitWriter *writer);

    void SetLoaded(int flag);
    void SetPadMode(uint32_t mode);
    void SetRomKind(uint32_t kind);

    // Parses a settings text of exactly size bytes (no terminator needed).
    void ParseText(const char *text, size_t size);

    uint32_t GetFlags() const { return m_flags; }
    int GetStoredLanguage() const { return int((m_flags >> 11) & 15); }

    // The build always runs in US English. A host may pick another index (the
    // VOSK_LANGUAGE environment variable, or tests) to exercise other languages;
    // -1 goes back to the build's language.
    static void SetHostLanguage(int language);

    // Option A shows or hides the navigation map of the field in play; the field
    // installs this while it exists (null: no field).
    using NaviMapVisibleFn = void (*)(int visible);
    static void SetNaviMapHook(NaviMapVisibleFn fn);

private:
    void SetFlag(uint32_t bit, int flag);
    // Writes the field of mask's width at shift in the flag word.
    void SetField(uint32_t shift, uint32_t mask, uint32_t value);

    uint32_t m_flags = 0;
    float m_masterVol = 0.0f;
    float m_seVol = 0.0f;
    float m_musicVol = 0.0f;
    float m_eventVoiceVol = 0.0f;
    int32_t m_scratchInt = 0;
    float m_scratchFloat = 0.0f;
    const char *m_cursor = nullptr;
};

CMSystemConfig *GetSystemConfig();

// One record of a UI picture set's part table.
struct CMUiPartRecord {
    uint32_t picture;
    int32_t width;
    int32_t height;
    float left, top, right, bottom;
};
static_assert(sizeof(CMUiPartRecord) == 28);

// Widens parts 24 and 25 of a UI part table (count records) for the Western
// languages; SetupLanguageLayout (graphics/UiPartTables.h) applies it to set 1.
void ApplyLanguageLayout(const CMSystemConfig *config, CMUiPartRecord *table, size_t count);
