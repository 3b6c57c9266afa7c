// The event's talk window (a message window inside the menus' "waku" frame)
// and the voice face that turns the event voice's curves into mouth values.
#pragma once

#include <cstdint>

#include "flow/CTEventActor.h"
#include "ui/CMWindowMessage.h"

struct VtgPacket;
class CMSoundMng;
class CMWindowFrame;

class CMEventTalkWindow {
 public:
  // Places itself by the settings' language: the wide layout for 1 and 4..8.
  CMEventTalkWindow();
  ~CMEventTalkWindow();
  CMEventTalkWindow(const CMEventTalkWindow&) = delete;
  CMEventTalkWindow& operator=(const CMEventTalkWindow&) = delete;

  void ShowFrame(bool on);
  void Clear();
  void Update();
  void Draw(VtgPacket* packet);

  CMWindowMessage* GetMessage() { return message_; }
  CMWindowFrame* GetFrame() { return frame_; }

  struct Layout {
    int32_t messageX, messageY;
    float frameX, frameY, frameWidth, frameHeight;
  };
  static Layout LayoutFor(int language);

 private:
  CMWindowFrame* frame_ = nullptr;      // null while no frame factory is bound
  CMWindowMessage* message_ = nullptr;  // from the window pool; null when full
};

class CMEventVoiceFace {
 public:
  void Reset() { *this = CMEventVoiceFace(); }
  void Start() { idle_ = 0; }
  void Stop() { idle_ = 1; }
  // One step over the sound manager's curve values (none: as a silent line).
  void Update(CMSoundMng* sound);

  bool IsChanged() const { return changed_ != 0; }
  bool IsTalking() const { return talking_ != 0; }
  bool IsIdle() const { return idle_ != 0; }
  uint16_t GetMouthFrame() const { return mouthFrame_; }
  uint8_t GetMouthShape() const { return mouthShape_; }
  uint16_t GetFrameIndex() const { return frameIndex_; }
  // What the speaker takes.
  CTEventVoiceFace ForSpeaker() const { return {changed_, talking_, mouthFrame_, mouthShape_}; }

 private:
  uint8_t changed_ = 0;
  uint8_t talking_ = 0;
  uint8_t idle_ = 1;
  uint8_t mouthShape_ = 5;
  uint16_t mouthFrame_ = 0;
  uint16_t frameIndex_ = 0;
  int32_t lastCurve0_ = 0;
  int32_t lastLip_ = 0;
  int32_t lastCurve2_ = 0;
};
