// Keyboard and gamepad through SDL2, for the window code inside platform/:
// its event pump hands every SDL event here, and input events come out.
#pragma once

#include <SDL2/SDL.h>

#include <string>
#include <string_view>

namespace input::sdl {

// Called once the window exists: starts SDL's game-controller side and opens
// the pads already plugged in. Without it (no window) events are ignored.
// Returns false only when the gamepad side could not start; the keyboard
// still works then.
bool Activate();
void Deactivate();
bool IsActive();

// Translates one SDL event into input events (posted through
// input::PostEvent). Returns true when the event was input we handle.
bool HandleEvent(const SDL_Event& event);

// Key map text: one "action = Key[, Key...]" a line, '#' starts a comment.
// Actions: up down left right cross circle square triangle l r select start
// hold stick_left stick_right stick_up stick_down; keys by SDL's scancode
// names ("W", "Left", "Return", "Keypad 8"). A line replaces that action's
// keys; an empty list unbinds it. On an error nothing changes and `error`
// says which line.
bool ParseKeyMap(std::string_view text, std::string* error);
bool LoadKeyMap(const char* path, std::string* error);
void SetDefaultKeyMap();

}  // namespace input::sdl
