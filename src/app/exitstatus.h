#pragma once

// The program's exit statuses, for every front-end and command.

// The run ended as asked: saved, nothing was asked to be saved (an explicit
// No or Cancel included), nothing to change, a dry run, --help, --version.
inline constexpr int DoneExitStatus = 0;
// What was asked could not be done in full: a save that could not write
// everything (the window program: only at the end of an /auto run); --show
// could not read logger.ini, or the dry run of --apply found that it could
// not be read or written; the terminal's input or output could not be opened.
inline constexpr int IncompleteExitStatus = 1;
// A usage error, a scripted input line that fits no prompt, or (--apply)
// faults in its file or a logger.ini that cannot be loaded; nothing was
// saved after it.
inline constexpr int UsageExitStatus = 2;
// Terminal only: an /auto run ended without saving, or a script ran out and
// the run then ended with changes unsaved.
inline constexpr int UnsavedExitStatus = 3;
