#pragma once

#include "app/questionkeys.h"

#include <QMap>
#include <QString>
#include <QStringList>

// The program's command line: "--" options, and the recorder's own switches
// ("/auto", "-auto", "/ShowIntro", any letter case), which are left to
// HasSwitch.
struct TCommandLine
{
    enum class TMode { Window, Console, Show, Apply, Help, Version };
    TMode Mode = TMode::Window;
    bool Json = false; // --show --json, --apply --json
    // --apply FILE ("-" for standard input), and --dry-run with it.
    QString ApplyFile;
    bool DryRun = false;
    // The arguments as given (after the program name), for the switches.
    QStringList Arguments;
    // --answer KEY=ANSWER: questions answered without reading input.
    QMap<TQuestionKey, TButton> Answers;
    // A usage error, one line naming the argument at fault; nothing runs then.
    QString Error;
};

// arguments: the command line after the program name. displayAvailable: a
// window could open, so the terminal runs only when asked for.
TCommandLine ParseCommandLine(const QStringList &arguments, bool displayAvailable);

// The text of --help.
QString UsageText();
