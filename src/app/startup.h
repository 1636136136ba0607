#pragma once

// The windowed program: creates the data module and the four windows, runs
// the event loop until the main window closes and returns the exit status.
int RunGui(int &argc, char **argv);

// Busy cursor for THourglass, and pauses that keep the windows painting
// (without taking input) while a save waits between attempts.
void InstallGuiHooks();
void RemoveGuiHooks();
