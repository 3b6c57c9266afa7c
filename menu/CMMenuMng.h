// The menu manager: which group of pages exists. A request fades the current
// group's pages out, destroys them once the first one is hidden, makes the
// new group's pages under two root nodes and from then on steps and shows
// them once a frame. It also carries what the pages of a group share: the
// focus, 64 request bits, the mode word and the flag word. Static state,
// game thread only.
#pragma once

#include <cstdint>

class CMWindow;
class CTStatusView;
struct VtgPacket;

inline constexpr int32_t kMenuGroupCount = 14;  // 0 closed .. 13
inline constexpr int32_t kMenuFadeFrames = 7;
inline constexpr int32_t kMenuHelpPage = 43;

namespace CMMenuMng {

bool IsOpen();
void CreateRoots();
void DestroyRoots();
// Destroys the roots and the current group's pages at once, without fades.
void Close();
// A group outside 0..13 is ignored (and logged); 0 closes and puts the
// button guide of the screen under the menu.
void RequestGroup(int32_t group);
// Once a frame; returns root 0 (null when closed).
CMWindow* Update();
// Layer 0 draws root 0, layer 1 root 1, inside the window manager's draw.
void Draw(VtgPacket* packet, int32_t layer);

void ResetRequests();
void SetFocus(int32_t id);
void MoveFocus(int32_t id);  // takes effect at the end of this frame's Update
void ReturnFocus();
bool IsFocused(int32_t id);
// The page a focus change of this frame goes to, -1 when none is pending.
int32_t GetPendingFocus();
int32_t GetFocus();
// Bits 0..63; others do nothing (TakeRequest false).
void PostRequest(int32_t n);
bool TakeRequest(int32_t n);
int32_t SetMode(int32_t mode);  // the previous mode
int32_t GetMode();
void SetFlags(uint32_t bits);
void ClearFlags(uint32_t bits);
bool TestFlags(uint32_t bits);
bool IsHelpOpen();

// The status the pages show and edit (the versus and exchange menu sets its
// own); null when none is set.
void SetPageStatus(CTStatusView* status);
CTStatusView* GetPageStatus();

int32_t GetCurrentGroup();
int32_t GetRequestedGroup();
CMWindow* GetRoot(int32_t layer);
// The page ids of a group in creation order; the count, 0 outside 0..13.
int32_t GetGroupPages(int32_t group, const int32_t** ids);

}  // namespace CMMenuMng
