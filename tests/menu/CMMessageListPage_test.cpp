// The message list (page 19): its text built newest first from the event
// manager's list, the line feeds that start a new page, the style marks of
// flag-0 entries, the page counter and leafing with LEFT and RIGHT.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenuFixture.h"
#include "flow/CMEventMng.h"
#include "menu/CMMessageListPage.h"
#include "tests/common/EventMngDouble.h"

namespace {

using menutest::MenuTest;

// The middle member is left zero-initialised. In the page tests an entry comes out as "19." and
// its index, so Entry(1, 3) reads "19.3"; a flag of 0 adds the style marks.
CMEventListEntry Entry(uint8_t flag, uint32_t index) { return {flag, {}, index}; }

// The text as ASCII with the control characters spelled out.
std::string Spelled(const uint16_t* text) {
  // Line feed 10 is spelled "|", 17 "<" and 16 ">". Other units are cut to a char, so the result
  // is exact for ASCII alone. A null pointer gives an empty string.
  std::string out;
  for (const uint16_t* p = text; p && *p; ++p)
    out += *p == 10 ? std::string("|") : *p == 17 ? std::string("<") : *p == 16 ? std::string(">")
                                                                                : std::string(1, char(*p));
  return out;
}

// Turns "|" back into a line feed, but knows no spelling for the marks. The closing 0 is needed
// because BuildMessageListText gets bare pointers without lengths.
std::vector<uint16_t> Wide(const std::string& s) {
  std::vector<uint16_t> w;
  for (char c : s) w.push_back(c == '|' ? 10 : static_cast<uint16_t>(c));
  w.push_back(0);
  return w;
}

class MessageList : public MenuTest {
 protected:
  // The double was given the address of log_, so it is destroyed here, while the fixture's members
  // still exist.
  void TearDown() override {
    ResetMenuState();
    CMEventMng::Destroy();
    MenuTest::TearDown();
  }
  // Group 6 opened over the list and its fade run.
  CMMessageListPage* Open(std::vector<CMEventListEntry> list, int32_t count = -1) {
    auto* events = new CMEventMngDouble(&log_);
    events->list = std::move(list);
    // The count is passed apart from the list, so a test can report more entries than the list
    // holds.
    events->listCount = count;
    CMEventMng::Adopt(events);
    return Open();
  }
  // The event manager has to be adopted before this runs. Called by itself it opens the page
  // without one.
  CMMessageListPage* Open() {
    CMMenuMng::RequestGroup(6);
    Frames(12);
    return static_cast<CMMessageListPage*>(CMMenuPage::Find(19));
  }
  CMCallLog log_;
};

TEST_F(MessageList, NewestFirstEachOnItsLine) {
  CMMessageListPage* page = Open({Entry(1, 1), Entry(1, 2), Entry(1, 3)});
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Spelled(page->Text().GetText()), "19.3|19.2|19.1|");
  // Three entries end in three line feeds, and the empty line after the last feed counts too: 3 +
  // 1 = 4.
  EXPECT_EQ(page->Text().CountLines(), 4);
  EXPECT_EQ(page->pageCount, 1);
  EXPECT_EQ(Label(page->Counter()), "26.0");
  EXPECT_EQ(Spelled(static_cast<const CMTextRep*>(page->List()->GetRep())->GetString().GetText()), "19.3|19.2|19.1|");
}

TEST_F(MessageList, FlagZeroEntriesAreMarked) {
  CMMessageListPage* page = Open({Entry(0, 4), Entry(1, 5)});
  ASSERT_NE(page, nullptr);
  // The marks enclose the entry alone; its line feed follows the closing mark.
  EXPECT_EQ(Spelled(page->Text().GetText()), "19.5|<19.4>|");
}

TEST(MessageListText, AnEntryCrossingThePageEndStartsAfterLineFeeds) {
  struct Case {
    std::vector<std::string> messages;  // oldest first
    std::string want;
  } cases[] = {
      // Newest first 3, 3, 3 and 2 lines: the last one would reach line 11.
      {{"d|d", "c|c|c", "b|b|b", "a|a|a"}, "a|a|a|b|b|b|c|c|c||d|d|"},
      // Exactly ten lines: no line feed added, and the count starts again.
      {{"y", "x|x|x|x|x|x|x|x|x|x"}, "x|x|x|x|x|x|x|x|x|x|y|"},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<uint16_t>> wide;
    std::vector<const uint16_t*> texts;
    std::vector<CMEventListEntry> entries;
    for (const std::string& m : c.messages) wide.push_back(Wide(m));
    // The pointers are taken only after wide has stopped growing, so they stay valid for the call.
    for (const auto& w : wide) texts.push_back(w.data()), entries.push_back(Entry(1, 0));
    CMTextBuffer text(1024);
    // In the first case 3 + 3 + 3 = 9 lines are used and 9 + 2 = 11 is over ten, so one extra feed
    // uses up line ten and "d|d" opens the next page.
    BuildMessageListText(&text, entries.data(), texts.data(), static_cast<int32_t>(entries.size()));
    EXPECT_EQ(Spelled(text.GetText()), c.want);
  }
}

TEST_F(MessageList, TenEntriesLeafOntoASecondPage) {
  std::vector<CMEventListEntry> list;
  for (uint32_t i = 0; i < 10; ++i) list.push_back(Entry(1, i));
  CMMessageListPage* page = Open(list);
  ASSERT_NE(page, nullptr);
  // Ten feeds make eleven lines. The eleventh is empty but still counts towards a second page,
  // which is why the list label is "" after RIGHT.
  EXPECT_EQ(page->Text().CountLines(), 11);
  EXPECT_EQ(page->pageCount, 2);
  Press(kPadLeft);
  EXPECT_EQ(page->listPage, 0);
  // LEFT on the first page neither moves nor sounds, so the one 375 found below belongs to the
  // RIGHT.
  EXPECT_TRUE(Sound()->seIds.empty());
  Press(kPadRight);
  EXPECT_EQ(page->listPage, 1);
  EXPECT_EQ(Label(page->List()), "");
  EXPECT_EQ(Label(page->Counter()), "26.1");
  EXPECT_EQ(Sound()->seIds, std::vector<int32_t>{375});
  // A further RIGHT on the last page stays there instead of wrapping to page 0.
  Press(kPadRight);
  EXPECT_EQ(page->listPage, 1);
  Press(kPadLeft);
  EXPECT_EQ(page->listPage, 0);
  EXPECT_EQ(Label(page->Counter()), "26.0");
}

TEST_F(MessageList, WithoutAnEventManagerTheListIsEmpty) {
  CMMessageListPage* page = Open();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->pageCount, 0);
  EXPECT_EQ(page->Text().CountLines(), 0);
  // With a page count of 0 both directions are at their end: no move and no sound.
  Press(kPadRight);
  Press(kPadLeft);
  EXPECT_EQ(page->listPage, 0);
  EXPECT_TRUE(Sound()->seIds.empty());
  Press(kPadCancel);
  EXPECT_EQ(CMMenuMng::GetRequestedGroup(), 0);
  EXPECT_EQ(Sound()->seIds, std::vector<int32_t>{370});
}

TEST_F(MessageList, ACountAboveThirtyTwoReadsOnlyTheCopiedEntries) {
  std::vector<CMEventListEntry> list;
  // Entries 30 and 31 get the indices 0 and 1. The newest is entry 31, so the text must begin
  // "19.1|19.0|"; a start taken from the reported count of 40 would begin elsewhere.
  for (uint32_t i = 0; i < 32; ++i) list.push_back(Entry(1, i % 30));
  CMMessageListPage* page = Open(list, 40);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Spelled(page->Text().GetText()).substr(0, 10), "19.1|19.0|");
}

}  // namespace
