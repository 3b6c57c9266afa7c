// The pad manager: every input the game reads is a CMPadState from one of its
// sources (the real pad, a silent source, two sources the ad-hoc link feeds)
// or from a pad slot holding a key recorder or a key player.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Game button bits, the same in both groups of a CMPadState. 0x0200, 0x4000
// and 0x8000 are never set.
enum CMPadButton : uint16_t {
  kPadLeft = 0x0001,
  kPadDown = 0x0002,
  kPadRight = 0x0004,
  kPadUp = 0x0008,
  kPadSquare = 0x0010,
  kPadCancel = 0x0020,
  kPadConfirm = 0x0040,
  kPadTriangle = 0x0080,
  kPadL = 0x0100,
  kPadR = 0x0400,
  kPadHold = 0x0800,
  kPadSelect = 0x1000,
  kPadStart = 0x2000,
};

// The buttons that repeat at 6 then every 2 frames when held (directions, L,
// R, select, start); the others report as held every frame.
inline constexpr uint16_t kPadRepeatMask = 0x350F;

struct CMPadGroup {
  uint16_t current = 0;
  uint16_t previous = 0;
  uint16_t pressed = 0;
  uint16_t released = 0;
  uint16_t repeat = 0;
  uint16_t repeatTimer = 0;

  bool operator==(const CMPadGroup&) const = default;
};

class CMPadState {
 public:
  virtual ~CMPadState() = default;

  int8_t stickX = 0;  // -128..127, 0 = centre, negative = left
  int8_t stickY = 0;  // negative = up
  CMPadGroup buttons;
  CMPadGroup directions;  // the buttons with left/down/right/up also set from the stick

 protected:
  // previous = current for both groups.
  void BeginUpdate();
  // Edges and repeat of both groups from their current and previous words.
  void FinishUpdate();
  // Stick directions into the direction group's current word.
  void AddStickDirections();
};

class CMPadSource : public CMPadState {
 public:
  virtual void Update() = 0;
};

// The console's pad, read through the host controller service.
class CMPadSourcePsp : public CMPadSource {
 public:
  CMPadSourcePsp();  // opens the host controller
  ~CMPadSourcePsp() override;
  void Update() override;
};

// Reports no input; nobody updates it, so it stays all zero.
class CMPadSourceNull : public CMPadSource {
 public:
  void Update() override;
};

// Buttons and stick set from outside (a remote player of an ad-hoc match);
// the stored values are reported at the next Update.
class CMPadSourceExternal : public CMPadSource {
 public:
  void Update() override;
  void SetStoredButtons(uint16_t buttons) { storedButtons_ = buttons; }
  void SetStoredStick(int8_t x, int8_t y) {
    storedX_ = x;
    storedY_ = y;
  }

 private:
  int8_t storedX_ = 0;
  int8_t storedY_ = 0;
  uint16_t storedButtons_ = 0;
};

// One run of a key stream: the value lasts repeat + 1 frames. In the stick
// streams the low byte is the signed stick value and the high byte is padding.
struct PadKeyRecord {
  uint16_t repeat;
  uint16_t value;
};
static_assert(sizeof(PadKeyRecord) == 4);

inline constexpr uint16_t kPadKeyCapacity = 32768;  // records per stream, 128 KB each

struct PadKeyStream {
  uint8_t started = 0;      // recorder: the first record has been made
  uint16_t framesLeft = 0;  // player: frames the current value still lasts
  uint16_t value = 0;       // player: the current value
  uint16_t next = 0;        // player: index of the next record
  uint16_t count = 0;       // recorder: record being extended; player: number of records
  uint16_t capacity = kPadKeyCapacity;
  PadKeyRecord* records = nullptr;
};

// Streams in key-file order.
enum PadKeyStreamIndex { kPadKeyButtons, kPadKeyStickX, kPadKeyStickY, kPadKeyStreams };

// Copies the real pad each frame into three run-length streams.
class CMPadRecorder : public CMPadSource {
 public:
  CMPadRecorder();
  CMPadRecorder(const CMPadRecorder&) = delete;  // the streams point into the object
  CMPadRecorder& operator=(const CMPadRecorder&) = delete;
  void Update() override;

  // The key file image: per stream a u32 record count, then the records,
  // little-endian.
  std::vector<uint8_t> KeyFileBytes() const;
  // Values that came after the streams were full and were not stored.
  uint32_t GetDroppedValues() const { return dropped_; }

 protected:
  void Append(int stream, uint16_t value);

  PadKeyRecord records_[kPadKeyStreams][kPadKeyCapacity];
  PadKeyStream streams_[kPadKeyStreams];
  uint32_t dropped_ = 0;
};

// A recorder that writes its streams to the key file when it is deleted.
class CMPadRecorderFile : public CMPadRecorder {
 public:
  ~CMPadRecorderFile() override;
};

// Replays a key file image.
class CMPadPlayer : public CMPadSource {
 public:
  // Every section is bounded by the bytes present: a short file gives short
  // or empty streams, a stream of more than 32768 records keeps the first
  // 32768 and the next section is read after the whole declared run.
  CMPadPlayer(const uint8_t* data, size_t size);
  CMPadPlayer(const CMPadPlayer&) = delete;
  CMPadPlayer& operator=(const CMPadPlayer&) = delete;
  void Update() override;

  uint16_t GetRecordCount(int stream) const {
    return stream >= 0 && stream < kPadKeyStreams ? streams_[stream].count : 0;
  }

 private:
  PadKeyRecord records_[kPadKeyStreams][kPadKeyCapacity];
  PadKeyStream streams_[kPadKeyStreams];
};

class CMPadMng {
 public:
  virtual ~CMPadMng() = default;
  // 1 the null source, 2 and 3 the external sources, any other value the real pad.
  virtual CMPadSource* GetSource(int kind) = 0;
  // Once per frame: the real pad, both external sources, then the opened
  // slots 0..3.
  virtual void Update() = 0;
  // Kinds 2 and 3 only; others are ignored.
  virtual void SetExternalButtons(int kind, uint16_t buttons) = 0;
  virtual void SetExternalStick(int kind, int8_t x, int8_t y) = 0;
};

void CreatePadMng();
void DestroyPadMng();  // after the pad slots are closed
CMPadMng* GetPadMng();

inline constexpr int kPadSlots = 4;

// Cross and circle swap by language: the Western layout confirms with cross.
bool CrossConfirms(int language);

// Slot kinds for OpenPadSlot.
enum CMPadSlotKind {
  kPadSlotLive = 0,      // nothing: the slot reads its manager source
  kPadSlotRecord = 2,    // key recorder writing the host key file when closed
  kPadSlotReplayHost = 3,  // key player of the host key file
  kPadSlotReplayDisc = 4,  // key player of the replay file on the disc
};

// The slot's own source when one is open, else GetSource(slot). A slot outside
// 0..3 is refused and reads as no input (the null source). Null before
// CreatePadMng.
CMPadState* GetPadState(int slot);
// A host key file or replay file that cannot be read leaves the slot as it
// was; a new source closes the slot's old one first (a recorder then writes).
void OpenPadSlot(int slot, int kind);
void ClosePadSlot(int slot);

inline constexpr const char* kPadHostKeyFile = "host0:VoskKeyData.bin";
inline constexpr const char* kPadReplayFile = "dvdtest/ReplayData.bin";

// The key file that recorders write and kind 3 reads; the start-up's
// --record and --replay options point it elsewhere. Null restores the default;
// an empty path or one of kPadKeyFilePathSize bytes or more is refused with
// false.
inline constexpr uint32_t kPadKeyFilePathSize = 256;
bool SetPadKeyFilePath(const char* path);
// Key files the recorders failed to write, counted over the program's life,
// so that the start-up can tell a recording that was lost.
uint32_t GetPadKeyFileWriteFailures();
const char* GetPadKeyFilePath();

// The one verdict on a key file's bytes, for the player and the tools alike:
// three sections whose runs are all present, none past what a player keeps,
// and nothing after them. False with the reason.
bool CheckPadKeyFile(const uint8_t* data, size_t size, std::string* why);
// The same for the key file at a host path (as --replay names it).
bool CheckHostPadKeyFile(const char* path, std::string* why);

// Stick movement keeps the console awake through the display manager's power
// tick. The real pad calls this hook; null falls back to the default one.
using CMPadPowerTickFn = int (*)();
void SetPadPowerTickHook(CMPadPowerTickFn fn);
