// The sample disc's event lists, as its build wrote them, read by the sound
// manager. Apart from the manager's own tests: it needs the disc built.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SoundMngRig.h"
#include "sound/CMSoundMngImp.h"

namespace {

#ifdef VOSK_SAMPLE_FILES
class SampleLists : public soundtest::Rig {};

// The sample disc's lists, as its build wrote them: bank 0's one line, its
// hold from the hold list.
TEST_F(SampleLists, TheSampleDiscsListsGiveBankZerosLine) {
  for (const char* name : {"sdata/evelist_usa.txt", "sdata/evelist2.txt"}) {
    std::ifstream in(std::string(VOSK_SAMPLE_FILES "/") + name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Write(name, bytes);
  }
  CMSoundMngImp* m = Create();
  const CMEventLists& lists = m->GetEventLists();
  ASSERT_EQ(lists.GetBankCount(), 1);
  ASSERT_EQ(lists.GetLineCount(), 1);
  const EventLine& line = *lists.Find(0, 0);
  EXPECT_EQ(line.speaker, 24);
  EXPECT_EQ(line.markCount, 1);
  EXPECT_EQ(line.mouthEnd, 40);
  EXPECT_EQ(line.hold, 20);
  ASSERT_EQ(m->LoadEventBank(0), 1);
  EXPECT_EQ(m->GetEventLineSpeaker(0), 24);
}
#endif

}  // namespace
