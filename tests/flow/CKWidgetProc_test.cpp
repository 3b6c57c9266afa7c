// The widget screen's argument forms: what each row takes and refuses, and
// the reasons it gives.
#include "flow/CKWidgetProc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// CheckRequest answers yes or no and writes its reason into the string. Each row checks both,
// since the reason has to be empty exactly when the request is taken.
TEST(WidgetScreen, FormsEachRowTakesAndRefuses) {
  struct Case {
    const char* request;
    bool ok;
  };
  // The rows sit on the limits: caption ids 1 and 36 pass while 0 and 37 fail, and 0 frames pass
  // while -2 fail. Empty list items and a trailing comma are refused, as is 99999999999, which
  // does not fit in 32 bits.
  const Case cases[] = {
      {"caption:1", true},
      {"caption:1:in:20", true},
      {"caption:36:out:0", true},
      {"caption:0", true},
      {"caption", false},
      {"caption:37", false},
      {"caption:-1", false},
      {"caption:1:in", false},
      {"caption:1:up:20", false},
      {"caption:1:in:-2", false},
      {"caption:1:in:20:3", false},
      {"caption:x", false},
      {"guide:0,1", true},
      {"guide:17,-1,99", true},
      {"guide:", false},
      {"guide", false},
      {"guide:0,,1", false},
      {"guide:0,1,", false},
      {"prompt", true},
      {"prompt:1", false},
      {"notice:294x500,3", true},
      {"notice:1", true},
      {"notice:3x", false},
      {"notice:1x2x3", false},
      {"notice:", false},
      {"navimap", true},
      {"navimap:2", false},
      {"command-menu", true},
      {"command-menu:1", false},
      {"save-dialog", true},
      {"save-dialog:x", false},
      {"", false},
      {"clock", false},
      {"caption:99999999999", false},
  };
  for (const Case& c : cases) {
    // A fresh string per row, so a reason left by an earlier refusal cannot be taken for this
    // one's.
    std::string error;
    EXPECT_EQ(CKWidgetProc::CheckRequest(c.request, &error), c.ok) << c.request << ": " << error;
    EXPECT_EQ(error.empty(), c.ok) << c.request;
  }
}

TEST(WidgetScreen, ReasonsNameTheKnownWidgetsAndTheExpectedForm) {
  std::string error;
  // An unknown name is reported as such even with arguments behind it; forms are judged for known
  // widgets alone.
  EXPECT_FALSE(CKWidgetProc::CheckRequest("clock:3", &error));
  EXPECT_EQ(
      error,
      "unknown widget 'clock' (known widgets: caption, guide, prompt, notice, navimap, command-menu, save-dialog)");
  // The reason quotes the whole expected form and does not say which argument was wrong.
  EXPECT_FALSE(CKWidgetProc::CheckRequest("caption:1:up:3", &error));
  EXPECT_EQ(error, "bad arguments for widget caption (expected caption:ID[:in|out:FRAMES])");
  EXPECT_FALSE(CKWidgetProc::CheckRequest("prompt:1", &error));
  EXPECT_EQ(error, "bad arguments for widget prompt (expected prompt)");
  // One form per line in the order of the known-widget list, with a line break after the last one
  // too.
  EXPECT_EQ(CKWidgetProc::DescribeForms(),
            "caption:ID[:in|out:FRAMES]\nguide:ID,ID,...\nprompt\nnotice:ITEM[xCOUNT],...\nnavimap\ncommand-menu\n"
            "save-dialog\n");
  // The factory answers an unknown name with null, so its caller has to test the result.
  EXPECT_EQ(CKWidgetProc::Factory("clock"), nullptr);
}

}  // namespace
