// The movie player as the exit callback suspends it.
#pragma once

class CMMoviePlayer {
 public:
  static void Suspend(int flag);
};
bool IsMoviePlayerCreated();
