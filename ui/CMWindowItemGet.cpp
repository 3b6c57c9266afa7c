// The item notice's cycle, icon names and drawing.
#include "ui/CMWindowItemGet.h"

#include <cstdio>

#include "core/CMWString.h"
#include "graphics/CMTexRegistry.h"
#include "iface/CMPlayerQueries.h"
#include "ui/CMMessage.h"
#include "ui/CMTextResource.h"
#include "ui/CMWindowText.h"
#include "ui/UiLanguage.h"
#include "ui/UiPrim.h"
#include "vtg/VtgPrim.h"
#include "vtg/VtgRenderQueue.h"

namespace {

// The two presentations: stacked lines in a box, or one sliding line.
struct Layout {
  float boxLeft, boxWidth;
  int32_t textX, newLineY, font;
  // The timer runs from 0 to lastTimer, so a cycle takes 16 updates stacked and 26 sliding.
  // moveTimer must lie between 1 and lastTimer, or the line would not start to move.
  int32_t lastTimer, moveTimer, moveFrames;
  // Start value of the box's countdown, one per update; 0 means no box is drawn.
  int32_t boxLevel;
};
constexpr Layout kStacked = {149.0f, 179.0f, 173, 54, 1, 15, 10, 32, 143};
constexpr Layout kSliding = {165.0f, 147.0f, 189, 38, 2, 25, 20, 18, 0};

const Layout& LayoutFor(int language) { return IsEastAsianLanguage(language) ? kStacked : kSliding; }

constexpr int32_t kTopY = 4;
constexpr int32_t kBoxHeight = 72;
constexpr int32_t kIconSize = 24;

const char* const kElementNames[5] = {"SEI", "KIR", "GEN", "SUZ", "BYA"};
const char* const kChainNames[6] = {"SEI", "GEN", "BYA", "SUZ", "KIR", "COM"};

}  // namespace

CMWindowItemGetRep::CMWindowItemGetRep() {
  language_ = UiLanguage();
  status_ = QueryPlayerStatus();
  const Layout& l = LayoutFor(language_);
  for (int32_t i = 0; i < kLines; ++i) {
    Line& line = lines_[i];
    line.index = static_cast<uint16_t>(i);
    // order_ lists the lines from newest to oldest. Only these pointers move; a line stays in
    // lines_, so its index keeps matching its entry in iconSlots_.
    order_[i] = &line;
    line.text = new CMWindowText;
    if (!line.text) continue;
    line.text->SetFont(l.font);
    line.text->SetPosition(160, 16 * i);
    line.text->SetAlpha(0);
  }
  const float x0 = l.boxLeft + 1.0f, x1 = x0 + l.boxWidth;
  const float y0 = 1.0f, y1 = y0 + static_cast<float>(kBoxHeight);
  // Corners go top left, top right, bottom left, bottom right, the order Draw builds its triangles
  // from. The stacked box spans x 150 to 329 and y 1 to 73.
  boxCorners_[0] = {x0, y0, 0.0f, 0.0f};
  boxCorners_[1] = {x1, y0, 0.0f, 0.0f};
  boxCorners_[2] = {x0, y1, 0.0f, 0.0f};
  boxCorners_[3] = {x1, y1, 0.0f, 0.0f};
}

// The pools free like stacks: the texts go in the reverse order of creation.
CMWindowItemGetRep::~CMWindowItemGetRep() {
  for (int32_t i = kLines - 1; i >= 0; --i) {
    delete lines_[i].text;
    lines_[i].text = nullptr;
  }
}

void CMWindowItemGetRep::Add(uint32_t id, uint32_t count) {
  // A full queue loses its oldest notice to make room for the new one.
  if (queued_ >= kQueueSize) {
    for (int32_t i = 1; i < kQueueSize; ++i) queue_[i - 1] = queue_[i];
    queued_ = kQueueSize - 1;
  }
  queue_[queued_++] = {id, count};
}

// Gives the texture name for an item id, each numbered range counting from 01: id 30 is ItemE01
// and id 61 is ItemK01. Id 0 and ids above 300 have no name.
bool CMWindowItemGetRep::IconName(uint32_t id, CTCharStatus* status, char* out, uint32_t size) {
  int n = 0;
  if (id >= 1 && id <= 29) {
    n = std::snprintf(out, size, "ItemU%02u", id);
  } else if (id >= 30 && id <= 60) {
    n = std::snprintf(out, size, "ItemE%02u", id - 29);
  } else if (id >= 61 && id <= 75) {
    n = std::snprintf(out, size, "ItemK%02u", id - 60);
  } else if (id >= 76 && id <= 244) {
    int32_t element = QueryTechniqueElement(status, static_cast<int32_t>(id) - 75);
    // An element outside the table falls back to the first name, so the array is not read out of
    // range.
    if (element < 0 || element > 4) element = 0;
    n = std::snprintf(out, size, "ItemBR_%s", kElementNames[element]);
  } else if (id >= 245 && id <= 293) {
    // Without its table the category is -1: the common icon.
    int32_t category = QueryChainCategory(static_cast<int32_t>(id) - 245);
    if (category < 0 || category > 5) category = 5;
    n = std::snprintf(out, size, "ItemDECK_%s", kChainNames[category]);
  } else if (id == 294) {
    n = std::snprintf(out, size, "ItemMoney");
  } else if (id == 295) {
    n = std::snprintf(out, size, "ItemIron");
  } else if (id >= 296 && id <= 300) {
    n = std::snprintf(out, size, "ItemDECK_COM");
  } else {
    return false;
  }
  // snprintf returns the length the whole name needs, so a name cut short by a small buffer also
  // counts as failure.
  return n > 0 && static_cast<uint32_t>(n) < size;
}

void CMWindowItemGetRep::Update() {
  const Layout& l = LayoutFor(language_);
  // Notices are taken from the queue only here, so one added in the middle of a cycle waits for
  // the timer to wrap.
  if (timer_ == 0) {
    StartCycle();
  } else if (timer_ == l.moveTimer && order_[0]->active && order_[0]->text) {
    // Starts the newest line on its way to the top. The stacked move takes 32 frames against a
    // cycle of 16, so it is still rising when newer lines appear below it.
    order_[0]->text->AddLinearMoveTo(l.textX, kTopY, l.moveFrames);
    // The sliding line fades as it moves; a stacked one stays until StartCycle finds it last in
    // the order.
    if (!IsEastAsianLanguage(language_)) order_[0]->text->AddFadeOut();
  }
  timer_ = timer_ == l.lastTimer ? 0 : timer_ + 1;
  if (boxLevel_ > 0) --boxLevel_;
  for (Line& line : lines_)
    if (line.text) line.text->Update();
}

void CMWindowItemGetRep::StartCycle() {
  const Layout& l = LayoutFor(language_);
  // The lines rotate even when no notice waits, which is how old ones reach the end and leave. The
  // one reused was made inactive when it became last, so with an empty queue order_[0] is inactive
  // and Update moves nothing.
  Line* oldest = order_[kLines - 1];
  for (int32_t i = kLines - 1; i > 0; --i) order_[i] = order_[i - 1];
  order_[0] = oldest;

  if (queued_ > 0) {
    // Copied out before the shift below overwrites the first place.
    const Notice notice = queue_[0];
    for (int32_t i = 1; i < queued_; ++i) queue_[i - 1] = queue_[i];
    --queued_;
    // Chain and deck items always take the pattern of ten.
    const bool tens = (notice.id >= 245 && notice.id <= 293) || (notice.id >= 296 && notice.id <= 300);
    CMWString text;
    CMTextResource* resources = GetTextResource();
    if (CMMessage* message = resources ? resources->GetMessage() : nullptr)
      message->GetItemText(&text, static_cast<int32_t>(notice.id), tens ? 10 : static_cast<int32_t>(notice.count));
    Line& line = *order_[0];
    line.active = 1;
    if (line.text) {
      line.text->SetText(text.GetText());
      line.text->SetPosition(l.textX, l.newLineY);
      // The line is reused, and a fade left from its earlier notice would otherwise go on hiding
      // the new text.
      line.text->StopFade();
    }
    // A picture missing from the registry gives the slot count: no icon.
    char name[16];
    CMTextureMng* registry = CMTextureMng::Get();
    const uint32_t slot =
        registry && IconName(notice.id, status_, name, sizeof name) ? registry->GetIndex(name) : kNoTextureSlot;
    line.hasIcon = registry && slot < registry->GetCount();
    // Stored by the line's own index, not its place in order_, because Draw picks the texture by
    // line.index. Without a picture the old slot stays, and hasIcon keeps Draw from using it.
    if (line.hasIcon) iconSlots_[line.index] = slot;
    boxLevel_ = l.boxLevel;
  }

  Line& last = *order_[kLines - 1];
  if (last.active) {
    last.active = 0;
    if (IsEastAsianLanguage(language_) && last.text) last.text->AddFadeOut();
  }
}

void CMWindowItemGetRep::Draw(VtgPacket* packet) {
  if (!packet) return;
  // Capped at 128 of 255, about half opaque. The stacked box starts at 143, so it holds that level
  // for 15 updates and then fades out over 128 more.
  const float alpha = static_cast<float>(boxLevel_ < 128 ? boxLevel_ : 128) / 255.0f;
  boxColors_[0] = boxColors_[1] = {0.75f, 0.75f, 0.75f, alpha};
  boxColors_[2] = boxColors_[3] = {0.0f, 0.0f, 0.0f, alpha};
  if (boxLevel_ > 0) {
    if (uint32_t* w = UiPrim__BeginPost(packet)) {
      // The two triangles share the edge from top right to bottom left, and together they fill the
      // box.
      const VtgVector first[3] = {boxCorners_[0], boxCorners_[1], boxCorners_[2]};
      const VtgColor firstColors[3] = {boxColors_[0], boxColors_[1], boxColors_[2]};
      const VtgVector second[3] = {boxCorners_[1], boxCorners_[3], boxCorners_[2]};
      const VtgColor secondColors[3] = {boxColors_[1], boxColors_[3], boxColors_[2]};
      w = VtgPrim__DrawGouraudTriangle(w, first, firstColors);
      w = VtgPrim__DrawGouraudTriangle(w, second, secondColors);
      UiPrim__EndPost(packet, w);
    }
  }
  // Oldest first, so a newer line is drawn over an older one it meets.
  for (int32_t i = kLines - 1; i >= 0; --i)
    if (order_[i]->text) order_[i]->text->Draw(packet);

  const VtgStateDesc desc = {2.0f, iconSlots_, kLines, 0, 0, 0};
  VtgStateBlock* icons = VtgPacket__GetStateBlock(packet, &desc);
  // Read before the icons' state replaces it, so it can be put back at the end.
  VtgStateBlock* previous = packet->currentBlock.get();
  VtgPacket__SetState(packet, icons);
  uint32_t* w = UiPrim__BeginPost(packet);
  if (w) {
    for (int32_t i = kLines - 1; i >= 0; --i) {
      Line& line = *order_[i];
      if (!line.hasIcon || !line.text) continue;
      // Puts the icon just left of the text and a little above it: text at 173, 54 gives an icon
      // at 150, 51.
      const float x = line.text->GetX() - kIconSize + 1.0f, y = line.text->GetY() - 4.0f + 1.0f;
      line.corner1 = {x, y, 0.0f, 0.0f};
      line.corner2 = {x + kIconSize, y + kIconSize, 0.0f, 0.0f};
      // The icon takes the text's alpha, so both fade together.
      line.color.a = static_cast<float>(line.text->GetAlpha()) / 255.0f;
      w = VtgStateBlock__EmitTexture(w, icons, line.index);
      w = VtgPrim__DrawTexturedRect(w, &line.corner1, &line.corner2, &line.uv1, &line.uv2, &line.color);
    }
    UiPrim__EndPost(packet, w);
  }
  // The windows drawn after this one bind from the window manager's set.
  if (previous) VtgPacket__SetState(packet, previous);
}

CMWindowItemGet::CMWindowItemGet() { rep_ = new CMWindowItemGetRep; }
