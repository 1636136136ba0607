// The built program in its terminal front-end, run as a child process in a
// scratch prefix with scripted input (or through a pseudo-terminal, as a
// person types); the saved logger.ini is compared byte for byte with an
// expected file.
//
// The disk figures come from the real volume of the temporary folder. The
// scenarios do not depend on them: the fixtures use automatic minimum free
// space (or answer the first minimum-free-space question Yes) and quotas of
// 10 MB per line, so neither the later minimum-free-space questions nor the
// recordings-only question come. The disk-size notice depends on the
// volume's size; a script needs no line for it.

#include "support/testsupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <vector>

#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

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
    QString Errors;
};

// Runs the program without a display, all input given at once; environment
// holds variables to set on top of the test's own.
TRun Run(const TScratchPrefix &prefix, const QStringList &arguments, const QString &input,
         const QMap<QString, QString> &environment = {})
{
    QProcess process;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(QStringLiteral("WINEPREFIX"), prefix.Path());
    variables.remove(QStringLiteral("DISPLAY"));
    variables.remove(QStringLiteral("WAYLAND_DISPLAY"));
    variables.remove(QStringLiteral("COLUMNS"));
    for (auto it = environment.begin(); it != environment.end(); ++it)
        variables.insert(it.key(), it.value());
    process.setProcessEnvironment(variables);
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
    run.Errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The program on a pseudo-terminal of 80 x 24, typed at as a person would:
// each line goes in once the prompt that takes it has been printed. A "dumb"
// terminal is read line by line; any other is edited through libedit.
class TTerminalRun
{
public:
    TTerminalRun(const TScratchPrefix &prefix, const QStringList &arguments,
                 const QByteArray &term = "dumb")
    {
        QList<QByteArray> environment = {"WINEPREFIX=" + QFile::encodeName(prefix.Path()),
                                         "TERM=" + term, "NO_COLOR=1", "PATH=/usr/bin:/bin"};
        QList<QByteArray> args = {QFile::encodeName(Program)};
        for (const QString &argument : arguments)
            args << argument.toLocal8Bit();
        std::vector<char *> argv;
        for (QByteArray &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<char *> envp;
        for (QByteArray &variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        winsize size{};
        size.ws_row = 24;
        size.ws_col = 80;
        m_pid = forkpty(&m_fd, nullptr, nullptr, &size);
        if (m_pid == 0) {
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
    }
    ~TTerminalRun()
    {
        if (m_pid > 0 && !m_reaped) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_fd >= 0)
            close(m_fd);
    }
    TTerminalRun(const TTerminalRun &) = delete;
    TTerminalRun &operator=(const TTerminalRun &) = delete;

    bool Started() const { return m_pid > 0 && m_fd >= 0; }
    // Waits for the prompt's next showing after what was already seen.
    bool WaitFor(const QByteArray &prompt)
    {
        const QDeadlineTimer guard(30000);
        for (;;) {
            const qsizetype at = m_output.indexOf(prompt, m_seen);
            if (at >= 0) {
                m_seen = at + prompt.size();
                return true;
            }
            if (!ReadSome(guard))
                return false;
        }
    }
    bool Type(const QByteArray &keys)
    {
        return write(m_fd, keys.constData(), size_t(keys.size())) == keys.size();
    }
    // Reads to the end of the output; the exit status, -1 when it did not end.
    int Finish()
    {
        const QDeadlineTimer guard(30000);
        while (ReadSome(guard)) {
        }
        int status = 0;
        if (waitpid(m_pid, &status, 0) != m_pid)
            return -1;
        m_reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    QString Output() const { return QString::fromUtf8(m_output); }

private:
    bool ReadSome(const QDeadlineTimer &guard)
    {
        pollfd ready{m_fd, POLLIN, 0};
        if (poll(&ready, 1, int(guard.remainingTime())) <= 0)
            return false;
        std::array<char, 4096> buffer{};
        const ssize_t got = read(m_fd, buffer.data(), buffer.size());
        if (got <= 0)
            return false; // the program closed the terminal
        m_output.append(buffer.data(), got);
        return true;
    }

    pid_t m_pid = -1;
    int m_fd = -1;
    bool m_reaped = false;
    QByteArray m_output;
    qsizetype m_seen = 0;
};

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
    void scriptLineThatFitsNoPrompt_data();
    void scriptLineThatFitsNoPrompt();
    void usageErrors_data();
    void usageErrors();
    void helpListsStatusesAndKeys();
    void interactiveSession();
    void endOfInputOnATerminalAnswersOnePrompt();
    void keysAtATerminal_data();
    void keysAtATerminal();
    void gridFitsTheTerminal_data();
    void gridFitsTheTerminal();
    void unattendedRunShowsTheWindowFirst();
    void textReachesTheFileAsTheRecorderReadsIt_data();
    void textReachesTheFileAsTheRecorderReadsIt();
    void noDisplayStartsTheTerminal_data();
    void noDisplayStartsTheTerminal();
};

namespace {

// The whole set-up by key: no line of input depends on which questions the
// file and the disk bring.
const QStringList ByKey = {QStringLiteral("--console"), QStringLiteral("/auto"),
                           QStringLiteral("--answer"),  QStringLiteral("min-free-auto=yes"),
                           QStringLiteral("--answer"),  QStringLiteral("pots=y"),
                           QStringLiteral("--answer"),  QStringLiteral("call-analysis=YES"),
                           QStringLiteral("--answer"),  QStringLiteral("save-new=yes")};

} // namespace

void TestConsoleProgram::unattendedSave_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    const QStringList autoRun = {QStringLiteral("--console"), QStringLiteral("/auto")};
    // POTS Yes, call analysis Yes, line settings Ok, save Yes.
    QTest::newRow("capable logger, POTS lines") << "pq12.ini" << autoRun << "y\ny\nok\ny\n"
                                                << "pq12-auto-pots.ini";
    // The recording folder is on a missing drive: the folder warning comes at
    // start-up (No: go on) and the disk counts as unreadable. PRI Yes, save Yes.
    QTest::newRow("T1 made ISDN PRI") << "t1.ini" << autoRun << "n\ny\ny\n"
                                      << "t1-pri.ini";
    // The same set-up by key on two files, one of which asks about the
    // minimum free space first, gives the same bytes.
    QTest::newRow("by key, free space automatic already") << "pq12.ini" << ByKey << "ok\n"
                                                          << "pq12-auto-pots.ini";
    QTest::newRow("by key, free space asked") << "pq12-manual.ini" << ByKey << "ok\n"
                                              << "pq12-auto-pots.ini";
    // The end of input closes the line settings window; the run still ends
    // by saving.
    QTest::newRow("by key, input ran out before the save") << "pq12-manual.ini" << ByKey << ""
                                                           << "pq12-auto-pots.ini";
}

void TestConsoleProgram::unattendedSave()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, arguments);
    QFETCH(QString, input);
    QFETCH(QString, expected);

    const TScratchPrefix prefix;
    QVERIFY(Furnish(prefix, fixture));
    if (!EnoughFreeSpace(prefix))
        QSKIP("less than 1 GiB free beside the scratch prefix");
    const TRun run = Run(prefix, arguments, input);
    QVERIFY(run.Finished);
    QCOMPARE(run.ExitCode, 0);
    QVERIFY2(
        run.Output.endsWith(QStringLiteral("Save new settings?\n"
                                           "save-new: [Yes]/No? ") +
                            (arguments.contains(QStringLiteral("--answer")) ? QStringLiteral("yes")
                                                                            : QStringLiteral("y")) +
                            QStringLiteral("\nSaved logger.ini (backup logger.000).\n")),
        qPrintable(run.Output));
    QVERIFY(run.Errors.isEmpty());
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
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("errors"); // the line on standard error, without the program's name

    const QStringList console = {QStringLiteral("--console")};
    const QStringList autoRun = {QStringLiteral("--console"), QStringLiteral("/auto")};
    const QString notSaved = QStringLiteral("the /auto run ended without saving: ");
    // An unattended run is there to save: whatever ends it short of that
    // ends with 3 and says why.
    QTest::newRow("unattended, POTS question cancelled")
        << "pq12.ini" << autoRun << "c\n"
        << "Are these POTS Lines?"
        << "Lines> " << 3 << notSaved + "pots was answered Cancel";
    QTest::newRow("unattended, save answered No")
        << "pq12.ini" << autoRun << "y\ny\nok\nn\n"
        << "Save new settings?"
        << "Main> " << 3 << notSaved + "save-new was answered No";
    QTest::newRow("unattended, save answered No by key")
        << "pq12.ini"
        << autoRun + QStringList{QStringLiteral("--answer"), QStringLiteral("save-new=no")}
        << "y\ny\nok\n"
        << "Save new settings?"
        << "Main> " << 3 << notSaved + "save-new was answered No";
    QTest::newRow("unattended, introduction answered No")
        << "pq12.ini"
        << QStringList{QStringLiteral("--console"), QStringLiteral("-AUTO"),
                       QStringLiteral("/showintro")}
        << "n\n"
        << "This utility will aid"
        << "POTS" << 3 << notSaved + "intro was answered No";
    QTest::newRow("unattended, exit at the recording folder warning")
        << "t1.ini" << autoRun << "y\n"
        << "The recording path does not exist!"
        << "PRI-ISDN" << 3
        << notSaved + "missing-folder was answered Yes: the recording folder Q:\\Recordings "
                      "does not exist";
    QTest::newRow("unattended, unknown device")
        << "unknown.ini" << autoRun << ""
        << "Recording Path:"
        << "Confirm" << 3
        << notSaved + "the logger model is unknown to this program (device type ZZ9)";
    QTest::newRow("unattended, no logger")
        << "" << autoRun << ""
        << "The logger does not seem to be installed on this system."
        << "Confirm" << 3 << notSaved + "the logger does not seem to be installed (";
    QTest::newRow("changes given up at Exit")
        << "pq12.ini" << console << "l\nset 1 Mode disable\nok\nx\nn\n"
        << "Save Changes?"
        << "Main> " << 0 << "";
    QTest::newRow("exit at the recording folder warning") << "t1.ini" << console << "\n"
                                                          << "The recording path does not exist!"
                                                          << "Main> " << 0 << "";
    // The end of input is the close box or Cancel; the status tells the
    // script when that left its set-up unsaved, and standard error where.
    QTest::newRow("end of input in the main window, nothing changed") << "pq12.ini" << console << ""
                                                                      << "Main> "
                                                                      << "Save Changes?" << 0 << "";
    QTest::newRow("end of input at a notice")
        << "" << console << ""
        << "The logger does not seem to be installed on this system."
        << "Main> " << 0 << "";
    QTest::newRow("end of input at a question")
        << "pq12.ini" << autoRun << ""
        << "Are these POTS Lines?"
        << "Lines> " << 3
        << notSaved + "the input ran out at the prompt \"pots: Yes/[No]/Cancel?\"; pots was "
                      "answered Cancel";
    QTest::newRow("end of input in the line settings window")
        << "pq12.ini" << autoRun << "y\ny\nset 1 Mode disable\n"
        << "Save new settings?"
        << "Main> " << 3
        << notSaved + "the input ran out at the prompt \"Lines>\"; save-new was closed without "
                      "an answer";
    QTest::newRow("end of input in the renumber dialog")
        << "pq12.ini" << console << "lines\nrenumber\nCh\n"
        << "Number [01]: "
        << "Save Changes?" << 3
        << "the input ran out at the prompt \"Number [01]:\", with changes unsaved";
}

void TestConsoleProgram::runsThatLeaveTheFileAlone()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, arguments);
    QFETCH(QString, input);
    QFETCH(QString, shown);
    QFETCH(QString, notShown);
    QFETCH(int, exitCode);
    QFETCH(QString, errors);

    const TScratchPrefix prefix;
    QVERIFY(Furnish(prefix, fixture));
    if (!EnoughFreeSpace(prefix))
        QSKIP("less than 1 GiB free beside the scratch prefix");
    const TRun run = Run(prefix, arguments, input);
    QVERIFY(run.Finished);
    QCOMPARE(run.ExitCode, exitCode);
    const qsizetype at = run.Output.lastIndexOf(shown);
    QVERIFY2(at >= 0, qPrintable(run.Output));
    QVERIFY2(!run.Output.mid(at).contains(notShown), qPrintable(run.Output));
    if (errors.isEmpty()) {
        QCOMPARE(run.Errors, QString());
    } else {
        // One line, naming the program.
        QVERIFY2(run.Errors.startsWith(QStringLiteral("logger-wizard: ") + errors),
                 qPrintable(run.Errors));
        QCOMPARE(run.Errors.count(u'\n'), 1);
        QVERIFY(run.Errors.endsWith(u'\n'));
    }
    if (fixture.isEmpty())
        QVERIFY(!QFile::exists(prefix.IniPath()));
    else
        QCOMPARE(prefix.Ini(), Fixture(fixture));
    QVERIFY(!QFile::exists(prefix.BackupPath(0)));
}

// A script line that the prompt it meets does not take ends the run with
// status 2 and one line on standard error; nothing is saved after it.
void TestConsoleProgram::scriptLineThatFitsNoPrompt_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("error");

    const QStringList console = {QStringLiteral("--console")};
    const QStringList autoRun = {QStringLiteral("--console"), QStringLiteral("/auto")};
    // The answers written for pq12.ini, given to a file that asks about the
    // minimum free space first: each answer shifts by one.
    QTest::newRow("shifted: OK meets a question")
        << "pq12-manual.ini" << autoRun << "y\ny\nok\ny\n"
        << "input line 3 does not fit the prompt \"call-analysis: Yes/[No]?\": \"ok\"";
    // And the other way round.
    QTest::newRow("shifted: an answer meets the grid")
        << "pq12.ini" << autoRun << "y\ny\ny\nok\ny\n"
        << "input line 3 does not fit the prompt \"Lines>\": \"y\"";
    QTest::newRow("unknown command") << "pq12.ini" << console << "frobnicate\ns\n"
                                     << "input line 1 does not fit the prompt \"Main>\": "
                                        "\"frobnicate\"";
    QTest::newRow("refused set, then save")
        << "pq12.ini" << console << "l\nset 1 Mode disable\nset 99 Mode VOX\nok\ns\n"
        << "input line 3 does not fit the prompt \"Lines>\": \"set 99 Mode VOX\" (Row \"99\" "
           "does not exist: rows are 1 to 24.)";
    // The line is reported with its control characters made visible.
    QTest::newRow("a control character in a name")
        << "text.ini" << console << "l\nset 1 LineName A\r[Zz]\rB\nok\ns\n"
        << "\"set 1 LineName A^M[Zz]^MB\" (LineName does not accept this text: The control "
           "character U+000D cannot be used in text.)";
    // So is the value quoted in the refusal.
    QTest::newRow("a control character in a refused value")
        << "text.ini" << console << "l\nset 1 Timeout 5\x1b[31m\nok\ns\n"
        << "(Timeout does not accept \"5^[[31m\": a whole number from 0 to 99.)";
    QTest::newRow("a name the code page cannot hold")
        << "text.ini" << console
        << QString::fromUtf8("l\nset 3 LineName \xC5\x81\xC3\xB3"
                             "d\xC5\xBA\nok\ns\n")
        << QString::fromUtf8("cannot be stored in logger.ini, which is in Windows-1252.");
}

void TestConsoleProgram::scriptLineThatFitsNoPrompt()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, arguments);
    QFETCH(QString, input);
    QFETCH(QString, error);

    const TScratchPrefix prefix;
    QVERIFY(Furnish(prefix, fixture));
    if (!EnoughFreeSpace(prefix))
        QSKIP("less than 1 GiB free beside the scratch prefix");
    const TRun run = Run(prefix, arguments, input);
    QVERIFY(run.Finished);
    QCOMPARE(run.ExitCode, 2);
    QVERIFY2(run.Errors.startsWith(QStringLiteral("logger-wizard: input line ")) &&
                 run.Errors.contains(error) && run.Errors.count(u'\n') == 1,
             qPrintable(run.Errors));
    QCOMPARE(prefix.Ini(), Fixture(fixture));
    QVERIFY(!QFile::exists(prefix.BackupPath(0)));
}

// A usage error names the argument at fault, points to --help and starts
// nothing.
void TestConsoleProgram::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("error");

    QTest::newRow("unknown option") << QStringList{"--console", "--frob"} << ""
                                    << "unknown option \"--frob\"; see --help";
    QTest::newRow("an escape sequence in an option is shown, not sent")
        << QStringList{"--console", "--fr\x1b[2Job"} << ""
        << "unknown option \"--fr^[[2Job\"; see --help";
    QTest::newRow("unknown option with one dash and a value")
        << QStringList{"-frob=1", "--console"} << ""
        << "unknown option \"-frob\"; see --help";
    QTest::newRow("--json without --show")
        << QStringList{"--json"} << ""
        << "--json is used only with --show or --apply; see --help";
    QTest::newRow("--show with a switch") << QStringList{"--show", "/auto"} << ""
                                          << "a switch such as /auto cannot be used with --show";
    QTest::newRow("a switch without its slash") << QStringList{"--console", "auto"} << ""
                                                << "unknown argument \"auto\"; see --help";
    QTest::newRow("a switch the recorder does not have")
        << QStringList{"--console", "/silent"} << ""
        << "unknown argument \"/silent\"; see --help";
    QTest::newRow("answer to no question")
        << QStringList{"--console", "--answer", "pots-lines=yes"} << ""
        << "--answer pots-lines=yes: no question has the key \"pots-lines\"; see --help";
    QTest::newRow("answer the question does not offer")
        << QStringList{"--console", "--answer", "call-analysis=cancel"} << ""
        << "--answer call-analysis=cancel: the question call-analysis offers Yes/No; see --help";
    QTest::newRow("answer not a button") << QStringList{"--console", "--answer", "pots=maybe"} << ""
                                         << "--answer pots=maybe: the question pots offers "
                                            "Yes/No/Cancel; see --help";
    QTest::newRow("answer without its value") << QStringList{"--console", "--answer"} << ""
                                              << "Missing value after '--answer'; see --help";
    QTest::newRow("--dry-run without --apply") << QStringList{"--console", "--dry-run"} << ""
                                               << "--dry-run is used only with --apply";
    QTest::newRow("--apply with --show") << QStringList{"--apply", "-", "--show"} << ""
                                         << "--show cannot be used with --apply";
    QTest::newRow("--apply with a switch") << QStringList{"--apply", "-", "/auto"} << ""
                                           << "a switch such as /auto cannot be used with --apply";
}

void TestConsoleProgram::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, display);
    QFETCH(QString, error);

    const TScratchPrefix prefix;
    QVERIFY(Furnish(prefix, QStringLiteral("pq12.ini")));
    QMap<QString, QString> environment;
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    const TRun run = Run(prefix, arguments, QStringLiteral("y\ny\nok\ny\n"), environment);
    QVERIFY(run.Finished);
    QCOMPARE(run.ExitCode, 2);
    QVERIFY2(run.Errors.startsWith(QStringLiteral("logger-wizard: ")) &&
                 run.Errors.contains(error) && run.Errors.count(u'\n') == 1,
             qPrintable(run.Errors));
    QVERIFY2(run.Output.isEmpty(), qPrintable(run.Output));
    QCOMPARE(prefix.Ini(), Fixture(QStringLiteral("pq12.ini")));
}

void TestConsoleProgram::helpListsStatusesAndKeys()
{
    const TScratchPrefix prefix;
    const TRun run = Run(prefix, {QStringLiteral("--console"), QStringLiteral("--help")}, {});
    QVERIFY(run.Finished);
    QCOMPARE(run.ExitCode, 0);
    for (const char *expected :
         {"Exit status:", "  2  usage error", "  3  terminal only", "--answer KEY=ANSWER",
          "ANSWER: y/yes, n/no, o/ok or c/cancel", "KEY: intro, missing-folder, min-free-auto",
          "call-analysis, save-new, save-changes, discard-row,"})
        QVERIFY2(run.Output.contains(QLatin1String(expected)), expected);
    for (const QString &line : run.Output.split(u'\n'))
        QVERIFY2(line.size() <= 80, qPrintable(line));
}

void TestConsoleProgram::interactiveSession()
{
    const TScratchPrefix prefix;
    QVERIFY(Furnish(prefix, QStringLiteral("rku9a.ini")));
    if (!EnoughFreeSpace(prefix))
        QSKIP("less than 1 GiB free beside the scratch prefix");
    const QString script = QStringLiteral("?\n"
                                          "wizard\n"
                                          "y\n" // minimum free space automatic: Yes
                                          "\n"  // POTS lines: the default, Yes
                                          "n\n" // call analysis: No
                                          "renumber\n"
                                          "Ch\n"
                                          "007\n"
                                          "-A\n"
                                          "ok\n"
                                          "set 2 NotUsed on\n"
                                          "set 3 Type Radio\n"
                                          "set Line04 Mode disable\n"
                                          "set 10 not used off\n"
                                          "set 5 Timeout 150\n"
                                          "set 6 Line Name Front desk\n"
                                          "set 7 \"POTS Line\" off\n"
                                          "help\n"
                                          "ok\n"
                                          "save\n"
                                          "quit\n");
    const TRun run = Run(prefix, {QStringLiteral("--console")}, script);
    QVERIFY(run.Finished);
    QCOMPARE(run.ExitCode, 0);
    QVERIFY2(run.Output.startsWith(QStringLiteral("\nTavrin Voxenta   Ver. 1.8.0\n"
                                                  "  Application Version: 5.2.1\n"
                                                  "  Logger Model:        RK-9U\n"
                                                  "  Recording Path:      C:\\Recordings\n")),
             qPrintable(run.Output));
    for (const char *expected : {"  help, ?    this list", "\nRecording disk C:\\Recordings: ",
                                 "min-free-auto: [Yes]/No? y\n", "pots: [Yes]/No/Cancel? \n",
                                 "renumber: OK/Cancel? ok\n", "Lines> help\n\nCommands\n",
                                 "  NotUsed (Not Used)                    on, off, yes or no\n"})
        QVERIFY2(run.Output.contains(QLatin1String(expected)), expected);
    // Saved, with a line saying so; Exit asks nothing.
    QVERIFY2(run.Output.endsWith(
                 QStringLiteral("Main> save\nSaved logger.ini (backup logger.000).\nMain> quit\n")),
             qPrintable(run.Output));
    CompareWithExpected(prefix.Ini(), QStringLiteral("rku9a-session.ini"));
    QCOMPARE(ReadBytes(prefix.BackupPath(0)), Fixture(QStringLiteral("rku9a.ini")));
}

// On a terminal a person gets a hint and the prompt again, and Ctrl-D
// answers only the prompt where it is pressed: at Lines> it closes the
// window, and the edits made there are still there to save.
void TestConsoleProgram::endOfInputOnATerminalAnswersOnePrompt()
{
    const TScratchPrefix prefix;
    QVERIFY(Furnish(prefix, QStringLiteral("pq12.ini")));
    TTerminalRun terminal(prefix, {QStringLiteral("--console")});
    QVERIFY(terminal.Started());
    const QByteArray ctrlD("\x04");
    QVERIFY(terminal.WaitFor("Main> "));
    QVERIFY(terminal.Type("l\n"));
    QVERIFY(terminal.WaitFor("Lines> "));
    QVERIFY(terminal.Type("set 1 Mode disable\n"));
    QVERIFY(terminal.WaitFor("Lines> "));
    QVERIFY(terminal.Type("set 99 Mode VOX\n"));
    QVERIFY(terminal.WaitFor("Row \"99\" does not exist: rows are 1 to 24."));
    QVERIFY(terminal.WaitFor("Lines> "));
    QVERIFY(terminal.Type(ctrlD));
    QVERIFY2(terminal.WaitFor("Main> "), qPrintable(terminal.Output()));
    QVERIFY(terminal.Type("frobnicate\n"));
    QVERIFY(
        terminal.WaitFor("Unknown command \"frobnicate\"; type help for the list of commands."));
    QVERIFY(terminal.WaitFor("Main> "));
    QVERIFY(terminal.Type("x\n"));
    QVERIFY(terminal.WaitFor("save-changes: [Yes]/No? "));
    QVERIFY(terminal.Type("y\n"));
    QVERIFY(terminal.WaitFor("Saved logger.ini (backup logger.000)."));
    QCOMPARE(terminal.Finish(), 0);
    QVERIFY2(prefix.Ini().contains("[Line01]\r\nChannelName=Trunk 01\r\nMode=Disable\r\n"),
             prefix.Ini().constData());
    QCOMPARE(ReadBytes(prefix.BackupPath(0)), Fixture(QStringLiteral("pq12.ini")));
}

// Keys typed at a terminal, and what the program shows for them. Each row
// walks to its prompt (a prompt to wait for, then the keys typed there, in
// turn); the row's own keys come last.
void TestConsoleProgram::keysAtATerminal_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QByteArrayList>("steps");
    QTest::addColumn<QByteArray>("shown");

    const QByteArrayList lines = {"Main> ", "l\r", "Lines> "};
    const QByteArrayList saveQuestion = {
        "Main> ", "l\r", "Lines> ", "ok\r", "Main> ", "x\r", "save-changes: [Yes]/No? "};
    const QString rku = QStringLiteral("rku9a.ini");
    const QByteArray row1 = ">  1  Line01  Trunk 01  Phone  VOX        ";
    QTest::newRow("Left moves into the line")
        << rku << lines + QByteArrayList{"set 1 Timeout 5\x1b[D7\r"} << row1 + "75";
    QTest::newRow("Home and End") << rku << lines + QByteArrayList{"et 1 Timeout 6\x1b[Hs\x1b[F6\r"}
                                  << row1 + "66";
    QTest::newRow("Up brings back the line before")
        << rku
        << lines + QByteArrayList{"set 1 Timeout 7\r", "Lines> ",
                                  "\x1b[A\x7f"
                                  "8\r"}
        << row1 + "8 ";
    QTest::newRow("Tab completes a command")
        << rku << lines + QByteArrayList{"ren\t\r"} << QByteArray("Prefix [Line]: ");
    QTest::newRow("Tab completes a field and a value")
        << rku << lines + QByteArrayList{"set 3 mo\tloo\t\r"}
        << QByteArray(">  3  Line03  Trunk 03  Phone  LoopStart  20");
    QTest::newRow("Tab lists the values")
        << rku << lines + QByteArrayList{"set 4 Type \t"} << QByteArray("Phone  Radio");
    QTest::newRow("Ctrl-L clears the screen")
        << rku << lines + QByteArrayList{"\x0c"} << QByteArray("\x1b[H\x1b[2J");
    QTest::newRow("show FROM-TO")
        << rku << lines + QByteArrayList{"show 23-24\r"}
        << QByteArray("   #  Line    Name      Type   Mode       Timeout  Analysis  "
                      "Line  Used\r\n  23  Line23  Trunk 23");
    QTest::newRow("a clamped value says so") << rku << lines + QByteArrayList{"set 5 Timeout 150\r"}
                                             << QByteArray("Timeout 150 is above 99: set to 99");
    // The terminal runs without LANG, in the C locale; its text is UTF-8.
    QTest::newRow("a letter beyond ASCII is taken as typed")
        << rku << lines + QByteArrayList{"set 6 LineName Caf\xC3\xA9 \xC3\xBC\r"}
        << QByteArray("Line06  Caf\xC3\xA9 \xC3\xBC");
    // Pasted, a C1 control is a character to refuse, not a key to obey.
    QTest::newRow("a C1 control is refused, not taken for a key")
        << rku << lines + QByteArrayList{"set 7 LineName ab\xC2\x9F\r"}
        << QByteArray("The control character U+009F");
    QTest::newRow("Enter shows the default it chose")
        << rku << saveQuestion + QByteArrayList{"\r"} << QByteArray("Yes\r\nSaved logger.ini");
    QTest::newRow("Ctrl-D at Save Changes?")
        << rku << saveQuestion + QByteArrayList{"\x04"} << QByteArray("logger.ini was not saved.");
    // The T1's wizard shows no line settings window.
    QTest::newRow("changes of a wizard wait to be saved")
        << "t1.ini" << QByteArrayList{"missing-folder: ", "n\r", "Main> ",          "w\r",
                                      "t1-isdn: ",        "n\r", "call-analysis: ", "n\r"}
        << QByteArray(
               "The wizard's changes are not saved yet: save (s) writes them to logger.ini.");
}

void TestConsoleProgram::keysAtATerminal()
{
    QFETCH(QString, fixture);
    QFETCH(QByteArrayList, steps);
    QFETCH(QByteArray, shown);

    const TScratchPrefix prefix;
    QVERIFY(Furnish(prefix, fixture));
    TTerminalRun terminal(prefix, {QStringLiteral("--console")}, "xterm");
    QVERIFY(terminal.Started());
    for (qsizetype i = 0; i + 1 < steps.size(); i += 2) {
        QVERIFY2(terminal.WaitFor(steps[i]), qPrintable(terminal.Output()));
        QVERIFY(terminal.Type(steps[i + 1]));
    }
    QVERIFY2(terminal.WaitFor(shown), qPrintable(terminal.Output()));
}

// The grid is laid out for the terminal's width, 80 columns when output is
// piped without COLUMNS; every row stays on one line.
void TestConsoleProgram::gridFitsTheTerminal_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("header"); // the grid's last header line

    const QString narrow = QStringLiteral("   #  Line    Name               Type   Mode       "
                                          "Timeout  Analysis  Line  Used");
    QTest::newRow("piped, width unknown") << "" << 80 << narrow;
    QTest::newRow("COLUMNS=80") << "80" << 80 << narrow;
    QTest::newRow("COLUMNS=132")
        << "132" << 132
        << "   #  Line    Line Name                       Line Type  Mode       Timeout  Enable "
           "Analysis  POTS Line  Not Used";
}

void TestConsoleProgram::gridFitsTheTerminal()
{
    QFETCH(QString, columns);
    QFETCH(int, width);
    QFETCH(QString, header);

    const TScratchPrefix prefix;
    QVERIFY(Furnish(prefix, QStringLiteral("rku9a.ini")));
    QMap<QString, QString> environment;
    if (!columns.isEmpty())
        environment.insert(QStringLiteral("COLUMNS"), columns);
    const TRun run = Run(prefix, {QStringLiteral("--console")},
                         QStringLiteral("l\nset 1 LineName Reception and front desk, east\nshow\n"
                                        "ok\nx\nn\n"),
                         environment);
    QVERIFY(run.Finished);
    QCOMPARE(run.ExitCode, 0);
    const QStringList lines = run.Output.split(u'\n');
    for (const QString &line : lines) {
        if (!line.startsWith(QStringLiteral("Lines> set")))
            QVERIFY2(line.size() <= width, qPrintable(line));
    }
    const qsizetype at = lines.lastIndexOf(header);
    QVERIFY2(at >= 0, qPrintable(run.Output));
    QVERIFY(lines.at(at + 1).startsWith(QStringLiteral(">  1  Line01  Reception and fr")));
    for (int row = 2; row <= 24; ++row)
        QVERIFY(lines.at(at + row).startsWith(
            QStringLiteral("  %1  Line%2").arg(row, 2).arg(row, 2, 10, QLatin1Char('0'))));
}

// As at an interactive start, the window comes before any question; the
// folder warning then says where the missing folder would be on this machine.
void TestConsoleProgram::unattendedRunShowsTheWindowFirst()
{
    const TScratchPrefix prefix;
    QVERIFY(Furnish(prefix, QStringLiteral("t1.ini")));
    // Wide enough for the temporary folder's path on one line.
    const TRun run =
        Run(prefix, {QStringLiteral("--console"), QStringLiteral("/auto")}, QStringLiteral("y\n"),
            {{QStringLiteral("COLUMNS"), QStringLiteral("500")}});
    QVERIFY(run.Finished);
    // Yes ends the unattended run unsaved.
    QCOMPARE(run.ExitCode, 3);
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
                                            "missing-folder: [Yes]/No? y\n"));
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
    // Refused text ends a script (see scriptLineThatFitsNoPrompt); what is
    // taken reaches the file in its code page.
    QTest::newRow("code page file")
        << "text.ini"
        << "l\n"
           "set 2 LineName Caf\xC3\xA9\n"
           "set 7 LineName " +
               QByteArray(70000, 'x') +
               "\n"
               "ok\nsave\nexit\n"
        << "text-saved.ini"
        << QStringList{QStringLiteral("  Application Version: 5.2^[]0;owned^G"),
                       QStringLiteral("(The line was longer than 65536 bytes: the rest of it was "
                                      "ignored.)")};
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

void TestConsoleProgram::noDisplayStartsTheTerminal_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("errors");

    QTest::newRow("no display") << QStringList() << QString() << QString();
    // A display number that no server listens on.
    QTest::newRow("a display that cannot be opened")
        << QStringList() << ":65000"
        << "logger-wizard: no window can be opened (could not connect to display :65000); using "
           "the terminal\n";
    QTest::newRow("a display name with an escape sequence")
        << QStringList() << ":65000\x1b[2J"
        << "logger-wizard: no window can be opened (could not connect to display :65000^[[2J); "
           "using the terminal\n";
    QTest::newRow("answers given, a display there")
        << QStringList{"--answer", "save-changes=no"} << ":65000" << QString();
}

void TestConsoleProgram::noDisplayStartsTheTerminal()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, display);
    QFETCH(QString, errors);

    const TScratchPrefix prefix;
    QVERIFY(Furnish(prefix, QStringLiteral("pq12.ini")));
    QMap<QString, QString> environment;
    if (!display.isEmpty()) {
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString());
    }
    const TRun run = Run(prefix, arguments, QStringLiteral("x\n"), environment);
    QVERIFY(run.Finished);
    QCOMPARE(run.Errors, errors);
    QCOMPARE(run.ExitCode, 0);
    QVERIFY2(run.Output.contains(QStringLiteral("Logger Model:        PQ12\n")),
             qPrintable(run.Output));
    QVERIFY(run.Output.endsWith(QStringLiteral("Main> x\n")));
}

QTEST_GUILESS_MAIN(TestConsoleProgram)
#include "tst_consoleprogram.moc"
