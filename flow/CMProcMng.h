// The process manager: the game's one scheduler. The frame loop calls Step,
// Draw, EndFrame and FlipFrame once per frame; processes switch by id.
#pragma once

#include <cstdint>

class CMProc;
class CMFader;
class CMSequence;
class CMLoadMng;
class CMTelop;
class CMBgmStack;
class CMSeBankStack;
class CMSaveImage;
class CMBitReader;
class CMBitWriter;
struct VtgContext;

// Process ids the manager's factory table knows (ChangeProcess).
enum CMProcId : int32_t {
  kProcMessageTest = 1,
  kProcTitle = 4,
  kProcFieldGame = 5,
  kProcDataLoad = 6,
  kProcSimple = 7,
  kProcPlacementTest = 9,
  kProcEffectViewer = 10,
  kProcGameHostArea = 11,
  kProcGameHostNew = 12,
  kProcGameHostStart = 13,
  kProcSoundTest = 14,
  kProcSaveTest = 15,
  kProcMapView = 16,
  kProcMapLoad = 17,
  kProcCaution0 = 18,
  kProcCaution1 = 19,
  kProcMovie = 20,
  kProcSetting = 21,
  kProcViewerMenu = 22,
  kProcFaceViewer = 23,
  kProcVersusMenu = 24,
  kProcMenuHost = 29,
  kProcGameHost = 30,
  kProcLanguageSelect = 33,
  kProcPsmfMovie = 34,
};

class CMProcMng {
 public:
  virtual ~CMProcMng() = default;
  virtual uint8_t Step() = 0;  // returns the quit flag
  virtual void Draw() = 0;
  virtual void EndFrame() = 0;
  virtual void FlipFrame() = 0;
  // Switches at once; called from the current process's own Exec or Draw it
  // waits until that call has returned.
  virtual void ChangeProcess(int32_t id) = 0;
  virtual void DeleteProcess() = 0;
  virtual void SetPendingProcess(int32_t id) = 0;
  virtual VtgContext* GetVtgContext() = 0;
  virtual void SetVtgContext(VtgContext* context) = 0;
  virtual void SetQuit(uint8_t flag) = 0;
  virtual void SetScreenshotParam(uint32_t value) = 0;
  virtual void TakeScreenshot() = 0;
  virtual uint8_t GetAreaId() = 0;
  virtual void SetAreaId(uint8_t id) = 0;
  virtual uint8_t GetMapNo() = 0;
  virtual void SetMapNo(uint8_t no) = 0;
  virtual uint8_t GetStartParam() = 0;
  virtual void SetStartParam(uint8_t value) = 0;
  virtual uint32_t GetEventEntry() = 0;
  virtual void SetEventEntry(uint32_t value) = 0;
  virtual void Nop() = 0;
  virtual CMFader* GetFader() = 0;
  virtual void SetAutoScreenshot(uint8_t flag) = 0;
  virtual CMSequence* GetSequence() = 0;
  virtual CMLoadMng* GetLoadMng() = 0;
  virtual CMLoadMng* GetLoadMng2() = 0;
  virtual bool ShowCaption(int32_t id) = 0;
  virtual CMTelop* GetCaption() = 0;
  virtual CMBgmStack* GetBgmStack() = 0;
  virtual CMSeBankStack* GetSeBankStack() = 0;
  virtual void SetMovieNumber(uint32_t n) = 0;
  virtual CMProc* GetTitleProc() = 0;
  virtual CMSaveImage* GetSaveImage() = 0;
  virtual void LoadState(uint32_t version, CMBitReader* a, CMBitReader* b) = 0;
  virtual void SaveState(CMBitWriter* a, CMBitWriter* b) = 0;
  virtual void StartNewGame() = 0;
  virtual void LoadGame() = 0;
  virtual uint8_t SwapByteFlag(uint8_t value) = 0;
  virtual uint8_t SetLoadingMark(uint8_t on) = 0;

  static void Create();
  static void Destroy();
};

CMProcMng* GetProcMng();
// The game's one render context (null before the start-up has made it).
VtgContext* GetVtgContext();
CMSequence* GetSequence();
