// The full-screen movie player: the caller's thread decodes while a display,
// a sound and a read thread show frames, play the sound and fill the ring.
// Playback is synchronous; the sound manager must be gone while it runs.
#pragma once

#include <cstdint>

class CMMoviePlayerImp;

class CMMoviePlayer {
 public:
  CMMoviePlayer();
  ~CMMoviePlayer();
  CMMoviePlayer(const CMMoviePlayer&) = delete;
  CMMoviePlayer& operator=(const CMMoviePlayer&) = delete;

  CMMoviePlayerImp* GetImp();
  // Entry n of the current language's movie table; 1 played to the end, 2
  // skipped (or the file is missing).
  int32_t PlayMovie(int32_t n);
  int32_t PlayFile(const char* path, bool skippable);
  void Stop();
  // The exit callback's: suspends (1) or resumes (0) the player's threads.
  static void Suspend(int flag);

 private:
  CMMoviePlayerImp* imp_;
  bool valid_;
};

void CreateMoviePlayer();
void DestroyMoviePlayer();
CMMoviePlayer* GetMoviePlayer();
bool IsMoviePlayerCreated();

inline constexpr int32_t kMovieEntries = 16;
// The path of entry n (0..15) for language 0..8; null outside the table.
const char* MoviePath(int32_t language, int32_t n);

// Called on the playing thread once for every frame shown, while that frame
// is on display: the display shows no further frame until the hook has run
// (and, in a skippable movie, the skip check has read the pad for it).
// True stops the movie as a skip. The start-up counts game frames by it.
using CMMovieShownHook = bool (*)();
void SetMovieShownHook(CMMovieShownHook hook);
CMMovieShownHook GetMovieShownHook();

// What tests read back from the last movie played.
struct CMMovieStats {
  uint32_t passes = 0;       // decode passes
  uint32_t padReads = 0;     // pad manager updates (one per frame shown)
  uint32_t framesShown = 0;  // display queue entries shown
  uint32_t framesMissed = 0;
  uint32_t soundWritten = 0;  // sound buffers written to the wave channel
  uint32_t soundDecoded = 0;  // audio frames decoded (the first is not queued)
  uint32_t vblanksAtFirstFrame = 0;
  uint32_t vblanksAtEnd = 0;
  bool lastFromDecodeStop = false;
  int32_t result = 0;
};
const CMMovieStats& GetLastMovieStats();
