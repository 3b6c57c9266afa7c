// The widget screen: its table of widgets, their argument forms and the
// process that shows one.
#include "flow/CKWidgetProc.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/CMPadMng.h"
#include "flow/CMProcMng.h"
#include "ui/CMTelop.h"
#include "ui/CMTextureHolder.h"
#include "ui/CMWindowButtonGuide.h"
#include "ui/CMWindowCommandMenu.h"
#include "ui/CMWindowItemGet.h"
#include "ui/CMWindowMng.h"
#include "ui/CMWindowNaviMap.h"
#include "ui/CMWindowPart.h"
#include "ui/CMWindowSaveConfirm.h"
#include "vtg/VtgRenderQueue.h"

namespace {

// The pieces of text between separators; the whole text when it has none.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  // The result has at least one piece, and empty pieces are kept: "a,,b" gives three, "a," gives
  // "a" and an empty one, and an empty text gives a single empty piece. ParseInts relies on this
  // to refuse stray separators.
  for (size_t start = 0;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// Whole numbers separated by `separator`; false for an empty or malformed list.
bool ParseInts(const std::string& text, char separator, std::vector<int32_t>* out) {
  // Cleared first because callers reuse one vector. After a false answer it may hold the numbers
  // before the bad one, so it is meaningful only on true, when it has at least one element.
  out->clear();
  for (const std::string& item : Split(text, separator)) {
    // strtol would read an empty piece as 0 and stop at its end, which would pass for a valid
    // number.
    if (item.empty()) return false;
    // strtol sets errno only on failure and never clears it, so an old error would otherwise
    // refuse a good number.
    errno = 0;
    char* stop = nullptr;
    const long v = std::strtol(item.c_str(), &stop, 10);
    // The stop test refuses trailing text such as "12a". The range test matters where long has 64
    // bits: 3000000000 then parses without an error but does not fit in int32_t.
    if (errno != 0 || *stop != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    out->push_back(static_cast<int32_t>(v));
  }
  return true;
}

// caption:ID[:in|out:FRAMES]. Without a fade the caption shows at once.
constexpr int32_t kLastCaption = 36;  // the caption table ends with "dead"

struct CaptionArgs {
  int32_t id = 0;
  int fade = 0;  // 0 none, 1 in, -1 out
  int32_t frames = 0;
};

// Takes one piece or three: "5" gives caption 5 without a fade, "5:in:30" gives fade 1 over 30
// frames, and "5:in" is refused. On false, out may be partly filled.
bool ParseCaption(const std::string& args, CaptionArgs* out) {
  const std::vector<std::string> parts = Split(args, ':');
  std::vector<int32_t> v;
  if (parts.size() != 1 && parts.size() != 3) return false;
  // The size is tested before v[0] is used and also turns away lists such as "1,2", which
  // ParseInts itself accepts.
  if (!ParseInts(parts[0], ',', &v) || v.size() != 1 || v[0] < 0 || v[0] > kLastCaption) return false;
  out->id = v[0];
  if (parts.size() == 1) return true;
  if (parts[1] != "in" && parts[1] != "out") return false;
  out->fade = parts[1] == "in" ? 1 : -1;
  if (!ParseInts(parts[2], ',', &v) || v.size() != 1 || v[0] < 0) return false;
  out->frames = v[0];
  return true;
}

// The process manager's own caption: its steps and draws are the manager's.
class CaptionWidget final : public CKWidget {
 public:
  explicit CaptionWidget(const CaptionArgs& a) {
    CMProcMng* mng = GetProcMng();
    // The caption is fetched only after ShowCaption has accepted the number. It is used just in
    // this constructor and not kept, so the widget has nothing to delete; without a manager it
    // simply shows nothing.
    CMTelop* caption = mng && mng->ShowCaption(a.id) ? mng->GetCaption() : nullptr;
    if (!caption) return;
    if (a.fade > 0) {
      caption->FadeIn(a.frames);
    } else if (a.fade < 0) {
      caption->FadeOut(a.frames);
    } else {
      caption->SetMode(0);
      caption->FadeIn(0);
    }
  }
  void Update(const CMPadState&) override {}
  void Draw(VtgPacket*) override {}
};

// guide:ID,ID,...: registered, as the screens that own a guide do.
class GuideWidget final : public CKWidget {
 public:
  explicit GuideWidget(const std::vector<int32_t>& ids) {
    guide_ = new CMWindowButtonGuide;
    if (!guide_) return;
    RegisterButtonGuide(guide_);
    guide_->SetEntries(ids.data(), static_cast<int32_t>(ids.size()));
  }
  ~GuideWidget() override { delete guide_; }
  void Update(const CMPadState&) override {
    // The layout is run again on each step, before the frame is drawn.
    if (guide_) guide_->Layout();
  }
  void Draw(VtgPacket* packet) override {
    if (guide_) guide_->Draw(packet);
  }

 private:
  CMWindowButtonGuide* guide_ = nullptr;
};

class PromptWidget final : public CKWidget {
 public:
  // Needs no arguments, as BuildPlain requires of its widgets.
  PromptWidget() {
    prompt_ = new CMWindowPromptPair;
    if (prompt_) prompt_->SetPosition(220, 200);
  }
  ~PromptWidget() override { delete prompt_; }
  void Update(const CMPadState&) override {
    if (prompt_) prompt_->Update();
  }
  void Draw(VtgPacket* packet) override {
    if (prompt_) prompt_->Draw(packet);
  }

 private:
  CMWindowPromptPair* prompt_ = nullptr;
};

// notice:ITEM,... with ITEM = ID or IDxCOUNT; confirm queues them again.
struct NoticeItem {
  int32_t id;
  int32_t count;
};

bool ParseNotice(const std::string& args, std::vector<NoticeItem>* out) {
  std::vector<int32_t> v;
  out->clear();
  for (const std::string& item : Split(args, ',')) {
    // The counts are split at 'x', so "5x3,7" becomes item 5 three times and item 7 once, while
    // "5x" fails on its empty piece. Negative numbers are refused because AddAll casts to
    // unsigned, where -1 would become 4294967295.
    if (!ParseInts(item, 'x', &v) || v.size() > 2 || v[0] < 0 || (v.size() == 2 && v[1] < 0)) return false;
    out->push_back({v[0], v.size() == 2 ? v[1] : 1});
  }
  return true;
}

class NoticeWidget final : public CKWidget {
 public:
  // The list is copied because the caller's is a local of the build function, and confirm needs it
  // again later.
  explicit NoticeWidget(const std::vector<NoticeItem>& items) : items_(items) {
    notice_ = new CMWindowItemGet;
    AddAll();
  }
  ~NoticeWidget() override { delete notice_; }
  void Update(const CMPadState& pad) override {
    // Queued before the update, so new notices take part in the same step.
    if (pad.buttons.pressed & kPadConfirm) AddAll();
    if (notice_) notice_->Update();
  }
  void Draw(VtgPacket* packet) override {
    if (notice_) notice_->Draw(packet);
  }

 private:
  void AddAll() {
    // Nothing is queued unless both the window and its Rep() exist.
    if (notice_ && notice_->Rep())
      for (const NoticeItem& i : items_) notice_->Add(static_cast<uint32_t>(i.id), static_cast<uint32_t>(i.count));
  }
  std::vector<NoticeItem> items_;
  CMWindowItemGet* notice_ = nullptr;
};

// navimap: the pictures "navimap" (256 x 256) and "nmap_p" of
// "dvdtest/navimap.tex", calibrated so that the picture covers the world
// square (0, 0)-(1024, 1024); the player starts in its middle, the pad's
// directions walk and turn him.
constexpr char kNaviMapPictures[] = "dvdtest/navimap.tex";

class NaviMapWidget final : public CKWidget {
 public:
  NaviMapWidget() {
    // The pictures are loaded and published before the map that draws from them is made.
    pictures_.Load(kNaviMapPictures);
    CMTextureHolder::PublishTextures();
    map_ = new CMWindowNaviMap;
    if (!map_) return;
    map_->SetMapRect(0, 0, 256, 256);
    // 256 picture pixels span 1024 world units, so one pixel is 4 units and the starting point 512
    // falls on pixel 128.
    map_->SetWorldRect(0.0f, 0.0f, 1024.0f, 1024.0f);
    map_->SetMapOffset(0, 0);
    map_->SetPlayer(position_, heading_);
  }
  ~NaviMapWidget() override {
    // The map goes before the pictures it draws from are released.
    delete map_;
    pictures_.Release();
  }
  void Update(const CMPadState& pad) override {
    // Reads the held directions, not the presses, so walking and turning go on while a direction
    // is down. At 0.05 radians a step, a full turn takes about 126 steps.
    const uint16_t held = pad.directions.current;
    if (held & kPadLeft) heading_ -= 0.05f;
    if (held & kPadRight) heading_ += 0.05f;
    const float step = (held & kPadUp) ? 4.0f : (held & kPadDown) ? -4.0f : 0.0f;
    // Heading 0 walks towards smaller z, so one step up from the start goes from z 512 to 508; a
    // quarter turn to the right walks towards larger x. Up wins when both up and down are held.
    position_.x += step * std::sin(heading_);
    position_.z -= step * std::cos(heading_);
    if (map_) map_->SetPlayer(position_, heading_);
  }
  void Draw(VtgPacket* packet) override {
    if (map_) map_->Draw(packet);
  }

 private:
  CMTextureHolder pictures_;
  CMWindowNaviMap* map_ = nullptr;
  VtgVector position_ = {512.0f, 0.0f, 512.0f, 1.0f};
  float heading_ = 0.0f;
};

// command-menu: opened at once; cancel closes it and confirm, once it is
// closed, opens it again. Page groups go to the menu links (the stand-in
// closes them after two checks).
class CommandMenuWidget final : public CKWidget {
 public:
  CommandMenuWidget() {
    menu_ = new CMWindowCommandMenu;
    if (menu_) menu_->Open();
  }
  ~CommandMenuWidget() override { delete menu_; }
  void Update(const CMPadState& pad) override {
    if (!menu_) return;
    if (closed_ && (pad.buttons.pressed & kPadConfirm)) {
      closed_ = false;
      menu_->Open();
      // Leaves before Input, so the confirm that opens the menu is not also taken as a choice in
      // it.
      return;
    }
    // Only the input is held back while the menu is closed; Update still runs in both states.
    if (!closed_) menu_->Input();
    if (menu_->Update() == CMWindowCommandMenuRep::kCancelled) {
      closed_ = true;
      menu_->Close();
    }
  }
  void Draw(VtgPacket* packet) override {
    if (menu_) menu_->Draw(packet);
  }

 private:
  CMWindowCommandMenu* menu_ = nullptr;
  bool closed_ = false;
};

// save-dialog: asked again whenever it ends.
class SaveDialogWidget final : public CKWidget {
 public:
  SaveDialogWidget() { dialog_ = new CMWindowSaveConfirm; }
  ~SaveDialogWidget() override { delete dialog_; }
  void Update(const CMPadState&) override {
    if (!dialog_) return;
    // Step comes first, so its effect is seen by the Update that reports whether the dialog has
    // ended.
    dialog_->Step();
    if (dialog_->Update() == CMWindowSaveConfirmRep::kDone) {
      // The finished dialog is freed before the next is made, so there is one at a time. The new
      // one gets its first Step on the following update.
      delete dialog_;
      dialog_ = new CMWindowSaveConfirm;
    }
  }
  void Draw(VtgPacket* packet) override {
    if (dialog_) dialog_->Draw(packet);
  }

 private:
  CMWindowSaveConfirm* dialog_ = nullptr;
};

// One row carries everything the option needs: the name to match, the help text and a single
// function for both checking and making. Sharing that function keeps the two from disagreeing
// about which arguments are valid.
struct Row {
  const char* name;
  const char* form;  // the arguments after "NAME:", empty for none
  // Makes the widget, or answers whether the arguments are taken (make false).
  CKWidget* (*build)(const std::string& args, bool make, bool* ok);
};

// A widget that takes no arguments.
template <class W>
CKWidget* BuildPlain(const std::string& args, bool make, bool* ok) {
  *ok = args.empty();
  // The answer goes to *ok in both modes. "prompt:" has empty arguments too and is therefore taken
  // like "prompt".
  return *ok && make ? new W : nullptr;
}

// The order here is the order of the help text and of the names in the error message. A new widget
// needs only a new row, with a name of its own since FindRow returns the first match.
const Row kRows[] = {
    {"caption", "ID[:in|out:FRAMES]",
     [](const std::string& args, bool make, bool* ok) -> CKWidget* {
       CaptionArgs a;
       *ok = ParseCaption(args, &a);
       return *ok && make ? new CaptionWidget(a) : nullptr;
     }},
    {"guide", "ID,ID,...",
     [](const std::string& args, bool make, bool* ok) -> CKWidget* {
       std::vector<int32_t> ids;
       *ok = ParseInts(args, ',', &ids);
       return *ok && make ? new GuideWidget(ids) : nullptr;
     }},
    {"prompt", "", BuildPlain<PromptWidget>},
    {"notice", "ITEM[xCOUNT],...",
     [](const std::string& args, bool make, bool* ok) -> CKWidget* {
       std::vector<NoticeItem> items;
       *ok = ParseNotice(args, &items);
       // The parsed list ends with this call, which is why the widget holds its own copy.
       return *ok && make ? new NoticeWidget(items) : nullptr;
     }},
    {"navimap", "", BuildPlain<NaviMapWidget>},
    {"command-menu", "", BuildPlain<CommandMenuWidget>},
    {"save-dialog", "", BuildPlain<SaveDialogWidget>},
};

const Row* FindRow(const std::string& request, std::string* args) {
  // Only the first colon splits, so "caption:5:in:30" gives the name "caption" and the arguments
  // "5:in:30". Without a colon the whole request is the name and the arguments are empty. The name
  // has to match in full, including case.
  const size_t colon = request.find(':');
  const std::string name = request.substr(0, colon);
  *args = colon == std::string::npos ? "" : request.substr(colon + 1);
  for (const Row& r : kRows)
    if (name == r.name) return &r;
  return nullptr;
}

// The grey frame every widget is shown over.
constexpr uint32_t kGrey = 0xFF808080;  // bytes R, G, B, A from the lowest

class CKWidgetProcImp final : public CKWidgetProc {
 public:
  CKWidgetProcImp(const Row& row, const std::string& args) {
    // The window manager has to exist before any window, so it is made ahead of the background and
    // the widget.
    CMWindowMng::Create(CMWindowMng::kMenu);
    background_ = new CMWindowRect;
    if (background_) {
      background_->SetWidth(480);
      background_->SetHeight(272);
      background_->SetPosition(-1, -1);
      background_->SetColorPacked(kGrey);
    }
    bool ok = false;
    // ok is not looked at again because Factory has already checked the request; if the row did
    // refuse, widget_ would be null, which Exec and Draw allow for.
    widget_ = row.build(args, true, &ok);
  }
  ~CKWidgetProcImp() override {
    // Windows live in the manager's pools: they go first, newest first.
    delete widget_;
    delete background_;
    CMWindowMng::Destroy();
  }

  uint32_t Exec() override {
    static const CMPadState kNoInput;
    const CMPadState* pad = GetPadState(0);
    // A missing pad becomes an idle one, so the widget still animates.
    if (widget_) widget_->Update(pad ? *pad : kNoInput);
    if (CMWindowMng* wm = GetWindowMng()) wm->FlushFonts();
    return 0;
  }

  void Draw(VtgContext* context) override {
    VtgPacket* packet = context ? VtgPacket__Create(context, 0.0f) : nullptr;
    CMWindowMng* wm = GetWindowMng();
    // Leaving here, before BeginDraw, keeps BeginDraw and EndDraw paired. The background is drawn
    // first so that the widget lies over it.
    if (!packet || !wm) return;
    wm->BeginDraw(packet);
    if (background_) background_->Draw(packet);
    if (widget_) widget_->Draw(packet);
    wm->EndDraw(packet);
  }

  void DrawDebug(VtgContext* context) override { (void)context; }
  void EndFrame() override {}

 private:
  CMWindowRect* background_ = nullptr;
  CKWidget* widget_ = nullptr;
};

}  // namespace

// Writes *error only when it answers false. The known names are gathered from the table, so the
// message follows it without further care.
bool CKWidgetProc::CheckRequest(const std::string& request, std::string* error) {
  std::string args;
  const Row* row = FindRow(request, &args);
  if (!row) {
    std::string names;
    for (const Row& r : kRows) names += std::string(names.empty() ? "" : ", ") + r.name;
    *error = "unknown widget '" + request.substr(0, request.find(':')) + "' (known widgets: " + names + ")";
    return false;
  }
  bool ok = false;
  // With make false the row only parses, so no window is created and the check can run before a
  // window manager exists.
  row->build(args, false, &ok);
  if (!ok)
    *error = std::string("bad arguments for widget ") + row->name + " (expected " + row->name +
             (*row->form ? std::string(":") + row->form : std::string()) + ")";
  return ok;
}

std::string CKWidgetProc::DescribeForms() {
  std::string out;
  // Rows without arguments get no colon: the guide's line is "guide:ID,ID,..." and the prompt's
  // just "prompt".
  for (const Row& r : kRows) out += std::string(r.name) + (*r.form ? ":" : "") + r.form + "\n";
  return out;
}

CMProc* CKWidgetProc::Factory(const std::string& request) {
  std::string args, error;
  const Row* row = FindRow(request, &args);
  // The reason for a refusal is dropped here; a caller that wants to report it asks CheckRequest
  // itself. The row reference passed on points into the constant table and stays valid.
  if (!row || !CheckRequest(request, &error)) return nullptr;
  return new CKWidgetProcImp(*row, args);
}
