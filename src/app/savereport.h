#pragma once

#include "settings/loggersettings.h"

#include <QString>

// What the operator is told about a save, by the windows, the terminal and
// --apply alike.

// The last part of a Windows or native path: "logger.003".
QString FileNameOf(const QString &path);

// What the operator is told after a save that could not write everything:
// the parts of logger.ini that were not written, the first few by name.
QString IncompleteSaveReport(const TSaveResult &result);

// The heading above the keys a save wrote over another program's change.
QString ConflictsHeading();

// One such key: "[Line05] Mode: "Disable" (now "VOX")", the value the other
// program had written ("removed" when it had removed the key), then ours,
// each value as `quote` writes it.
QString ConflictLine(const TKeyConflict &conflict, QString (*quote)(const QString &value));

// What else the operator is told after a save: the keys where it wrote over
// another program's change (the first few by name, with the value replaced),
// and why no backup was made. Empty when there is nothing to tell.
QString SaveNotes(const TSaveResult &result);
