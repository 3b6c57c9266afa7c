#include "flow/CMSaveChooser.h"

#include <ctime>

#include "core/CMPadMng.h"

namespace {

CMSaveChooser* g_chooser = nullptr;

constexpr int32_t kLeft = 40, kTop = 48, kLineHeight = 14;

const char* PickTitle(int32_t mode) {
  switch (mode) {
    case savedata::kListSave:
      return "Save to which slot?";
    case savedata::kDelete:
      return "Delete which save?";
    default:
      return "Load which save?";
  }
}

const char* ConfirmTitle(int32_t mode) {
  switch (mode) {
    case savedata::kDelete:
      return "Delete this save?";
    case savedata::kLoad:
      return "Load this save?";
    default:
      return "Overwrite this save?";
  }
}

// Day and time of the save's last change, in UTC: the host's own zone would
// make the screen differ between machines.
std::string Stamp(int64_t seconds) {
  if (seconds <= 0) return "";
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (!gmtime_r(&t, &tm)) return "";
  char text[24];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &tm);
  return text;
}

// The debug font has ASCII only: anything else shows as '?', and a long text
// is cut to the screen.
std::string Printable(const std::string& text, size_t width) {
  std::string out;
  for (size_t i = 0; i < text.size() && out.size() < width; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
      out += '?';
    } else {
      out += c >= 32 ? static_cast<char>(c) : ' ';
    }
  }
  return out;
}

}  // namespace

CMSaveChooser::CMSaveChooser() = default;
CMSaveChooser::~CMSaveChooser() {
  if (g_chooser == this) g_chooser = nullptr;
}

bool CMSaveChooser::Open(Screen screen, const std::string& key, int32_t cursor, int32_t choices) {
  if (screen_ == screen && key_ == key) return false;
  screen_ = screen;
  key_ = key;
  cursor_ = cursor;
  choices_ = choices;
  return true;
}

int32_t CMSaveChooser::Close(int32_t answer) {
  screen_ = Screen::kNone;
  key_.clear();
  lines_.clear();
  return answer;
}

void CMSaveChooser::Steer(uint16_t back, uint16_t forward, bool* confirm, bool* cancel) {
  const CMPadState* pad = GetPadState(0);
  const uint16_t pressed = pad ? pad->buttons.pressed : 0;
  const uint16_t repeat = pad ? pad->buttons.repeat : 0;
  if (choices_ > 0 && (repeat & back)) cursor_ = (cursor_ + choices_ - 1) % choices_;
  if (choices_ > 0 && (repeat & forward)) cursor_ = (cursor_ + 1) % choices_;
  *confirm = (pressed & kPadConfirm) != 0;
  *cancel = (pressed & kPadCancel) != 0;
}

void CMSaveChooser::Lay(const std::vector<std::string>& head, const std::vector<std::string>& choices) {
  lines_ = head;
  for (size_t i = 0; i < choices.size(); ++i)
    lines_.push_back((static_cast<int32_t>(i) == cursor_ ? "> " : "  ") + choices[i]);
}

int CMSaveChooser::Pick(int32_t mode, const std::vector<savedata::SlotSummary>& saves) {
  std::string key = "pick:" + std::to_string(mode);
  for (const savedata::SlotSummary& s : saves) key += "," + s.saveName;
  const int32_t shown = static_cast<int32_t>(saves.size() < kShownSaves ? saves.size() : kShownSaves);
  const bool opened = Open(Screen::kPick, key, 0, shown);
  bool confirm = false, cancel = false;
  if (!opened) Steer(kPadUp, kPadDown, &confirm, &cancel);
  std::vector<std::string> choices;
  for (int32_t i = 0; i < shown; ++i) {
    const savedata::SlotSummary& s = saves[static_cast<size_t>(i)];
    std::string line = Printable(s.saveName, 8);
    line.resize(10, ' ');
    line += s.texts.title.empty() && s.modifiedSec == 0 ? "(empty)" : Printable(s.texts.title, 24);
    if (s.modifiedSec > 0) line += "  " + Stamp(s.modifiedSec);
    choices.push_back(line);
    if (!s.texts.detail.empty()) choices.back() += "\n            " + Printable(s.texts.detail, 40);
  }
  Lay({PickTitle(mode), "Up/Down choose, confirm takes, cancel leaves", ""}, choices);
  if (confirm && shown > 0) return Close(cursor_);
  if (cancel) return Close(kCancel);
  return kPending;
}

int CMSaveChooser::Confirm(int32_t mode, const std::string& saveName) {
  // No is where the cursor starts: a stray confirm keeps the save.
  const bool opened = Open(Screen::kConfirm, "confirm:" + std::to_string(mode) + ":" + saveName, 1, 2);
  bool confirm = false, cancel = false;
  if (!opened) Steer(kPadLeft | kPadUp, kPadRight | kPadDown, &confirm, &cancel);
  Lay({ConfirmTitle(mode), "Save " + Printable(saveName, 20), ""}, {"Yes", "No"});
  if (confirm) return Close(cursor_ == 0 ? 1 : 0);
  if (cancel) return Close(kBack);
  return kPending;
}

int CMSaveChooser::Button(uint32_t options, const std::string& text) {
  // Option 0x10 asks yes or no with no preselected; otherwise one button.
  const bool yesNo = (options & 0x10) != 0;
  const bool opened =
      Open(Screen::kButton, "button:" + std::to_string(options) + ":" + text, yesNo ? 1 : 0, yesNo ? 2 : 1);
  bool confirm = false, cancel = false;
  if (!opened) Steer(kPadLeft | kPadUp, kPadRight | kPadDown, &confirm, &cancel);
  std::vector<std::string> head;
  for (size_t at = 0; at <= text.size() && head.size() < 8;) {
    const size_t end = text.find('\n', at);
    head.push_back(Printable(text.substr(at, end == std::string::npos ? std::string::npos : end - at), 48));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  head.push_back("");
  Lay(head, yesNo ? std::vector<std::string>{"Yes", "No"} : std::vector<std::string>{"OK"});
  if (confirm) return Close(yesNo && cursor_ == 1 ? 2 : 1);
  if (cancel) return Close(3);
  return kPending;
}

void CMSaveChooser::Draw(VtgPacket* packet) {
  if (!IsOpen() || !packet) return;
  printer_.Begin(packet);
  int32_t y = kTop;
  for (const std::string& line : lines_) {
    for (size_t at = 0; at <= line.size();) {
      const size_t end = line.find('\n', at);
      printer_.PrintAt(kLeft, y, line.substr(at, end == std::string::npos ? std::string::npos : end - at).c_str());
      y += kLineHeight;
      if (end == std::string::npos) break;
      at = end + 1;
    }
  }
}

void SetSaveChooser(CMSaveChooser* chooser) { g_chooser = chooser; }
CMSaveChooser* GetSaveChooser() { return g_chooser; }
