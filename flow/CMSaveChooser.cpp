#include "flow/CMSaveChooser.h"

#include <ctime>
#include <memory>

#include "core/CMPadMng.h"
#include "ui/CMWindowMng.h"
#include "ui/CMWindowText.h"

namespace {

CMSaveChooser* g_chooser = nullptr;

constexpr int32_t kLeft = 40, kTop = 48, kLineHeight = 14;
// The picture font's glyphs are 16 high: its lines start higher so that a
// full list still fits the screen.
constexpr int32_t kFontTop = 20, kFontLineHeight = 18;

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

// One character of UTF-8 text from at: its code (U+FFFD for a byte that
// starts none; the font draws what it lacks with its first glyph) and the
// bytes it took.
uint32_t NextCode(const std::string& text, size_t at, size_t* used) {
  const unsigned char c = static_cast<unsigned char>(text[at]);
  const int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  *used = 1;
  if (c < 0x80) return c;
  if (extra == 0 || c >= 0xF8) return 0xFFFD;
  uint32_t code = c & (0x3Fu >> extra);
  for (int k = 1; k <= extra; ++k) {
    if (at + k >= text.size() || (static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0xFFFD;
    code = code << 6 | (static_cast<unsigned char>(text[at + k]) & 0x3F);
  }
  *used = static_cast<size_t>(extra) + 1;
  return code;
}

// At most `width` characters of a save's text, control characters as spaces:
// the picture font draws the rest as written.
std::string Printable(const std::string& text, size_t width) {
  std::string out;
  size_t shown = 0;
  for (size_t i = 0, used = 1; i < text.size() && shown < width; i += used, ++shown) {
    const uint32_t code = NextCode(text, i, &used);
    if (code < 32)
      out += ' ';
    else
      out.append(text, i, used);
  }
  return out;
}

// The debug font has ASCII only: anything else shows there as one '?'.
std::string Ascii(const std::string& text) {
  std::string out;
  for (size_t i = 0, used = 1; i < text.size(); i += used) {
    const uint32_t code = NextCode(text, i, &used);
    out += code < 0x80 ? static_cast<char>(code) : '?';
  }
  return out;
}

std::vector<uint16_t> Utf16(const std::string& text) {
  std::vector<uint16_t> out;
  for (size_t i = 0, used = 1; i < text.size() && out.size() + 1 < CMWString::kMaxLength; i += used) {
    const uint32_t code = NextCode(text, i, &used);
    out.push_back(code > 0xFFFF ? 0xFFFD : static_cast<uint16_t>(code));
  }
  out.push_back(0);
  return out;
}

// One line in the window manager's normal font, laid out at a point and
// drawn through the manager's picture set.
class FontLine final : public CMTextRep {
 public:
  // Outside the manager's pool: a line may outlive the manager it drew with.
  static void* operator new(size_t size) { return ::operator new(size); }
  static void operator delete(void* p) { ::operator delete(p); }

  explicit FontLine(const std::string& text) {
    SetFont(1);
    SetText(Utf16(text).data());
  }
  void DrawAt(VtgPacket* packet, float x, float y) {
    const CMDrawState at = {1, {x, y, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
    Layout(at);
    DrawQuads(packet);
  }
  // Leaves the glyphs to a font that is no longer there.
  void Forget() { font_ = nullptr; }
};

}  // namespace

// The lines as drawn with the font of the window manager they were made
// with: made again when either changes.
struct CMSaveChooser::FontLines {
  CMWindowMng* mng = nullptr;
  CMPictureFont* font = nullptr;
  std::vector<std::string> texts;
  std::vector<std::unique_ptr<FontLine>> lines;
};

CMSaveChooser::CMSaveChooser() = default;
CMSaveChooser::~CMSaveChooser() {
  if (g_chooser == this) g_chooser = nullptr;
  DropFontLines();
}

void CMSaveChooser::DropFontLines() {
  if (!fontLines_) return;
  // The manager that registered the glyphs may be gone: its font is then not
  // asked to unregister them.
  if (GetWindowMng() != fontLines_->mng || !fontLines_->mng || fontLines_->mng->GetFont(1) != fontLines_->font)
    for (auto& line : fontLines_->lines) line->Forget();
  fontLines_.reset();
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
  DropFontLines();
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
  std::vector<std::string> rows;
  for (const std::string& line : lines_)
    for (size_t at = 0; at <= line.size();) {
      const size_t end = line.find('\n', at);
      rows.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
      if (end == std::string::npos) break;
      at = end + 1;
    }
  // The picture font of the screen behind, so names typed in kana show; the
  // debug font where no screen has one.
  CMWindowMng* mng = GetWindowMng();
  CMPictureFont* font = mng ? mng->GetFont(1) : nullptr;
  if (font && font->HasData()) {
    if (!fontLines_ || fontLines_->mng != mng || fontLines_->font != font || fontLines_->texts != rows) {
      DropFontLines();
      fontLines_ = std::make_unique<FontLines>();
      fontLines_->mng = mng;
      fontLines_->font = font;
      fontLines_->texts = rows;
      for (const std::string& row : rows) fontLines_->lines.push_back(std::make_unique<FontLine>(row));
    }
    mng->BeginDraw(packet);
    float y = kFontTop;
    for (auto& line : fontLines_->lines) {
      line->DrawAt(packet, kLeft, y);
      y += kFontLineHeight;
    }
    mng->EndDraw(packet);
    return;
  }
  printer_.Begin(packet);
  int32_t y = kTop;
  for (const std::string& row : rows) {
    printer_.PrintAt(kLeft, y, Ascii(row).c_str());
    y += kLineHeight;
  }
}

const CMTextRep* CMSaveChooser::GetFontLine(size_t i) const {
  return fontLines_ && i < fontLines_->lines.size() ? fontLines_->lines[i].get() : nullptr;
}

void SetSaveChooser(CMSaveChooser* chooser) { g_chooser = chooser; }
CMSaveChooser* GetSaveChooser() { return g_chooser; }
