// The message list (page 19, menu group 6): the messages the event scripts
// collected for the player, newest first, as one text leafed through in
// pages of ten lines with LEFT and RIGHT.
#pragma once

#include <cstdint>

#include "menu/CMFramePanel.h"
#include "menu/CMPanelPage.h"
#include "menu/MenuWinFrame.h"
#include "ui/CMTextBuffer.h"

class CMWindowText;
struct CMEventListEntry;

// The list's text from n entries (oldest first) and their messages into
// text, which is rewound first; a null message counts as one empty line.
void BuildMessageListText(CMTextBuffer* text, const CMEventListEntry* entries, const uint16_t* const* messages,
                          int32_t n);

class CMMessageListPage final : public CMPanelPage<CMFramePanel> {
 public:
  static constexpr int32_t kLinesPerPage = 10;
  CMMessageListPage();
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;
  void Refresh();

  CMWindowText* Counter() const;
  CMWindowText* List() const;
  const CMTextBuffer& Text() const { return text; }

  int32_t listPage = 0;
  int32_t pageCount = 0;
  int32_t reserved = 0;
  CMTextBuffer text{1024};
};
