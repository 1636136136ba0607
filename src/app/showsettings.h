#pragma once

#include <QByteArray>
#include <QString>

class TLoggerSettings;

// The --show command: the settings as the program loads them at start,
// printed for the operator or, as one JSON object, for tools.

// Every field of the settings under its own name, IniPath (the file on this
// machine) and Lines: the line table's rows in order, an empty field as null.
// Without lines, the object ends after IniPath.
enum class TJsonLines { With, Without };
QByteArray SettingsToJson(const TLoggerSettings &settings, const QString &iniPath,
                          TJsonLines lines = TJsonLines::With);

// Appends text as a JSON string, quotes and escapes included: the one JSON
// string writer of the program's JSON output.
void AppendJsonString(QByteArray &out, const QString &text);

// A short summary for people.
QString SettingsSummary(const TLoggerSettings &settings, const QString &iniPath);

// Loads logger.ini from its fixed path and prints it to standard output.
// Returns the exit status: 0, or 1 when an error was printed instead.
int RunShowCommand(bool json);
