// The window manager: construction by mode, the draw segment, pools and fonts.
#include "ui/CMWindowMngImp.h"

#include <cstdio>

#include "core/CMSystemConfig.h"
#include "graphics/CMDisplayMng.h"
#include "ui/CMTextResource.h"
#include "ui/UiLanguage.h"
#include "ui/UiPrim.h"
#include "vtg/VtgPrim.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgState.h"

namespace {

// Assigned only once the constructor has returned, so GetWindowMng still gives null while a mode
// class is being constructed. During Destroy it stays set until the destructor is done.
CMWindowMng* g_windowMng = nullptr;

// Both picture tables are indexed by UiLanguage(), so their entries must keep the same language
// order. ByLanguage falls back to entry 0 for a value outside 0 to 8.
const char* const kTitlePictures[9] = {
    "dvdtest/title.tex",     "dvdtest/title_usa.tex", "dvdtest/title_chi.tex",
    "dvdtest/title_kor.tex", "dvdtest/title_bri.tex", "dvdtest/title_fra.tex",
    "dvdtest/title_ger.tex", "dvdtest/title_ita.tex", "dvdtest/title_spa.tex"};
const char* const kMenuPictures[9] = {
    "dvdtest/MainMenu.tex",     "dvdtest/MainMenu_usa.tex", "dvdtest/MainMenu_chi.tex",
    "dvdtest/MainMenu_kor.tex", "dvdtest/MainMenu_bri.tex", "dvdtest/MainMenu_fra.tex",
    "dvdtest/MainMenu_ger.tex", "dvdtest/MainMenu_ita.tex", "dvdtest/MainMenu_spa.tex"};

const char* ByLanguage(const char* const (&table)[9]) {
  const int l = UiLanguage();
  return table[l >= 0 && l < 9 ? l : 0];
}

}  // namespace

// A failed push leaves top alone, so the caller must not pop for it; otherwise it would remove its
// parent's entry.
bool CMDrawStack::Push() {
  if (top + 1 >= kDepth) {
    static bool reported = false;
    if (!reported) std::printf("CMWindowMng: draw stack full, deeper windows are not drawn\n");
    reported = true;
    return false;
  }
  // With an empty stack, entry 0 is copied onto itself and becomes the top again, keeping its last
  // values.
  entries[top + 1] = entries[top < 0 ? 0 : top];
  ++top;
  return true;
}

void CMDrawStack::Pop() {
  if (top >= 0) --top;
}

void CMWindowMng::Create(int mode) {
  if (g_windowMng) {
    std::printf("Warning : ウインドウマネージャを２重生成しています\n ");
    return;
  }
  switch (mode) {
    case kTitle: g_windowMng = new CMWindowMngTitle; break;
    case kMenu: g_windowMng = new CMWindowMngMenu; break;
    case kPlain: g_windowMng = new CMWindowMngPlain; break;
    case kCaution: g_windowMng = new CMWindowMngCaution; break;
    // An unknown mode creates nothing, and GetWindowMng goes on returning null.
    default: break;
  }
}

void CMWindowMng::Destroy() {
  delete g_windowMng;
  g_windowMng = nullptr;
}

CMWindowMng* GetWindowMng() { return g_windowMng; }

// Only languages 0, 2 and 3 have a separate small picture. Language 5 gets Font16x16Chi.gim for
// both kinds.
const char* CMWindowMngImp::GlyphPicturePath(int language, int kind) {
  if (language == 0) return kind == 2 ? "dvdtest/Font10x10.gim" : "dvdtest/Font16x16.gim";
  if (language == 2 || language == 3) return kind == 2 ? "dvdtest/Font10x10.gim" : "dvdtest/Font16x16Chi.gim";
  return "dvdtest/Font16x16Chi.gim";
}

CMWindowMngImp::CMWindowMngImp() {
  for (CMDrawState& s : drawStack_.entries) s.offset = {0.0f, 0.0f, 0.0f, 1.0f};
  drawStack_.top = 0;
  // The base entry: no offset, white, unchanged. BeginDraw pushes a copy of it, so a window tree
  // starts from these values.
  drawStack_.entries[0] = {0, {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
  // The fixed slots 0 and 1 are positions in the picture table. They hold because the fonts are
  // added first, in this order, and as long as the normal font adds exactly one picture.
  LoadGlyphPicture(normalFont_, 1, 0);
  LoadGlyphPicture(smallFont_, 2, 1);
}

// Without its picture file the font draws into a blank picture of its own,
// so text still shows.
void CMWindowMngImp::LoadGlyphPicture(CMPictureFont& font, int kind, uint32_t slot) {
  if (!font.Load(GlyphPicturePath(UiLanguage(), kind)) || !font.GetPixels(0))
    font.CreateBlank4Bit(CMPictureFont::kPictureSize, CMPictureFont::kPictureSize);
  AddPictures(font);
  font.SetPictureSlot(slot);
}

// Host pointers are twice the console's, and handles and representations are
// mostly pointers: the pools grow by the same factor, and handles need the
// pointers' alignment.
void CMWindowMngImp::SetUpMode(uint32_t windowBytes, uint32_t repBytes, const char* screenPicture) {
  // With 8-byte pointers the factor is 2, so the title mode's 512 and 4096 bytes become 1024 and
  // 8192.
  constexpr uint32_t kScale = sizeof(void*) / 4;
  m_cWindowMemPool.Create(windowBytes * kScale, alignof(void*), "Win4", false);
  m_cWindowMemRepPool.Create(repBytes * kScale, 16, "Win16", false);
  if (screenPicture) {
    if (!screenPicture_.Load(screenPicture)) std::printf("CMWindowMng: %s did not load\n", screenPicture);
    AddPictures(screenPicture_);
  }
  // Comes last, when the glyph pictures from the base constructor and the screen picture have had
  // their turn to load.
  CMTextureHolder::PublishTextures();
}

CMWindowMngImp::~CMWindowMngImp() {
  screenPicture_.Release();
  drawStack_.Pop();
  normalFont_.Release();
  // The counts are read before the pools are released. Live windows are only reported and their
  // memory goes regardless, so every window must be deleted before the manager.
  const int windows = m_cWindowMemPool.GetLiveCount();
  const int reps = m_cWindowMemRepPool.GetLiveCount();
  if (windows > 0)
    std::printf("ERROR : CMWindowMng - m_cWindowMemPool %d個 未開放領域があります \n"
                "        ウインドウクラスを delete しているかをチェックしてください\n", windows);
  if (reps > 0)
    std::printf("ERROR : CMWindowMng - m_cWindowMemRepPool %d個 未開放領域があります \n"
                "        ウインドウクラスを delete しているかをチェックしてください\n", reps);
  m_cWindowMemPool.Release();
  m_cWindowMemRepPool.Release();
}

// Copies slot numbers only; the holder keeps its pictures and must outlive their use in drawing.
// Once 16 entries are taken, the rest of the holder is left out.
void CMWindowMngImp::AddPictures(const CMTextureHolder& holder) {
  for (uint32_t i = 0; i < holder.GetCount(); ++i) {
    if (pictureCount_ >= kMaxPictures) {
      std::printf("CMWindowMng: picture table full, picture left out\n");
      return;
    }
    pictureTable_[pictureCount_++] = holder.GetSlot(i);
  }
}

CMMessage* CMWindowMngImp::GetMessage() {
  CMTextResource* text = GetTextResource();
  return text ? text->GetMessage() : nullptr;
}

void CMWindowMngImp::FlushFonts() {
  normalFont_.Flush();
  smallFont_.Flush();
}

// Opens the draw segment: makes the picture table current and sets the render state the windows
// draw with. pictureSet_ is null before the first call and is fetched anew on each one. Each call
// needs its EndDraw, which pops the entry pushed here.
void CMWindowMngImp::BeginDraw(VtgPacket* packet) {
  const VtgStateDesc desc = {2.0f, pictureTable_, pictureCount_, 0, 0, 0};
  pictureSet_ = VtgPacket__GetStateBlock(packet, &desc);
  VtgPacket__SetState(packet, pictureSet_);
  if (uint32_t* w = UiPrim__BeginPost(packet)) {
    *w++ = 0x23000000;  // depth test off
    w = VtgRenderState__EmitBlendPreset(w, 16);
    *w++ = 0x22000000;  // alpha test off
    UiPrim__EndPost(packet, w);
  }
  // Outside the test above, so the stack stays in step with EndDraw even when no state words could
  // be posted.
  drawStack_.Push();
}

// Only the depth test is turned back; blending and the alpha test stay as BeginDraw set them.
void CMWindowMngImp::EndDraw(VtgPacket* packet) {
  if (uint32_t* w = UiPrim__BeginPost(packet)) {
    *w++ = 0x23000001;  // depth test on
    UiPrim__EndPost(packet, w);
  }
  drawStack_.Pop();
}

// A complete segment of its own, not to be called between BeginDraw and EndDraw. It shows table
// entry 0, which comes from the normal font, at one texel per pixel: 481 - 225 and 273 - 17 are
// both 256.
void CMWindowMngImp::DrawPicture(VtgPacket* packet) {
  BeginDraw(packet);
  if (uint32_t* w = UiPrim__BeginPost(packet)) {
    const VtgVector c1 = {225.0f, 17.0f, -1.0f, 0.0f}, c2 = {481.0f, 273.0f, -1.0f, 0.0f};
    const VtgVector uv1 = {0.0f, 0.0f, 1.0f, 0.0f}, uv2 = {256.0f, 256.0f, 1.0f, 0.0f};
    const VtgColor white = {1.0f, 1.0f, 1.0f, 1.0f};
    w = VtgStateBlock__EmitTexture(w, pictureSet_, 0);
    w = VtgPrim__DrawTexturedRect(w, &c1, &c2, &uv1, &uv2, &white);
    UiPrim__EndPost(packet, w);
  }
  EndDraw(packet);
}

void CMWindowMngImp::DebugPrint() {
  const int windows = m_cWindowMemPool.GetLiveCount();
  const int reps = m_cWindowMemRepPool.GetLiveCount();
  if (windows > 0 || reps > 0) std::printf("CMWindowMngImp::DebugPrint %d %d \n", windows, reps);
}

CMWindowMngTitle::CMWindowMngTitle() {
  // ROM kind 1 takes its one title picture whatever the language is.
  SetUpMode(512, 4096, GetSystemConfig()->GetRomKind() == 1 ? "dvdtest/title_t.tex" : ByLanguage(kTitlePictures));
}

CMWindowMngMenu::CMWindowMngMenu() {
  SetUpMode(8192, 98304, ByLanguage(kMenuPictures));
  if (CMDisplayMng* display = GetDisplayMng()) display->SetupNoticeIcon(1);
}

CMWindowMngMenu::~CMWindowMngMenu() {
  // Released before the notice icon is set back. The base destructor runs afterwards and releases
  // the same holder again, so Release has to accept a second call.
  screenPicture_.Release();
  if (CMDisplayMng* display = GetDisplayMng()) display->SetupNoticeIcon(0);
}

// Without a screen picture the table holds just the fonts' pictures.
CMWindowMngPlain::CMWindowMngPlain() { SetUpMode(2560, 24576, nullptr); }

CMWindowMngCaution::CMWindowMngCaution() { SetUpMode(512, 4096, "dvdtest/caution.tex"); }
