/*
 * Chooses what the program does from its arguments: help, version, showing or applying settings,
 * the terminal, or the window. Argument errors go to stderr before any mode starts. The window is
 * the mode left when no other is chosen. If no window system opens, the terminal runs in its place
 * with the same arguments and answers.
 */
#include "app/applysettings.h"
#include "app/commandline.h"
#include "app/consoleui.h"
#include "app/exitstatus.h"
#include "app/showsettings.h"
#include "app/startup.h"
#include "app/textutil.h"
#include "version.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    // A display counts as available when either variable is non-empty. Only this flag reaches the
    // parser.
    const bool displayAvailable =
        !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    const TCommandLine line = ParseCommandLine(args, displayAvailable);
    if (!line.Error.isEmpty()) {
        // The error quotes the argument: its control characters made visible.
        std::fprintf(stderr, "logger-wizard: %s\n", qPrintable(PrintableText(line.Error)));
        return UsageExitStatus;
    }
    InstallTerminalLoadWait();
    switch (line.Mode) {
    case TCommandLine::TMode::Help:
        std::fputs(qPrintable(UsageText()), stdout);
        return DoneExitStatus;
    case TCommandLine::TMode::Version:
        std::fputs("logger-wizard " LOGGER_VERSION "\n", stdout);
        return DoneExitStatus;
    case TCommandLine::TMode::Show:
        return RunShowCommand(line.Json);
    case TCommandLine::TMode::Console: {
        // The terminal runs under a QCoreApplication that lives until this case returns.
        const QCoreApplication app(argc, argv);
        return RunConsole(line.Arguments, line.Answers);
    }
    case TCommandLine::TMode::Apply:
        return RunApplyCommand(line.ApplyFile, line.DryRun,
                               line.Json ? TApplyFormat::Json : TApplyFormat::Text);
    case TCommandLine::TMode::Window:
        break;
    }
    if (const std::optional<int> status = RunGui(argc, argv))
        return *status;
    // No window system could be opened: the terminal, as without a display.
    const QCoreApplication app(argc, argv);
    return RunConsole(line.Arguments, line.Answers);
}
