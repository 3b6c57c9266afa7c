// The save screens' choices made by the player: which save, yes or no, and
// the message dialogs' buttons, listed over the frame and answered with pad
// slot 0. The save service asks once a logic step on the game thread; each
// question opens on one step and reads the pad from the next, so the press
// that started the save does not answer it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/CMDebugText.h"
#include "platform/SaveData.h"

class CMTextRep;
struct VtgPacket;

class CMSaveChooser final : public savedata::Responder {
 public:
  static constexpr int32_t kShownSaves = 5;

  CMSaveChooser();
  ~CMSaveChooser() override;
  CMSaveChooser(const CMSaveChooser&) = delete;
  CMSaveChooser& operator=(const CMSaveChooser&) = delete;

  int Pick(int32_t mode, const std::vector<savedata::SlotSummary>& saves) override;
  int Confirm(int32_t mode, const std::string& saveName) override;
  int Button(uint32_t options, const std::string& text) override;

  // The open question over everything else, in the normal picture font of the
  // window manager behind it (the debug font, ASCII only, where there is
  // none); nothing when none is open.
  void Draw(VtgPacket* packet);
  bool IsOpen() const { return screen_ != Screen::kNone; }
  // What Draw shows, one entry a line, the cursor's line marked "> ".
  const std::vector<std::string>& GetLines() const { return lines_; }
  // Row i as the last Draw laid it out in the picture font; null when that
  // draw had no window manager's font (the debug font then shows ASCII).
  const CMTextRep* GetFontLine(size_t i) const;

 private:
  enum class Screen { kNone, kPick, kConfirm, kButton };

  // True on the step a question opens: its answer waits for the next step.
  bool Open(Screen screen, const std::string& key, int32_t cursor, int32_t choices);
  int32_t Close(int32_t answer);
  // Moves the cursor with the repeating directions; the confirm and cancel
  // presses of this step.
  void Steer(uint16_t back, uint16_t forward, bool* confirm, bool* cancel);
  void Lay(const std::vector<std::string>& head, const std::vector<std::string>& choices);
  struct FontLines;
  void DropFontLines();

  Screen screen_ = Screen::kNone;
  std::string key_;  // what the open question asked, to tell a new one
  int32_t cursor_ = 0;
  int32_t choices_ = 0;
  std::vector<std::string> head_, choiceTexts_, lines_;
  CMDebugTextImp printer_;
  std::unique_ptr<FontLines> fontLines_;
};

// The chooser the process manager draws over each frame; not owned, null for
// none (scripted answers).
void SetSaveChooser(CMSaveChooser* chooser);
CMSaveChooser* GetSaveChooser();
