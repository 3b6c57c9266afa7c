// The message window: text in pages typed character by character, a speaker
// name line, a blinking next-page cursor, turned by the confirm button, by
// time, or in voice mode by the event voice.
//
// The message is copied (at most 2047 units) and cut into pages of at most
// 255 units; longer texts are cut short with one report, never overrun.
#pragma once

#include <cstdint>

#include "ui/CMWindowPart.h"
#include "ui/CMWindowText.h"

class CMWindowMessageRep : public CMWindowTextRep {
 public:
  enum State : uint16_t { kIdle = 0, kBuildPage = 1, kTyping = 2, kWait = 3, kNextPage = 4 };
  static constexpr uint32_t kMessageUnits = 2048;
  static constexpr uint32_t kPageUnits = 256;
  static constexpr uint32_t kShownUnits = 260;
  static constexpr int32_t kTypeSound = 381;

  CMWindowMessageRep();

  void Update() override;
  void Draw(VtgPacket* packet) override;
  void SetPosition(int32_t x, int32_t y) override;

  void SetMessage(const uint16_t* text);
  void ShowPage();
  void Clear();
  bool IsIdle() const { return state_ == kIdle; }
  bool IsTextEnd() const { return message_[read_] == 0; }
  void ApplySpeedSetting();

  uint8_t typeSound = 0;
  uint8_t voiceMode = 0;
  uint8_t noVoiceWait = 0;
  uint8_t cursorEnabled = 0;
  uint8_t lineCount = 2;
  uint16_t autoAdvance = 0;
  uint16_t speed = 0;

  uint16_t GetState() const { return state_; }
  bool IsCursorVisible() const { return cursorVisible_; }
  const uint16_t* GetPage() const { return page_; }
  CMWindowTextRep& NameLine() { return name_; }
  CMWindowPartRep& Cursor() { return cursor_; }

 private:
  bool BuildPage();
  bool Type();
  bool Wait();
  void NextPage();
  uint16_t SkipMask() const;

  uint8_t cursorVisible_ = 0;
  uint8_t pendingBreaks_ = 0;
  uint16_t state_ = kIdle;
  uint16_t countdown_ = 0;
  uint32_t stateFrames_ = 0;
  uint32_t typed_ = 0;
  CMWindowTextRep name_;
  CMWindowPartRep cursor_;
  uint32_t pageLength_ = 0;
  uint32_t read_ = 0;  // index of the next unit of message_
  uint16_t message_[kMessageUnits] = {};
  uint16_t page_[kPageUnits] = {};
  uint16_t shown_[kShownUnits] = {};
};

class CMWindowMessage : public CMWindowText {
 public:
  CMWindowMessage();

  void SetTalk(uint32_t group, uint32_t line);
  void SetMessage(const uint16_t* text);
  void SetTypeSound(bool on);
  void SetVoiceMode(bool on);
  void SetNoVoiceWait(bool on);
  void SetNextCursor(bool on);
  void SetAutoAdvance(uint16_t frames);
  void SetSpeed(uint16_t frames);
  void SetLineCount(uint8_t n);
  void ApplySpeedSetting();
  void ShowPage();
  void Clear();
  bool IsIdle() const;
  bool IsTextEnd() const;

 private:
  CMWindowMessageRep* Message() const { return static_cast<CMWindowMessageRep*>(rep_); }
};
