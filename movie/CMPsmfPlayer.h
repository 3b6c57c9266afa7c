// The subtitled movie player of the European edition: several video and
// audio streams in one file, picture and sound kept in step by their time
// stamps, the second audio stream for Japanese voices, subtitles drawn by a
// message window over the picture. The whole movie plays in the constructor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "movie/CMPsmfHeader.h"
#include "movie/CMPsmfSubtitles.h"

struct VtgContext;
struct VtgPacket;
class CMPsmfPlayerImp;

// The record the player plays; nothing changes it.
inline constexpr int32_t kPsmfMovieRecord = 10;
// The record's path ("eur" folder but for entries 3 and 6) and subtitle
// message group; null / 0 outside 0..15.
const char* PsmfMoviePath(int32_t record);
int32_t PsmfMessageGroup(int32_t record);
inline constexpr const char* kPsmfSubtitleFile = "mdata/eur/subtitle.txt";

// The display's synchronisation: 1 show, 2 drop (sound ahead by more than two
// frames), 4 hold (the picture ahead by more than two frames).
inline constexpr int32_t kPsmfShow = 1, kPsmfDrop = 2, kPsmfHold = 4;
int32_t PsmfSyncMode(int64_t soundStamp, int64_t frameStamp, int64_t frameTicks);

class CMPsmfPlayer {
 public:
  explicit CMPsmfPlayer(VtgContext* context);
  ~CMPsmfPlayer();
  CMPsmfPlayer(const CMPsmfPlayer&) = delete;
  CMPsmfPlayer& operator=(const CMPsmfPlayer&) = delete;

  int32_t Exec() { return 1; }
  void DrawSubtitle(VtgPacket* packet);
  // 0, 2 (a part), 3 (the file or the MPEG set-up), 4 (a module).
  int32_t GetInitResult() const;
  static CMPsmfPlayer* GetCurrent();

 private:
  CMPsmfPlayerImp* imp_;
};

// Faults tests inject into Init: a module that does not load (4), a part that
// cannot be set up (2).
enum class CMPsmfFault { kNone, kModule, kPart };
void SetPsmfPlayerFault(CMPsmfFault fault);

// What tests read back from the last movie played.
struct CMPsmfStats {
  int32_t initResult = -1;
  int32_t loopResult = 0;  // 0 end of data, 1 START, 2 TRIANGLE, -1 read error
  uint32_t framesShown = 0, framesLost = 0, framesDropped = 0, framesHeld = 0;
  uint32_t soundWritten = 0, soundDelays = 0;
  // Frames and sound buffers decoded when the display started, and whether
  // the whole file was in the ring then.
  uint32_t decodedAtStart = 0, soundAtStart = 0;
  bool allReadAtStart = false;
  int32_t audioStreamAtFirstPass = -1;
  std::vector<int32_t> audioStreams;               // the current audio stream after each change
  std::vector<int32_t> videoStreams;               // the current video stream after each switch
  std::vector<int64_t> switchStamps;               // the time stamp each video switch took effect at
  std::vector<std::vector<int32_t>> subtitleActs;  // {counter, line, kind}
  bool threadsEnded = false;
  bool termWaitedThreads = false, termFreedParts = false;
};
const CMPsmfStats& GetLastPsmfStats();
// Tests shift the audio time stamps by this many ticks.
void SetPsmfAudioStampShift(int64_t ticks);
