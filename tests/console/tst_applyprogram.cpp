// The built program's --apply, run as a child process in a scratch prefix:
// the saved bytes, the backup, a second run that changes nothing, the dry
// run, the statuses and what goes to standard output and standard error.

#include "support/hostiletext.h"
#include "support/testsupport.h"

#include "platform/profile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>

namespace {

// Runs the built logger-wizard binary as a child process with WINEPREFIX set to a TScratchPrefix.
// Each run gets arguments and optional standard input, and the tests check the exit code, both
// output streams, the saved logger.ini and its numbered backups. Run gathers one child's results
// into a TRun, Apply builds the --apply arguments, and Report parses --json output into one
// object. Each test makes its own prefix, puts a fixture ini there, and runs the program one or
// more times in sequence. Later runs therefore see what earlier ones wrote.
const QString Program = QStringLiteral(LW_BINARY_DIR "/src/logger-wizard");

// Finished is true only when the child started, exited within the timeout and ended normally. If
// it never started, ExitCode keeps -1.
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
    // WINEPREFIX is the only change to the inherited environment. It points each run at the
    // scratch prefix, so the saved file and backups are looked for there.
    environment.insert(QStringLiteral("WINEPREFIX"), prefix.Path());
    process.setProcessEnvironment(environment);
    process.start(Program, arguments);
    TRun run;
    // If the start fails, the run is returned with Finished false, and every caller's QVERIFY on
    // Finished then fails.
    if (!process.waitForStarted())
        return run;
    // Input is written and the channel closed even when empty. A run reading the plan from
    // standard input ("-") thus gets end of file instead of waiting for more.
    process.write(input);
    process.closeWriteChannel();
    // A guard against a program that hangs, not a measure of speed.
    run.Finished = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit;
    // Both streams are read only after exit. QProcess keeps the output buffered until then.
    run.ExitCode = process.exitCode();
    run.Out = process.readAllStandardOutput();
    run.Err = process.readAllStandardError();
    return run;
}

QStringList Apply(const QString &file)
{
    return {QStringLiteral("--apply"), file};
}

const QStringList Json = {QStringLiteral("--json")};
const QStringList DryRun = {QStringLiteral("--dry-run")};

// A parse failure or a non-object only logs a warning with the raw output, and an empty object is
// returned. The caller's value comparisons then fail and show what was expected.
QJsonObject Report(const TRun &run)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(run.Out, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qWarning("not one JSON object: %s", run.Out.constData());
    return document.object();
}

} // namespace

class TestApplyProgram : public QObject
{
    Q_OBJECT

private slots:
    void appliesOnceAndThenFindsNothingToChange();
    void dryRunWritesNothing();
    void jsonReportsEveryKeyAsTheFileGetsIt_data();
    void jsonReportsEveryKeyAsTheFileGetsIt();
    void jsonReportsFaults();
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

    // The same plan is applied twice. The first run lists every change, saves, and keeps the
    // original as backup 0. The second run finds the file already matching.
    const TRun first = Run(prefix, Apply(plan));
    QVERIFY(first.Finished);
    // Standard error must stay empty, because a successful run reports only on standard output.
    QCOMPARE(first.Err, QByteArray());
    QCOMPARE(first.ExitCode, 0);
    // Every key the save changed, the rows the file lacked and the mode it
    // writes in its own letter case among them.
    QCOMPARE(first.Out, QByteArray(R"([Line01] ChannelName: "Front Desk" -> "Reception"
[Line01] CallAnalysis: "No" -> "Yes"
[Line02] Mode: "Disable" -> "VOX"
[Line02] VoxTimeout: "4" -> "20"
[Line03] Mode: "Complex" -> "VOX"
[Line03] VoxTimeout: "4" -> "10"
[Line04] Mode: "LoopStart" -> "Loopstart"
[Line06] ChannelName: (none) -> "Door phone"
[Line06] Mode: (none) -> "Complex"
[Line06] MaxMegabytes: (none) -> "100"
[Line06] VoxTimeout: (none) -> "4"
[Line06] VoxTriggerLevel: (none) -> "-15"
[Line06] CallAnalysis: (none) -> "No"
[Line07] ChannelName: (none) -> ""
[Line07] Mode: (none) -> "VOX"
[Line07] MaxMegabytes: (none) -> "100"
[Line07] VoxTimeout: (none) -> "20"
[Line07] VoxTriggerLevel: (none) -> "-30"
[Line07] CallAnalysis: (none) -> "No"
[Line08] ChannelName: (none) -> ""
[Line08] Mode: (none) -> "VOX"
[Line08] MaxMegabytes: (none) -> "100"
[Line08] VoxTimeout: (none) -> "20"
[Line08] VoxTriggerLevel: (none) -> "-30"
[Line08] CallAnalysis: (none) -> "No"
logger.ini saved (25 changes in 7 sections, backup logger.000).
)"));
    // The saved bytes and the backup are compared in full against fixtures, so any byte the save
    // alters beyond the listed changes fails here.
    QCOMPARE(prefix.Ini(), Fixture(QStringLiteral("apply-pq5-saved.ini")));
    QCOMPARE(ReadBytes(prefix.BackupPath(0)), Fixture(QStringLiteral("apply-pq5.ini")));

    const TRun second = Run(prefix, Apply(plan));
    QVERIFY(second.Finished);
    QCOMPARE(second.ExitCode, 0);
    // The unchanged run prints only this one line and leaves the saved bytes as the first run
    // wrote them.
    QCOMPARE(second.Out, QByteArray("logger.ini unchanged.\n"));
    QCOMPARE(prefix.Ini(), Fixture(QStringLiteral("apply-pq5-saved.ini")));
    // No backup at index 1: a run that changes nothing makes no further backup.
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
    // Only the first change line and the closing summary are checked. The summary's counts, 25
    // changes in 7 sections, match the real run in the previous test.
    QVERIFY(run.Out.startsWith("[Line01] ChannelName: \"Front Desk\" -> \"Reception\"\n"));
    QVERIFY(run.Out.endsWith("\nDry run: logger.ini not written (25 changes in 7 sections).\n"));
    // The file keeps the fixture's bytes and no backup appears, so the dry run only reports.
    QCOMPARE(prefix.Ini(), Fixture(QStringLiteral("apply-pq5.ini")));
    QVERIFY(!QFile::exists(prefix.BackupPath(0)));
}

// The dry run lists what the run then changes; each change's old value is
// the file's before and its new value the file's after; a second run
// changes nothing and makes no backup.
void TestApplyProgram::jsonReportsEveryKeyAsTheFileGetsIt_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QByteArray>("plan");
    QTest::addColumn<QStringList>("shown"); // "section|key|old|new" among the changes

    QTest::newRow("rows the file lacks, a mode in the program's letter case")
        << "apply-pq5.ini" << Fixture(QStringLiteral("apply-plan.json"))
        << QStringList{"Line04|Mode|LoopStart|Loopstart", "Line07|ChannelName||"};
    // The old value is empty where the file lacked a key, as in "System|SetBlankFieldToNone||No".
    // The ChannelName entry gives a new value shorter than the old text.
    QTest::newRow("a T1 made ISDN PRI, a name cut to its width")
        << "apply-t1std.ini"
        << QByteArray(R"({"IsdnPri": 1, "Lines": [{"Line": "Line02", "LineName": "Dispatch"}]})")
        << QStringList{"System|SetBlankFieldToNone||No",
                       "RKUT1|T1Type|Standard|ISDNPRI",
                       "System|NumberFieldOnIn||Called",
                       "Line24|Mode||disable",
                       "Line48|Mode||Disable",
                       "Line01|ChannelName|Main switchboard trunk to the city exchange|Main "
                       "switchboard trunk to the city ",
                       "Line01|Mode|VOX|vox",
                       "Line02|ChannelName|Trunk 02|Dispatch",
                       "Line02|SignPattern||11xx"};
    // A plan with no Lines array can still change System keys, including one the file lacks:
    // MinDiskFreeSpace goes from absent to 800.
    QTest::newRow("the minimum free space")
        << "apply-pq5.ini"
        << QByteArray(R"({"UseRelativeMinFreeSpace": false, "MinDiskFreeSpace": 800})")
        << QStringList{"System|UseRelativeMinFreeSpace|Yes|No", "System|MinDiskFreeSpace||800"};
}

void TestApplyProgram::jsonReportsEveryKeyAsTheFileGetsIt()
{
    QFETCH(QString, fixture);
    QFETCH(QByteArray, plan);
    QFETCH(QStringList, shown);

    const TScratchPrefix prefix;
    QVERIFY(prefix.IsValid() && prefix.PutIni(Fixture(fixture)));
    const QByteArray original = prefix.Ini();

    // The plan comes on standard input. The dry run with --json must report changed true, saved
    // false and a null backup, and leave the file and backups untouched.
    const TRun dry = Run(prefix, Apply(QStringLiteral("-")) + Json + DryRun, plan);
    QVERIFY(dry.Finished);
    QCOMPARE(dry.ExitCode, 0);
    QCOMPARE(dry.Err, QByteArray());
    const QJsonObject preview = Report(dry);
    QCOMPARE(preview.value("changed"), QJsonValue(true));
    QCOMPARE(preview.value("saved"), QJsonValue(false));
    QCOMPARE(preview.value("backup"), QJsonValue(QJsonValue::Null));
    QCOMPARE(prefix.Ini(), original);
    QVERIFY(!QFile::exists(prefix.BackupPath(0)));

    // The real run gets the same plan through the same channel, so its report can be compared with
    // the dry run's.
    const TRun real = Run(prefix, Apply(QStringLiteral("-")) + Json, plan);
    QVERIFY(real.Finished);
    QCOMPARE(real.ExitCode, 0);
    const QJsonObject report = Report(real);
    QCOMPARE(report.value("changed"), QJsonValue(true));
    QCOMPARE(report.value("saved"), QJsonValue(true));
    QCOMPARE(report.value("backup"), QJsonValue(QStringLiteral("logger.000")));
    QCOMPARE(report.value("conflicts"), QJsonValue(QJsonArray()));
    QCOMPARE(report.value("errors"), QJsonValue(QJsonArray()));
    const QJsonArray changes = report.value("changes").toArray();
    // The real run's change list must equal the dry run's, so the preview lists exactly what gets
    // written.
    QCOMPARE(preview.value("changes").toArray(), changes);

    // Both files are parsed with TProfileDocument so each reported change is checked against the
    // bytes. The old value must be absent exactly when the JSON old is null, and must equal it
    // otherwise. The new value must be what the saved file now holds.
    const Platform::TProfileDocument before = Platform::TProfileDocument::FromBytes(original);
    const Platform::TProfileDocument after = Platform::TProfileDocument::FromBytes(prefix.Ini());
    QStringList listed;
    for (const QJsonValue &value : changes) {
        const QJsonObject change = value.toObject();
        const QString section = change.value("section").toString();
        const QString key = change.value("key").toString();
        const QJsonValue old = change.value("old");
        QCOMPARE(before.Value(section, key).has_value(), !old.isNull());
        QCOMPARE(before.Value(section, key).value_or(QString()), old.toString());
        QCOMPARE(after.Value(section, key), std::optional(change.value("new").toString()));
        listed << QStringList{section, key, old.toString(), change.value("new").toString()}.join(
            u'|');
    }
    // The shown entries are checked only for presence. A null old becomes empty when joined, so
    // "Line07|ChannelName||" matches a key added with an empty value.
    for (const QString &change : shown)
        QVERIFY2(listed.contains(change), qPrintable(change));

    // A third run with the same plan must find nothing to change and make no backup at index 1.
    const TRun again = Run(prefix, Apply(QStringLiteral("-")) + Json, plan);
    QVERIFY(again.Finished);
    QCOMPARE(again.ExitCode, 0);
    const QJsonObject second = Report(again);
    QCOMPARE(second.value("changed"), QJsonValue(false));
    QCOMPARE(second.value("changes"), QJsonValue(QJsonArray()));
    QCOMPARE(second.value("backup"), QJsonValue(QJsonValue::Null));
    QVERIFY(!QFile::exists(prefix.BackupPath(1)));
}

// Faults go to standard error as in the text report, and into the object.
void TestApplyProgram::jsonReportsFaults()
{
    const TScratchPrefix prefix;
    QVERIFY(prefix.IsValid() && prefix.PutIni(Fixture(QStringLiteral("apply-pq5.ini"))));
    // The plan has a MinDiskFreeSpace value and a Line09 row, which the apply-pq5.ini fixture
    // lacks (its rows end at Line08, per the faults rows below). The whole plan is rejected, and
    // three errors are expected.
    const TRun run = Run(prefix, Apply(QStringLiteral("-")) + Json,
                         R"({"MinDiskFreeSpace": 100, "Lines": [{"Line": "Line09"}]})");
    QVERIFY(run.Finished);
    // Exit code 2 marks a rejected plan, as in every row of the faults test.
    QCOMPARE(run.ExitCode, 2);
    const QJsonObject report = Report(run);
    QCOMPARE(report.value("changed"), QJsonValue(false));
    QCOMPARE(report.value("saved"), QJsonValue(false));
    QStringList errors;
    // Each JSON error, given the program-name prefix and a trailing newline, must rebuild standard
    // error byte for byte. The two reports thus carry the same text in the same order.
    for (const QJsonValue &error : report.value("errors").toArray())
        errors << QStringLiteral("logger-wizard: ") + error.toString() + u'\n';
    QCOMPARE(errors.size(), 3);
    QVERIFY(errors.first().startsWith("logger-wizard: standard input: MinDiskFreeSpace: "));
    QCOMPARE(errors.join(QString()).toUtf8(), run.Err);
    // The file keeps the fixture's bytes and no backup appears, so nothing was written.
    QCOMPARE(prefix.Ini(), Fixture(QStringLiteral("apply-pq5.ini")));
    QVERIFY(!QFile::exists(prefix.BackupPath(0)));
}

void TestApplyProgram::showOutputThroughStandardInputChangesNothing_data()
{
    // The rows come from the shared hostile-text set, and each supplies the ini column that the
    // test fetches.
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
    // The --show --json output is piped unchanged into --apply -. Any text that fails the round
    // trip shows up as a change, an error or altered bytes.
    const TRun apply = Run(prefix, Apply(QStringLiteral("-")), show.Out);
    QVERIFY(apply.Finished);
    QCOMPARE(apply.Err, QByteArray());
    QCOMPARE(apply.ExitCode, 0);
    // The text report names no change at all, so every value read back matched the file.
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

    // The expected errors are a prefix, because the test uses startsWith. A row may give only the
    // start of a message, as the no-logger row does.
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
    // The position 2:4 points into the second line of the input, where the brace-bracket pair
    // breaks the object.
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
    // --apply without a value fails during argument parsing, before any plan or file is read.
    QTest::newRow("no file named")
        << "apply-pq5.ini" << QStringList{QStringLiteral("--apply")} << QByteArray()
        << QByteArray("logger-wizard: Missing value after '--apply'; see --help\n");
    // An empty ini column means no logger.ini is put into the prefix.
    QTest::newRow("no logger installed")
        << QString() << Apply(QStringLiteral("-")) << QByteArray("{}")
        << QByteArray("logger-wizard: no logger is installed: ");
    // "fifo" is a marker the test turns into a named pipe at logger.ini, not a fixture name.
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
    // Every fault exits with 2 and leaves standard output empty, so scripts see errors only on
    // standard error.
    QCOMPARE(run.ExitCode, 2);
    QCOMPARE(run.Out, QByteArray());
    QVERIFY2(run.Err.startsWith(errors), run.Err.constData());
    // The fixture is compared only when one was put there, since with no file or a FIFO there are
    // no bytes to compare.
    if (!ini.isEmpty() && !fifo)
        QCOMPARE(prefix.Ini(), Fixture(ini));
    // No backup at index 0 in any row, so a fault never leaves a copy behind.
    QVERIFY(!QFile::exists(prefix.BackupPath(0)));
}

// No GUI application object is created, because the tests only start child processes and read
// files.
QTEST_GUILESS_MAIN(TestApplyProgram)
#include "tst_applyprogram.moc"
