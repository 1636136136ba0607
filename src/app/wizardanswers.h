#pragma once

#include "settings/loggersettings.h"

#include <QtGlobal>

#include <optional>

// The wizard's answers as the settings they set. The wizard and --apply both
// set them through these, so that each rule stands in one place.

// The T1 question answered: an ISDN PRI T1 (row 24 carries the data channel,
// no row decodes calls) or a standard T1 (every row records and decodes).
// Walks every row.
void SetT1Type(TLoggerSettings &settings, bool isdnPri);
// An ISDN PRI T1 always decodes its calls: sets CallAnalysis and returns
// true, so that nothing is asked. False, changing nothing, on other loggers.
bool CallAnalysisFixedByT1(TLoggerSettings &settings);
// What the minimum-free-space step sets: the simple purge mode whenever the
// step runs, then the mode answered, if any: automatic, or a fixed minimum.
struct TMinDiskFree
{
    std::optional<bool> Relative = std::nullopt;
    std::optional<qint32> MinimumMB = std::nullopt;
};
void SetMinDiskFree(TLoggerSettings &settings, const TMinDiskFree &answer = {});
// The POTS question answered Yes or No: every row's POTS flag, and every row
// that records gets the mode, time-out and trigger level of a POTS line
// (Complex where the logger can) or of a phone line (VOX).
void SetPotsLines(TLoggerSettings &settings, bool pots);
// The call-analysis question answered: the setting and every row's flag.
void SetCallAnalysis(TLoggerSettings &settings, bool decode);
