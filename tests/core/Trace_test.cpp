// The development trace: topic lists and the line form "F TOPIC key=value".
#include "core/Trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Repeats are accepted and case matters. An empty list or a trailing comma yields an empty name,
// which is rejected like an unknown one.
TEST(Trace, TopicListsNameOnlyKnownTopics) {
  struct Case {
    const char* list;
    bool ok;
    const char* unknown;
  } cases[] = {{"process", true, ""}, {"process,process", true, ""}, {"process,field", true, ""}, {"process,weather", false, "weather"},
               {"", false, ""},       {"process,", false, ""},       {"Process", false, "Process"}};
  for (const Case& c : cases) {
    // The dash shows that a failure really writes the name, even an empty one.
    std::string unknown = "-";
    // With a null output the list is only checked.
    EXPECT_EQ(SetTraceTopics(c.list, nullptr, &unknown), c.ok) << c.list;
    if (!c.ok) {
      EXPECT_EQ(unknown, c.unknown) << c.list;
    }
    EXPECT_FALSE(TraceOn(TraceTopic::kProcess)) << "checking alone switches nothing on";
  }
}

TEST(Trace, LinesCarryTheFrameAndTheTopic) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  TraceLine(TraceTopic::kProcess, "switch=%d", 1);  // off: nothing
  std::string unknown;
  ASSERT_TRUE(SetTraceTopics("process", out, &unknown));
  SetTraceFrame(394);
  TraceLine(TraceTopic::kProcess, "switch=%d", 4);
  SetTraceFrame(395);
  TraceLine(TraceTopic::kProcess, "param=%u", 2u);
  // Clearing comes before the last line, so "exit=4" must be missing from the text read back.
  ClearTrace();
  TraceLine(TraceTopic::kProcess, "exit=%u", 4u);
  // A stream needs repositioning between writing and reading.
  std::rewind(out);
  char text[128] = {};
  size_t n = std::fread(text, 1, sizeof text - 1, out);
  std::fclose(out);
  EXPECT_EQ(std::string(text, n), "394 process switch=4\n395 process param=2\n");
}

}  // namespace
