// The built program in its terminal front-end, run as a child process in a
// scratch prefix with scripted input; the saved logger.ini is compared byte
// for byte with an expected file.
//
// The disk figures come from the real volume of the temporary folder. The
// scenarios do not depend on them: the fixtures use automatic minimum free
// space (or answer the first minimum-free-space question Yes) and quotas of
// 10 MB per line, so neither the later minimum-free-space questions nor the
// recordings-only question come. The disk-size notice depends on the volume's
// size, so every script puts a filler line "." where it may come: the notice
// takes it as its OK, or else the next question refuses it and asks again.

#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

const QString Program = QStringLiteral(LW_BINARY_DIR "/src/logger-wizard");

// The fixture as logger.ini (none: no logger installed) and the recording
// folder C:\Recordings.
bool Furnish(const TScratchPrefix &prefix, const QString &fixture)
{
    return prefix.IsValid() && QDir().mkpath(prefix.DriveC() + QStringLiteral("/Recordings")) &&
           (fixture.isEmpty() || prefix.PutIni(Fixture(fixture)));
}

struct TRun
{
    bool Finished = false;
    int ExitCode = -1;
    QString Output;
};

// Runs the program without a display, all input given at once.
TRun Run(const TScratchPrefix &prefix, const QStringList &arguments, const QString &input)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WINEPREFIX"), prefix.Path());
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(Program, arguments);
    TRun run;
    if (!process.waitForStarted())
        return run;
    process.write(input.toUtf8());
    process.closeWriteChannel();
    // A guard against a program that hangs, not a measure of speed.
    run.Finished = process.waitForFinished(120000);
    run.ExitCode = process.exitCode();
    run.Output = QString::fromUtf8(process.readAllStandardOutput());
    return run;
}

// Byte for byte, but reporting the first line that differs.
void CompareWithExpected(const QByteArray &actual, const QString &expectedName)
{
    const QByteArray expected = Fixture(expectedName);
    QVERIFY2(!expected.isEmpty(), qPrintable(expectedName));
    const QList<QByteArray> actualLines = actual.split('\n');
    const QList<QByteArray> expectedLines = expected.split('\n');
    for (qsizetype i = 0; i < qMin(actualLines.size(), expectedLines.size()); ++i) {
        if (actualLines[i] != expectedLines[i]) {
            qWarning("line %d of %s", int(i + 1), qPrintable(expectedName));
            QCOMPARE(actualLines[i], expectedLines[i]);
        }
    }
    QCOMPARE(actualLines.size(), expectedLines.size());
    QCOMPARE(actual, expected);
}

// The scripts' quotas must stay below 80 % of the free space.
bool EnoughFreeSpace(const TScratchPrefix &prefix)
{
    return QStorageInfo(prefix.Path()).bytesAvailable() > qint64(1) << 30;
}

} // namespace

class TestConsoleProgram : public QObject
{
    Q_OBJECT

private slots:
    void unattendedSave_data();
    void unattendedSave();
    void runsThatLeaveTheFileAlone_data();
    void runsThatLeaveTheFileAlone();
    void interactiveSession();
    void unattendedRunShowsTheWindowFirst();
    void textReachesTheFileAsTheRecorderReadsIt_data();
    void textReachesTheFileAsTheRecorderReadsIt();
    void noDisplayStartsTheTerminal();
};

void TestConsoleProgram::unattendedSave_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // Filler, POTS Yes, call analysis Yes, line settings Ok, save Yes.
    QTest::newRow("capable logger, POTS lines") << "pq12.ini"
                                                << ".\ny\ny\nok\ny\n"
                                                << "pq12-auto-pots.ini";
    // The recording folder is on a missing drive: the folder warning comes at
    // start-up (No: go on) and the disk counts as unreadable. PRI Yes, save Yes.
    QTest::newRow("T1 made ISDN PRI") << "t1.ini"
                                      << "n\ny\ny\n"
                                      << "t1-pri.ini";
}

void TestConsoleProgram::unattendedSave()
{
    QFETCH(QString, fixture);
    QFETCH(QString, input);
    QFETCH(QString, expected);

    const TScratchPrefix prefix;
    QVERIFY(Furnish(prefix, fixture));
    if (!EnoughFreeSpace(prefix))
        QSKIP("less than 1 GiB free beside the scratch prefix");
    const TRun run = Run(prefix, {QStringLiteral("--console"), QStringLiteral("/auto")}, input);
    QVERIFY(run.Finished);
    QCOMPARE(run.ExitCode, 0);
    QVERIFY2(run.Output.contains(QStringLiteral("Save new settings?")), qPrintable(run.Output));
    CompareWithExpected(prefix.Ini(), expected);
    QCOMPARE(ReadBytes(prefix.BackupPath(0)), Fixture(fixture));
    QVERIFY(!QFile::exists(prefix.BackupPath(1)));
}

void TestConsoleProgram::runsThatLeaveTheFileAlone_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("shown");    // the last prompt the script meets
    QTest::addColumn<QString>("notShown"); // what must not come after it

    const QStringList console = {QStringLiteral("--console")};
    const QStringList autoRun = {QStringLiteral("--console"), QStringLiteral("/auto")};
    QTest::newRow("unattended, POTS question cancelled") << "pq12.ini" << autoRun << ".\nc\n"
                                                         << "Are these POTS Lines?"
                                                         << "Lines> ";
    QTest::newRow("unattended, save answered No") << "pq12.ini" << autoRun << ".\ny\ny\nok\nn\n"
                                                  << "Save new settings?"
                                                  << "Main> ";
    QTest::newRow("unattended, introduction answered No")
        << "pq12.ini"
        << QStringList{QStringLiteral("--console"), QStringLiteral("-AUTO"),
                       QStringLiteral("/showintro")}
        << "n\n"
        << "This utility will aid"
        << "POTS";
    QTest::newRow("end of input in the main window") << "pq12.ini" << console << ""
                                                     << "Main> "
                                                     << "Save Changes?";
    QTest::newRow("end of input at a question") << "pq12.ini" << autoRun << "."
                                                << "Are these POTS Lines?"
                                                << "Lines> ";
    QTest::newRow("end of input at a notice")
        << "" << console << ""
        << "The logger does not seem to be installed on this system."
        << "Main> ";
    QTest::newRow("end of input in the line settings window")
        << "pq12.ini" << autoRun << ".\ny\ny\nset 1 Mode disable\n"
        << "Save new settings?"
        << "Main> ";
    QTest::newRow("end of input in the renumber dialog")
        << "pq12.ini" << console << "lines\nrenumber\nCh\n"
        << "Number [01]: "
        << "Save Changes?";
    QTest::newRow("changes given up at Exit")
        << "pq12.ini" << console << "l\nset 1 Mode disable\nok\nx\nn\n"
        << "Save Changes?"
        << "Main> ";
    QTest::newRow("exit at the recording folder warning") << "t1.ini" << console << "\n"
                                                          << "The recording path does not exist!"
                                                          << "Main> ";
}

void TestConsoleProgram::runsThatLeaveTheFileAlone()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, arguments);
    QFETCH(QString, input);
    QFETCH(QString, shown);
    QFETCH(QString, notShown);

    const TScratchPrefix prefix;
    QVERIFY(Furnish(prefix, fixture));
    if (!EnoughFreeSpace(prefix))
        QSKIP("less than 1 GiB free beside the scratch prefix");
    const TRun run = Run(prefix, arguments, input);
    QVERIFY(run.Finished);
    QCOMPARE(run.ExitCode, 0);
    const qsizetype at = run.Output.lastIndexOf(shown);
    QVERIFY2(at >= 0, qPrintable(run.Output));
    QVERIFY2(!run.Output.mid(at).contains(notShown), qPrintable(run.Output));
    if (fixture.isEmpty())
        QVERIFY(!QFile::exists(prefix.IniPath()));
    else
        QCOMPARE(prefix.Ini(), Fixture(fixture));
    QVERIFY(!QFile::exists(prefix.BackupPath(0)));
}

void TestConsoleProgram::interactiveSession()
{
    const TScratchPrefix prefix;
    QVERIFY(Furnish(prefix, QStringLiteral("rku9a.ini")));
    if (!EnoughFreeSpace(prefix))
        QSKIP("less than 1 GiB free beside the scratch prefix");
    const QString script = QStringLiteral("help\n"
                                          "frobnicate\n"
                                          "wizard\n"
                                          ".\n" // filler for the disk-size notice
                                          "y\n" // minimum free space automatic: Yes
                                          "\n"  // POTS lines: the default, Yes
                                          "n\n" // call analysis: No
                                          "renumber\n"
                                          "Ch\n"
                                          "12345x\n" // refused: asked again
                                          "007\n"
                                          "-A\n"
                                          "ok\n"
                                          "set 2 NotUsed on\n"
                                          "set 3 Type Radio\n"
                                          "set 4 Mode disable\n"
                                          "set 10 notused off\n"
                                          "set 5 Timeout 150\n"
                                          "set 6 LineName Front desk\n"
                                          "set 7 PotsLine off\n"
                                          "set 99 Mode VOX\n"
                                          "ok\n"
                                          "save\n"
                                          "exit\n");
    const TRun run = Run(prefix, {QStringLiteral("--console")}, script);
    QVERIFY(run.Finished);
    QCOMPARE(run.ExitCode, 0);
    QVERIFY2(run.Output.startsWith(QStringLiteral("\nTavrin Voxenta   Ver. 1.8.0\n"
                                                  "  Application Version: 5.2.1\n"
                                                  "  Logger Model:        RK-9U\n"
                                                  "  Recording Path:      C:\\Recordings\n")),
             qPrintable(run.Output));
    for (const char *expected :
         {"Unknown command \"frobnicate\"; type help for the list of commands.",
          "[Yes]/No/Cancel? \n", "The number is up to five digits",
          "Row \"99\" does not exist: rows are 1 to 24."})
        QVERIFY2(run.Output.contains(QLatin1String(expected)), expected);
    // Saved, Exit asks nothing.
    QVERIFY(run.Output.endsWith(QStringLiteral("Main> save\nMain> exit\n")));
    CompareWithExpected(prefix.Ini(), QStringLiteral("rku9a-session.ini"));
    QCOMPARE(ReadBytes(prefix.BackupPath(0)), Fixture(QStringLiteral("rku9a.ini")));
}

// As at an interactive start, the window comes before any question; the
// folder warning then says where the missing folder would be on this machine.
void TestConsoleProgram::unattendedRunShowsTheWindowFirst()
{
    const TScratchPrefix prefix;
    QVERIFY(Furnish(prefix, QStringLiteral("t1.ini")));
    const TRun run =
        Run(prefix, {QStringLiteral("--console"), QStringLiteral("/auto")}, QStringLiteral("y\n"));
    QVERIFY(run.Finished);
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(run.Output, QStringLiteral("\nTavrin Voxenta   Ver. 1.8.0\n"
                                        "  Application Version: 5.2.1\n"
                                        "  Logger Model:        RK-T1\n"
                                        "  Recording Path:      Q:\\Recordings\n"
                                        "\nError\n"
                                        "The recording path does not exist!\n"
                                        "Please verify that the logger can record to the path:\n"
                                        "Q:\\Recordings\n"
                                        "Exit the wizard?\n"
                                        "(On this machine: ") +
                             prefix.Path() +
                             QStringLiteral("/dosdevices/q:/Recordings)\n"
                                            "[Yes]/No? y\n"));
    QCOMPARE(prefix.Ini(), Fixture(QStringLiteral("t1.ini")));
}

void TestConsoleProgram::textReachesTheFileAsTheRecorderReadsIt_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("shown"); // lines the output must hold

    const QByteArray smile("\xF0\x9F\x98\x80");
    // The recorder's AppVersion carries a terminal escape sequence; [Line04]
    // a quoted name with blanks; [Line05] and [Line06] call analysis on.
    QTest::newRow("code page file")
        << "text.ini"
        << "l\n"
           "set 1 LineName A\r[Zz]\rB\n"
           "set 2 LineName Caf\xC3\xA9\n"
           "set 3 LineName \xC5\x81\xC3\xB3"
           "d\xC5\xBA\n"
           "set 7 LineName " +
               QByteArray(70000, 'x') +
               "\n"
               "set 8 LineName Desk " +
               smile +
               "\n"
               "ok\nsave\nexit\n"
        << "text-saved.ini"
        << QStringList{
               QStringLiteral("  Application Version: 5.2^[]0;owned^G"),
               QStringLiteral("Lines> set 1 LineName A^M[Zz]^MB"),
               QStringLiteral("LineName does not accept this text: The control character U+000D "
                              "cannot be used in text."),
               QString::fromUtf8("LineName does not accept this text: The character \"\xC5\x81\" "
                                 "(U+0141) cannot be stored in logger.ini, which is in "
                                 "Windows-1252."),
               QStringLiteral("(The line was longer than 65536 bytes: the rest of it was "
                              "ignored.)"),
               QStringLiteral("LineName does not accept this text: The character \"") +
                   QString::fromUtf8(smile) +
                   QStringLiteral("\" (U+1F600) cannot be stored in logger.ini, which is in "
                                  "Windows-1252.")};
    // A UTF-8 file takes every character; the cut keeps the emoji whole.
    QTest::newRow("UTF-8 file") << "text-utf8.ini"
                                << "l\nset 1 LineName " + QByteArray(34, 'n') + smile +
                                       "zz\nset 2 LineName \xC5\x81\xC3\xB3"
                                       "d\xC5\xBA\n"
                                       "ok\nsave\nexit\n"
                                << "text-utf8-saved.ini" << QStringList{};
}

// What is typed reaches logger.ini as the recorder reads it back, what is
// refused changes nothing, and what the file says is written back as it was.
void TestConsoleProgram::textReachesTheFileAsTheRecorderReadsIt()
{
    QFETCH(QString, fixture);
    QFETCH(QByteArray, input);
    QFETCH(QString, expected);
    QFETCH(QStringList, shown);

    const TScratchPrefix prefix;
    QVERIFY(Furnish(prefix, fixture));
    const TRun run = Run(prefix, {QStringLiteral("--console")}, QString::fromUtf8(input));
    QVERIFY(run.Finished);
    QCOMPARE(run.ExitCode, 0);
    const QStringList output = run.Output.split(u'\n');
    for (const QString &line : shown)
        QVERIFY2(output.contains(line), qPrintable(line + QStringLiteral("\n\n") + run.Output));
    // Nothing from the file or the input reaches the terminal as a control
    // character, and no part of the long line is read as a command.
    QVERIFY(std::none_of(run.Output.begin(), run.Output.end(),
                         [](QChar c) { return c.unicode() < 0x20 && c != u'\n'; }));
    QVERIFY(!run.Output.contains(QStringLiteral("Unknown command")));
    CompareWithExpected(prefix.Ini(), expected);
}

void TestConsoleProgram::noDisplayStartsTheTerminal()
{
    const TScratchPrefix prefix;
    QVERIFY(Furnish(prefix, QStringLiteral("pq12.ini")));
    const TRun run = Run(prefix, {}, QStringLiteral("x\n"));
    QVERIFY(run.Finished);
    QCOMPARE(run.ExitCode, 0);
    QVERIFY2(run.Output.contains(QStringLiteral("Logger Model:        PQ12\n")),
             qPrintable(run.Output));
    QVERIFY(run.Output.endsWith(QStringLiteral("Main> x\n")));
}

QTEST_GUILESS_MAIN(TestConsoleProgram)
#include "tst_consoleprogram.moc"
