// The built program's --apply, run as a child process in a scratch prefix:
// the saved bytes, the backup, a second run that changes nothing, the dry
// run, the statuses and what goes to standard output and standard error.

#include "support/hostiletext.h"
#include "support/testsupport.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>

namespace {

const QString Program = QStringLiteral(LW_BINARY_DIR "/src/logger-wizard");

struct TRun
{
    bool Finished = false;
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

TRun Run(const TScratchPrefix &prefix, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WINEPREFIX"), prefix.Path());
    process.setProcessEnvironment(environment);
    process.start(Program, arguments);
    TRun run;
    if (!process.waitForStarted())
        return run;
    process.write(input);
    process.closeWriteChannel();
    // A guard against a program that hangs, not a measure of speed.
    run.Finished = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit;
    run.ExitCode = process.exitCode();
    run.Out = process.readAllStandardOutput();
    run.Err = process.readAllStandardError();
    return run;
}

QStringList Apply(const QString &file)
{
    return {QStringLiteral("--apply"), file};
}

} // namespace

class TestApplyProgram : public QObject
{
    Q_OBJECT

private slots:
    void appliesOnceAndThenFindsNothingToChange();
    void dryRunWritesNothing();
    void showOutputThroughStandardInputChangesNothing_data();
    void showOutputThroughStandardInputChangesNothing();
    void faultsAreReportedAndWriteNothing_data();
    void faultsAreReportedAndWriteNothing();
};

void TestApplyProgram::appliesOnceAndThenFindsNothingToChange()
{
    const TScratchPrefix prefix;
    QVERIFY(prefix.IsValid() && prefix.PutIni(Fixture(QStringLiteral("apply-pq5.ini"))));
    const QString plan = FixturePath(QStringLiteral("apply-plan.json"));

    const TRun first = Run(prefix, Apply(plan));
    QVERIFY(first.Finished);
    QCOMPARE(first.Err, QByteArray());
    QCOMPARE(first.ExitCode, 0);
    QCOMPARE(first.Out, QByteArray(R"(Line01 LineName: "Front Desk" -> "Reception"
Line01 EnableCallAnalysis: false -> true
Line02 Mode: "Disable" -> "VOX"
Line02 Timeout: 4 -> 20
Line03 Mode: "Complex" -> "VOX"
Line03 Timeout: 4 -> 10
Line06 Mode: "VOX" -> "Complex"
Line06 Timeout: 20 -> 4
Line06 LineName: "" -> "Door phone"
Line06 TriggerLevel: -30 -> -15
logger.ini saved (10 changes on 4 lines).
)"));
    QCOMPARE(prefix.Ini(), Fixture(QStringLiteral("apply-pq5-saved.ini")));
    QCOMPARE(ReadBytes(prefix.BackupPath(0)), Fixture(QStringLiteral("apply-pq5.ini")));

    const TRun second = Run(prefix, Apply(plan));
    QVERIFY(second.Finished);
    QCOMPARE(second.ExitCode, 0);
    QCOMPARE(second.Out, QByteArray("logger.ini unchanged.\n"));
    QCOMPARE(prefix.Ini(), Fixture(QStringLiteral("apply-pq5-saved.ini")));
    QVERIFY(!QFile::exists(prefix.BackupPath(1)));
}

void TestApplyProgram::dryRunWritesNothing()
{
    const TScratchPrefix prefix;
    QVERIFY(prefix.IsValid() && prefix.PutIni(Fixture(QStringLiteral("apply-pq5.ini"))));
    const TRun run = Run(prefix, Apply(FixturePath(QStringLiteral("apply-plan.json"))) +
                                     QStringList{QStringLiteral("--dry-run")});
    QVERIFY(run.Finished);
    QCOMPARE(run.ExitCode, 0);
    QVERIFY(run.Out.startsWith("Line01 LineName: \"Front Desk\" -> \"Reception\"\n"));
    QVERIFY(run.Out.endsWith("\nDry run: logger.ini not written (10 changes on 4 lines).\n"));
    QCOMPARE(prefix.Ini(), Fixture(QStringLiteral("apply-pq5.ini")));
    QVERIFY(!QFile::exists(prefix.BackupPath(0)));
}

void TestApplyProgram::showOutputThroughStandardInputChangesNothing_data()
{
    AddHostileTextRows();
}

// --show --json prints every text so exactly that --apply reads back the
// same: nothing to change, nothing written, no backup, whatever the file.
void TestApplyProgram::showOutputThroughStandardInputChangesNothing()
{
    QFETCH(QByteArray, ini);
    const TScratchPrefix prefix;
    QVERIFY(prefix.IsValid() && prefix.PutIni(ini));
    const TRun show = Run(prefix, {QStringLiteral("--show"), QStringLiteral("--json")});
    QVERIFY(show.Finished);
    QCOMPARE(show.ExitCode, 0);
    const TRun apply = Run(prefix, Apply(QStringLiteral("-")), show.Out);
    QVERIFY(apply.Finished);
    QCOMPARE(apply.Err, QByteArray());
    QCOMPARE(apply.ExitCode, 0);
    QCOMPARE(apply.Out, QByteArray("logger.ini unchanged.\n"));
    QCOMPARE(prefix.Ini(), ini);
    QVERIFY(!QFile::exists(prefix.BackupPath(0)));
}

void TestApplyProgram::faultsAreReportedAndWriteNothing_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("errors");

    const QString faults = FixturePath(QStringLiteral("apply-faults.json"));
    QTest::newRow("faults in the description")
        << "apply-pq5.ini" << Apply(faults) << QByteArray()
        << QStringLiteral("logger-wizard: %1: Lines[1].Mode: \"Fax\" is not a mode of this logger "
                          "(PQ5): VOX, Disable, LoopStart, Complex\n"
                          "logger-wizard: %1: Lines[2].Line: there is no row \"Line09\": the rows "
                          "are Line01 to Line08\n"
                          "logger-wizard: nothing was written\n")
               .arg(faults)
               .toUtf8();
    QTest::newRow("invalid JSON on standard input")
        << "apply-pq5.ini" << Apply(QStringLiteral("-")) << QByteArray("{\"Lines\": [\n  {]}")
        << QByteArray("logger-wizard: standard input:2:4: invalid JSON: unterminated object\n"
                      "logger-wizard: nothing was written\n");
    const QString missing = QStringLiteral(LW_BINARY_DIR "/no-such-plan.json");
    QTest::newRow("a file that cannot be read")
        << "apply-pq5.ini" << Apply(missing) << QByteArray()
        << QStringLiteral("logger-wizard: %1: cannot be read: No such file or directory\n")
               .arg(missing)
               .toUtf8();
    QTest::newRow("no file named")
        << "apply-pq5.ini" << QStringList{QStringLiteral("--apply")} << QByteArray()
        << QByteArray("logger-wizard: Missing value after '--apply'; see --help\n");
    QTest::newRow("no logger installed")
        << QString() << Apply(QStringLiteral("-")) << QByteArray("{}")
        << QByteArray("logger-wizard: no logger is installed: ");
    QTest::newRow("a FIFO at logger.ini")
        << QStringLiteral("fifo") << Apply(QStringLiteral("-")) << QByteArray("{}")
        << QByteArray("logger-wizard: logger.ini is a FIFO, not a file\n");
}

void TestApplyProgram::faultsAreReportedAndWriteNothing()
{
    QFETCH(QString, ini);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, errors);

    const TScratchPrefix prefix;
    const bool fifo = ini == u"fifo";
    QVERIFY(prefix.IsValid());
    if (fifo)
        QVERIFY(::mkfifo(QFile::encodeName(prefix.IniPath()).constData(), 0600) == 0);
    else
        QVERIFY(ini.isEmpty() || prefix.PutIni(Fixture(ini)));
    const TRun run = Run(prefix, arguments, input);
    QVERIFY(run.Finished);
    QCOMPARE(run.ExitCode, 2);
    QCOMPARE(run.Out, QByteArray());
    QVERIFY2(run.Err.startsWith(errors), run.Err.constData());
    if (!ini.isEmpty() && !fifo)
        QCOMPARE(prefix.Ini(), Fixture(ini));
    QVERIFY(!QFile::exists(prefix.BackupPath(0)));
}

QTEST_GUILESS_MAIN(TestApplyProgram)
#include "tst_applyprogram.moc"
