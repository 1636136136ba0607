#pragma once

#include <optional>

// The windowed program: creates the data module and the four windows, runs
// the event loop until the main window closes and returns the exit status.
// When no window system can be opened it says so in one line on standard
// error and returns nothing, so that the caller can run the terminal instead.
std::optional<int> RunGui(int &argc, char **argv);

// Busy cursor for THourglass, and pauses that keep the windows painting
// (without starting anything) while a save waits between attempts.
void InstallGuiHooks();
void RemoveGuiHooks();

// The windows' pause: runs the event loop for that long. Input goes only to
// a modal window up meanwhile (the save's wait dialog, which takes none);
// without one, none is taken.
void PauseKeepingWindowsLive(int milliseconds);
