// The effect script database: per kind, one emitter description read from
// "tesselar/EffectScript.dat", and the attach node the node script gives
// each kind. One exists while a process that shows effects runs.
#pragma once

#include <cstddef>
#include <cstdint>

class CTEffectEmitter;

inline constexpr const char* kEffectScriptPath = "tesselar/EffectScript.dat";
inline constexpr int32_t kEffectScriptHeaderSize = 96;
inline constexpr int32_t kEffectScriptKeyData = 32;
inline constexpr int32_t kNodeKinds = 408;
inline constexpr int32_t kNodeNames = 36;

// The header's first word.
inline constexpr uint32_t kEmitterShapeMask = 0x780;
inline constexpr uint32_t kEmitterFollow = 0x10000;
inline constexpr uint32_t kEmitterFollowOffset = 0x40000;
inline constexpr uint32_t kEmitterKeepPointer = 0x200000;

// Tags that carry no 32 data bytes.
bool IsDataLessEffectKey(uint16_t tag);

// One record of the image, bounded: the header and the key area both lie
// inside the file.
struct EffectScriptRecord {
  int32_t kind = -1;
  uint32_t offset = 0;
  const uint8_t* header = nullptr;  // 96 bytes
  uint16_t keyCount = 0;
  const uint8_t* keys = nullptr;  // keyCount keys: u16 tag, then data unless data-less
  uint32_t keyBytes = 0;
};

// Walks the keys of a record the reader has bounded.
class EffectKeyCursor {
 public:
  explicit EffectKeyCursor(const EffectScriptRecord& r) : p_(r.keys), left_(r.keyCount) {}
  // False after the last key; data is null for the data-less tags.
  bool Next(uint16_t* tag, const uint8_t** data);

 private:
  const uint8_t* p_;
  uint16_t left_;
};

class CMEffectScript {
 public:
  virtual ~CMEffectScript() = default;
  // Loads the file (an empty database when it cannot be read); Init runs
  // the node script. Create keeps an existing database.
  static CMEffectScript* Create();
  static void Destroy();
  static CMEffectScript* Get();  // null while none exists
  static void Set(CMEffectScript* script);

  // A new emitter for the kind, owned by the caller; null when the index
  // has no entry for it or its record does not fit the file.
  virtual CTEffectEmitter* BuildEmitter(int32_t kind) = 0;
  virtual void Init() = 0;
  // Pairs outside kind 0..407 and index 0..35 are ignored (and logged).
  virtual void SetNode(int32_t kind, int32_t nodeIndex) = 0;
  // Null outside kind 0..407.
  virtual const char* GetNode(int32_t kind) = 0;
};

// Index to name: the bones and parts effects attach to.
const char* NodeName(int32_t index);  // null outside 0..35
