// STAND-IN (movie): no movie ever plays. The movie subsystem replaces this file.
#include "movie/CMMoviePlayer.h"

void CMMoviePlayer::Suspend(int flag) { (void)flag; }
bool IsMoviePlayerCreated() { return false; }
