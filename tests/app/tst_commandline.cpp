/*
 * Table-driven tests of ParseCommandLine. One table pairs an argument list and whether a display
 * exists with the mode chosen, the Json and DryRun flags, the apply file and the number of
 * answers. The other pairs misplaced or malformed arguments with the exact usage error, which is
 * checked both with and without a display. The mode is held in the table as an int and compared as
 * int(line.Mode).
 */
#include "app/commandline.h"

#include <QTest>

using TMode = TCommandLine::TMode;

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void choosesMode_data();
    void choosesMode();
    void refusesMisplacedOptions_data();
    void refusesMisplacedOptions();
};

// Every mode with the options it takes, and which mode wins when several are
// named.
void TestCommandLine::choosesMode_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("display");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("json");
    QTest::addColumn<bool>("dryRun");
    QTest::addColumn<QString>("applyFile");
    QTest::addColumn<int>("answers");

    // Fills the first four columns and returns the row, so each call appends json, dryRun,
    // applyFile and answers in column order.
    const auto row = [](const char *name, const QStringList &arguments, bool display,
                        TMode mode) -> QTestData & {
        return QTest::newRow(name) << arguments << display << int(mode);
    };
    // With no arguments the display decides: the window with one, the terminal (the next row)
    // without.
    row("nothing opens the window", {}, true, TMode::Window) << false << false << "" << 0;
    row("nothing without a display is the terminal", {}, false, TMode::Console)
        << false << false << "" << 0;
    // The recorder's switches, spelled with "/" or "-" and in any case, leave the mode as the
    // window.
    row("the recorder's switches open the window", {"/auto", "-ShowIntro"}, true, TMode::Window)
        << false << false << "" << 0;
    row("--console", {"--console", "/AUTO"}, true, TMode::Console) << false << false << "" << 0;
    // Each --answer chooses the terminal even when a display exists; the count is the number of
    // --answer pairs, here 1, and 2 in the next row.
    row("--answer alone chooses the terminal", {"--answer", "pots=yes"}, true, TMode::Console)
        << false << false << "" << 1;
    row("--console with answers",
        {"--console", "--answer", "pots=c", "--answer", "save-new=n", "/auto"}, true,
        TMode::Console)
        << false << false << "" << 2;
    row("--show", {"--show"}, true, TMode::Show) << false << false << "" << 0;
    // --show is chosen even without a display.
    row("--show --json", {"--json", "--show"}, false, TMode::Show) << true << false << "" << 0;
    row("--apply", {"--apply", "site.json"}, true, TMode::Apply)
        << false << false << "site.json" << 0;
    // "-" is taken as the apply file's name, and the order of the options does not matter.
    row("--apply with --dry-run and --json", {"--dry-run", "--apply", "-", "--json"}, false,
        TMode::Apply)
        << true << true << "-" << 0;
    // When --help wins, the "x" after --apply is not kept as ApplyFile.
    row("--help takes any option", {"--apply", "x", "--console", "/auto", "--help"}, true,
        TMode::Help)
        << false << false << "" << 0;
    row("-h", {"-h"}, true, TMode::Help) << false << false << "" << 0;
    row("--help before --version", {"--version", "--help"}, true, TMode::Help)
        << false << false << "" << 0;
    // --json and --dry-run are accepted here without error but leave Json and DryRun false.
    row("--version takes any option", {"--json", "--version", "--dry-run"}, true, TMode::Version)
        << false << false << "" << 0;
}

void TestCommandLine::choosesMode()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, display);
    QFETCH(int, mode);
    QFETCH(bool, json);
    QFETCH(bool, dryRun);
    QFETCH(QString, applyFile);
    QFETCH(int, answers);

    const TCommandLine line = ParseCommandLine(arguments, display);
    QCOMPARE(line.Error, QString());
    QCOMPARE(int(line.Mode), mode);
    QCOMPARE(line.Json, json);
    QCOMPARE(line.DryRun, dryRun);
    QCOMPARE(line.ApplyFile, applyFile);
    QCOMPARE(line.Answers.size(), answers);
    // The parser keeps the full argument list unchanged.
    QCOMPARE(line.Arguments, arguments);
}

// An option out of place is a usage error naming it; when several are, the
// first in the order --dry-run, --json, --show, --console, --answer, a switch.
void TestCommandLine::refusesMisplacedOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    const QString json = QStringLiteral("--json is used only with --show or --apply; see --help");
    const QString dryRun = QStringLiteral("--dry-run is used only with --apply; see --help");
    QTest::newRow("--json alone") << QStringList{"--json"} << json;
    QTest::newRow("--json with --console") << QStringList{"--console", "--json"} << json;
    QTest::newRow("--json with --answer")
        << QStringList{"--json", "--answer", "pots=maybe"} << json;
    QTest::newRow("--json with a switch") << QStringList{"/auto", "--json"} << json;
    QTest::newRow("--dry-run alone") << QStringList{"--dry-run"} << dryRun;
    // The --dry-run error comes first even when --json is written before it.
    QTest::newRow("--dry-run before --json") << QStringList{"--json", "--dry-run"} << dryRun;
    QTest::newRow("--dry-run with --show") << QStringList{"--show", "--dry-run"} << dryRun;
    // --dry-run's error also wins over the clash between --show and --console.
    QTest::newRow("--dry-run before --show's clash")
        << QStringList{"--show", "--console", "--dry-run"} << dryRun;

    QTest::newRow("--show with --console")
        << QStringList{"--show", "--console"} << "--console cannot be used with --show; see --help";
    QTest::newRow("--show with --answer") << QStringList{"--show", "--answer", "pots=yes"}
                                          << "--answer cannot be used with --show; see --help";
    // The clash with --show is reported before the malformed answer "nothing" would be; alone,
    // "--answer pots" gives the missing-answer error further on.
    QTest::newRow("--show with --answer that answers nothing")
        << QStringList{"--answer", "nothing", "--show"}
        << "--answer cannot be used with --show; see --help";
    // "-auto" counts as a switch, and the message always names /auto, whichever switch was given.
    QTest::newRow("--show with a switch")
        << QStringList{"--show", "-auto"}
        << "a switch such as /auto cannot be used with --show; see --help";
    // --console is reported before --answer, whatever their order in the list.
    QTest::newRow("--show: --console before --answer")
        << QStringList{"--answer", "pots=yes", "--console", "--show"}
        << "--console cannot be used with --show; see --help";

    // With both modes named, the error names --show as the one out of place beside --apply.
    QTest::newRow("--apply with --show") << QStringList{"--show", "--apply", "-"}
                                         << "--show cannot be used with --apply; see --help";
    QTest::newRow("--apply with --show and --json")
        << QStringList{"--apply", "-", "--show", "--json"}
        << "--show cannot be used with --apply; see --help";
    QTest::newRow("--apply with --console") << QStringList{"--apply", "-", "--console"}
                                            << "--console cannot be used with --apply; see --help";
    QTest::newRow("--apply with --answer") << QStringList{"--apply", "-", "--answer", "pots=yes"}
                                           << "--answer cannot be used with --apply; see --help";
    QTest::newRow("--apply with a switch")
        << QStringList{"--apply", "-", "/ShowIntro"}
        << "a switch such as /auto cannot be used with --apply; see --help";
    // --answer is reported before the switch, although the switch comes first in the list.
    QTest::newRow("--apply: --answer before a switch")
        << QStringList{"/auto", "--apply", "-", "--answer", "pots=yes"}
        << "--answer cannot be used with --apply; see --help";

    QTest::newRow("--apply without its file")
        << QStringList{"--apply"} << "Missing value after '--apply'; see --help";
    QTest::newRow("an unknown option")
        << QStringList{"--show", "--frob"} << "unknown option \"--frob\"; see --help";
    // Without its "/" or "-", a switch is an unknown argument, not an unknown option.
    QTest::newRow("a switch without its slash")
        << QStringList{"auto"} << "unknown argument \"auto\"; see --help";
    QTest::newRow("an answer without its button")
        << QStringList{"--answer", "pots"}
        << "--answer pots: the answer is missing (KEY=ANSWER, ANSWER one of y/yes, n/no, o/ok or "
           "c/cancel); see --help";
    // The renumber question offers only OK and Cancel, so yes is refused.
    QTest::newRow("an answer the question does not offer")
        << QStringList{"--console", "--answer", "renumber=yes"}
        << "--answer renumber=yes: the question renumber offers OK/Cancel; see --help";
}

void TestCommandLine::refusesMisplacedOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);

    // A usage error must not depend on whether a display exists.
    for (const bool display : {true, false}) {
        const TCommandLine line = ParseCommandLine(arguments, display);
        QCOMPARE(line.Error, error);
    }
}

// The parser needs no application object, so the tests run without one.
QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
