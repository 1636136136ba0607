#pragma once

#include "app/exitstatus.h"

#include <QByteArray>
#include <QList>
#include <QString>

class TLoggerSettings;

// The --apply command: a description of the lines in the shape that
// --show --json prints, applied to logger.ini as the operator's edits
// through the row rules of the line settings window.

// One fault of the description: where it is (a JSON path such as
// "Lines[3].Mode", or a line and column when the text is not JSON; neither
// for the file as a whole) and why.
struct TApplyError
{
    QString Path;
    int Line = 0; // from 1; 0 when the fault has no place in the text
    int Column = 0;
    QString Reason;

    // "plan.json: Lines[3].Mode: reason", or "plan.json:3:14: reason".
    QString Describe(const QString &fileName) const;
};

// An edit of the description: a setting or a field of a row that logger.ini
// gets otherwise; values as JSON text. A save follows only such edits.
struct TApplyChange
{
    QString Line; // the row's label, "Line05"; empty for a setting
    QString Field;
    QString Old;
    QString New;
};

struct TApplyResult
{
    QList<TApplyError> Errors;
    QList<TApplyChange> Changes; // in row order; only when there is no error
};

// Applies the description to loaded settings, in memory only: the settings
// that the wizard's answers set (UseRelativeMinFreeSpace, MinDiskFreeSpace,
// IsdnPri) as those answers, then the rows.
// iniPath is the file on this machine, as --show --json prints it. With
// errors the rows may hold part of the edits: they must not be saved.
TApplyResult ApplyLinesJson(TLoggerSettings &settings, const QString &iniPath,
                            const QByteArray &json);

// How the command reports: lines for people, or one JSON object for tools.
enum class TApplyFormat { Text, Json };

// What the command printed and how it ended.
struct TApplyRun
{
    int Status = DoneExitStatus;
    TApplyFormat Format = TApplyFormat::Text;
    QString Out; // the changes and the outcome (or the JSON object), for standard output
    QString Err; // errors, for standard error
};

// The command on loaded settings: applies the description and, when it
// changes anything logger.ini holds, saves through SaveSettings (with dryRun
// a dry run of it). The changes reported are the save's, key by key, after
// the save; sourceName names the description in error messages.
TApplyRun ApplyAndSave(TLoggerSettings &settings, const QString &iniPath, const QByteArray &json,
                       const QString &sourceName, bool dryRun,
                       TApplyFormat format = TApplyFormat::Text);

// Reads the description from a file ("-": standard input), loads logger.ini,
// applies it and saves when anything changed (not with dryRun). The report
// goes to standard output, errors to standard error. Returns the exit status.
int RunApplyCommand(const QString &fileName, bool dryRun, TApplyFormat format);
