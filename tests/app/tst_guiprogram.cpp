// The windowed program from start to end, with every question answered by
// its default.

#include "testmachine.h"

#include <QProcess>
#include <QTest>

// Runs the real windowed program as a child process, once per data row, and judges it only by what
// it prints to standard output, its exit code and what it leaves in logger.ini and the backup.
class TestGuiProgram : public QObject
{
    Q_OBJECT

private slots:
    void run_data();
    void run();
};

// Each row gives the logger.ini fixture to put on the scratch machine, the command-line arguments,
// the expected output lines in order, and whether the run should have saved.
void TestGuiProgram::run_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("seen");
    QTest::addColumn<bool>("saved");

    // With no logger.ini, the program prints an error line and still exits with code 0.
    QTest::newRow("no logger, auto")
        << QString() << QStringList{"/auto"}
        << QStringList{"Error: The logger does not seem to be installed on this system.", "exit 0"}
        << false;
    QTest::newRow("unknown model, auto")
        << "unknown.ini" << QStringList{"/auto"} << QStringList{"exit 0"} << false;
    // The expected question holds a backslash followed by n, not a newline, so the whole question
    // stays on one line after the output is split on real newlines.
    QTest::newRow("PQ9, auto, defaults throughout")
        << "pq9.ini" << QStringList{"-AUTO"}
        << QStringList{"Confirm: Shall I set the minimum disk free to automatic mode?",
                       "Confirm: Are these POTS Lines?\\n\\nPlain Old Telephone Service lines come "
                       "directly from the TELCO and carry 48VDC.\\nIn these cases, detection of "
                       "when a "
                       "phone is in use, can be determined by the voltage on the line.",
                       "Confirm: Do you want to attempt automatic decoding caller ID and DTMF "
                       "(touch "
                       "tones)?",
                       "line settings window, height 465",
                       "Confirm: Save new settings?",
                       "exit 0"}
        << true;
}

void TestGuiProgram::run()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, seen);
    QFETCH(bool, saved);

    TTestMachine machine;
    // An empty fixture puts no logger.ini on the machine at all.
    if (!fixture.isEmpty())
        QVERIFY(machine.PutIni(Fixture(fixture)));
    QVERIFY(machine.MakeRecordingFolder());
    // The file is captured before the run, so the check after it can tell whether the program
    // wrote it.
    const QByteArray before = machine.Ini();

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the windowed program run with no display attached.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // Fixed disk figures in MB, so the questions asked do not depend on the disks of the machine
    // running the test.
    environment.insert("LW_TEST_DISK_MB", "200000,150000");
    program.setProcessEnvironment(environment);
    program.start(LW_GUI_RUNNER, arguments);
    // waitForFinished returns false after 60 000 ms, so a program stuck waiting for a click fails
    // the row instead of hanging the suite.
    QVERIFY(program.waitForFinished(60000));
    // SkipEmptyParts drops the empty piece after the final newline.
    const QStringList lines =
        QString::fromUtf8(program.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines, seen);
    QCOMPARE(program.exitCode(), 0);
    // The file changes and a backup appears together, and only in the rows that save.
    QCOMPARE(machine.Ini() != before, saved);
    QCOMPARE(QFile::exists(machine.BackupPath()), saved);
}

QTEST_GUILESS_MAIN(TestGuiProgram)
#include "tst_guiprogram.moc"
