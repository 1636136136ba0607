#include "app/applysettings.h"
#include "app/consoleui.h"
#include "app/showsettings.h"
#include "app/startup.h"
#include "version.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace {

const char HelpText[] =
    "Usage: logger-wizard [options]\n"
    "\n"
    "Configuration wizard for the multi-channel call recorder. It reads the\n"
    "recorder's configuration file C:\\windows\\logger.ini (on Linux inside the\n"
    "Wine prefix named by WINEPREFIX, ~/.wine by default).\n"
    "\n"
    "Options:\n"
    "  --console      run in the terminal (also without DISPLAY and WAYLAND_DISPLAY);\n"
    "                 switches /auto and /ShowIntro as in the window\n"
    "  --show         print the settings as loaded at start and exit\n"
    "  --show --json  the same as one JSON object, with every channel\n"
    "  --apply FILE   apply the lines of a JSON file in the shape --show --json\n"
    "                 prints (- for standard input) and save when anything changed\n"
    "  --dry-run      with --apply: print the changes, write nothing\n"
    "  --help         print this help and exit\n"
    "  --version      print the version and exit\n";

const char VersionText[] = "logger-wizard " LOGGER_VERSION "\n";

void Print(const char *text)
{
    std::fputs(text, stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        Print(HelpText);
        return 0;
    }
    if (args.contains(QStringLiteral("--version"))) {
        Print(VersionText);
        return 0;
    }
    if (const qsizetype apply = args.indexOf(QStringLiteral("--apply")); apply >= 0) {
        if (apply + 1 >= args.size()) {
            std::fputs("logger-wizard: --apply needs a file name, or - for standard input\n",
                       stderr);
            return 2;
        }
        return RunApplyCommand(args.at(apply + 1), args.contains(QStringLiteral("--dry-run")));
    }
    if (args.contains(QStringLiteral("--show")))
        return RunShowCommand(args.contains(QStringLiteral("--json")));
    if (args.contains(QStringLiteral("--console")) ||
        (qEnvironmentVariableIsEmpty("DISPLAY") &&
         qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))) {
        QCoreApplication app(argc, argv);
        return RunConsole(args);
    }
    return RunGui(argc, argv);
}
