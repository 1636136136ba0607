// The save's write order and retry rule, through an injected INI writer that
// refuses chosen writes, and the busy-cursor guard around it.

#include "support/testsupport.h"

#include "platform/apperror.h"
#include "settings/hourglass.h"
#include "settings/linetable.h"
#include "settings/loggersettings.h"
#include "settings/settingutil.h"

#include <QtTest>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// What the fake writer saw, and which writes it refuses: a rule "Section" or
// "Section/Key" maps to the number of times it refuses (-1: always).
struct TWriterScript
{
    // Looked up first by section, then by "Section/Key"; each refusal lowers a positive count by
    // one, so 2 refuses the first two matching writes and lets later ones through, and a count of
    // 0 is a spent rule.
    QVariantMap Refusals;
    QStringList Writes;    // "Section/Key=Value", successful writes only
    int FlushRefusals = 0; // times the commit is refused (-1: always)
    // Runs once, at the first write the script sees across all writers, before any refusal is
    // checked; the tests use it to inspect the save's state at the moment writing starts.
    std::function<void()> OnFirstWrite;
};

// Records or refuses writes in a script it only refers to, so the script must outlive it; every
// writer the factory makes shares one script, which is how refusal counts carry over from one
// attempt to the next.
class TFakeWriter : public Platform::TProfileWriter
{
public:
    explicit TFakeWriter(TWriterScript &script) : m_script(script) {}

    void WriteString(const QString &section, const QString &key, const QString &value) override
    {
        // std::exchange empties the hook before calling it, so it fires once even though each
        // attempt may create a new writer.
        if (m_script.OnFirstWrite)
            std::exchange(m_script.OnFirstWrite, nullptr)();
        // The whole-section rule comes first, so {"System", -1} refuses every System key before
        // any key rule is consulted.
        for (const QString &rule : {section, section + QLatin1Char('/') + key}) {
            const auto refusal = m_script.Refusals.find(rule);
            if (refusal == m_script.Refusals.end() || refusal->toInt() == 0)
                continue;
            // Negative counts are never lowered, which is what makes -1 refuse forever.
            if (refusal->toInt() > 0)
                *refusal = refusal->toInt() - 1;
            // EAppError is the error kind the save retries; a refused write is not added to
            // Writes, so Writes lists only what landed.
            throw EAppError(QStringLiteral("refused"));
        }
        m_script.Writes << section + QLatin1Char('/') + key + QLatin1Char('=') + value;
    }

    // Counts like a write rule: FlushRefusals = 2 throws on the first two commits and returns on
    // the third.
    void Flush() override
    {
        if (m_script.FlushRefusals == 0)
            return;
        if (m_script.FlushRefusals > 0)
            --m_script.FlushRefusals;
        throw EAppError(QStringLiteral("cannot commit"));
    }

private:
    TWriterScript &m_script;
};

// A model on a file that does not exist (the load leaves the table alone),
// with `rows` rows and every save going to the fake writer.
struct TFakeSave
{
    // Lines is declared before Settings and so is built first, which the constructor's use of it
    // needs.
    explicit TFakeSave(int rows) : Settings(Lines, QStringLiteral("/nonexistent/logger.ini"))
    {
        // The path is ignored; every writer the save asks for, on each attempt, records into this
        // fixture's Script, so the fixture must live as long as the save runs.
        Settings.WriterFactory = [this](const QString &) {
            return std::make_unique<TFakeWriter>(Script);
        };
        // These values reach the file: MinDiskFreeSpace gives "System/MinDiskFreeSpace=5000" and
        // SimplePurgeMode gives "System/PurgeMode=Simple" among the expected writes.
        Settings.LoggerModel = 6;
        Settings.MinDiskFreeSpace = 5000;
        Settings.SimplePurgeMode = true;
        Lines.Open();
        // Row n gets "Ch n" and 100 + n megabytes, so row 2 writes "Line02/MaxMegabytes=102";
        // every row is VOX with a timeout of 20 and a trigger level of -30.
        for (int row = 1; row <= rows; ++row) {
            Lines.Append();
            Lines.SetString(TLineField::LineName, QStringLiteral("Ch %1").arg(row));
            Lines.SetString(TLineField::Mode, QStringLiteral("VOX"));
            Lines.SetInteger(TLineField::MaxMegabytes, 100 + row);
            Lines.SetInteger(TLineField::Timeout, 20);
            Lines.SetInteger(TLineField::TriggerLevel, -30);
            Lines.Post();
        }
        // Leaves the cursor on the first row, where a test's own edits start.
        Lines.First();
    }

    // A retried unit restarts from its first write, so the count of that write equals the number
    // of attempts the unit took.
    qsizetype Count(const QString &write) const { return Script.Writes.count(write); }

    TLineTable Lines;
    TLoggerSettings Settings;
    TWriterScript Script;
};

// Builds an expected trace list: Repeated("Retry", 3) gives three "Retry" entries, and a count of
// zero or less gives an empty list.
QStringList Repeated(const QString &text, qsizetype times)
{
    QStringList list;
    for (qsizetype i = 0; i < times; ++i)
        list << text;
    return list;
}

} // namespace

class TestSaveRetry : public QObject
{
    Q_OBJECT

private slots:
    void writeOrderOfIsdnPriT1();
    void sectionsNamedByPosition();
    void retriesUntilWritesLand_data();
    void retriesUntilWritesLand();
    void givenUpUnitsAreReportedAndLaterUnitsTriedOnce_data();
    void givenUpUnitsAreReportedAndLaterUnitsTriedOnce();
    void rowWithALineBreakIsRefusedWholeAndAtOnce_data();
    void rowWithALineBreakIsRefusedWholeAndAtOnce();
    void failedCommitIsReported();
    void refusedCommitIsRetried();
    void commitAfterAGivenUpUnitIsTriedOnce();
    void otherErrorsReachTheCallerWithCursorRestored();
    void hourglassNests();
};

// Cursor, backup, system keys with the data-channel defaults, then the rows.
void TestSaveRetry::writeOrderOfIsdnPriT1()
{
    // The scratch machine's System section names the device RKUT1, which becomes the section of
    // the T1 keys in the expected writes; its backup path is checked at the first write.
    TScratchPrefix machine;
    QVERIFY(machine.PutIni("[System]\nDevice=RKUT1\n"));
    TFakeSave save(2);
    save.Settings.IniFileName = GetLoggerIniPath();
    // This model with IsdnPri set brings in the RKUT1 keys, the Line24 and Line48 defaults and the
    // number-field keys listed below.
    save.Settings.LoggerModel = 12;
    save.Settings.IsdnPri = 1;
    // The second row gets call analysis on and its trigger level emptied, so its writes include
    // "Line02/VoxTriggerLevel=" with no value and "Line02/CallAnalysis=Yes".
    save.Lines.MoveTo(1);
    save.Lines.Edit();
    save.Lines.SetBoolean(TLineField::EnableCallAnalysis, true);
    save.Lines.Clear(TLineField::TriggerLevel);
    save.Lines.Post();
    int nestingAtFirstWrite = -1;
    bool backupBeforeFirstWrite = false;
    // Captures, at the first write, how many busy cursors are open and whether the backup is
    // already on disk.
    save.Script.OnFirstWrite = [&] {
        nestingAtFirstWrite = THourglass::NestingCount();
        backupBeforeFirstWrite = QFile::exists(machine.BackupPath(0));
    };

    QVERIFY(save.Settings.SaveSettings().Complete());

    const QStringList expected = {
        "System/SetBlankFieldToNone=No",
        "System/UseRelativeMinFreeSpace=No",
        "System/MinDiskFreeSpace=5000",
        "System/PurgeMode=Simple",
        "RKUT1/T1Type=ISDNPRI",
        "RKUT1/PRI_VOXMode=D_Channel",
        "Line24/CallAnalysis=No",
        "Line24/Mode=Disable",
        "Line24/VoxTimeout=0",
        "Line48/CallAnalysis=No",
        "Line48/Mode=Disable",
        "Line48/VoxTimeout=0",
        "System/NumberFieldOnIn=Called",
        "System/NumberFieldOnOut=Calling",
        "Line01/ChannelName=Ch 1",
        "Line01/Mode=VOX",
        "Line01/MaxMegabytes=101",
        "Line01/VoxTimeout=20",
        "Line01/VoxTriggerLevel=-30",
        "Line01/CallAnalysis=No",
        "Line01/SignPattern=11xx",
        "Line02/ChannelName=Ch 2",
        "Line02/Mode=VOX",
        "Line02/MaxMegabytes=102",
        "Line02/VoxTimeout=20",
        "Line02/VoxTriggerLevel=",
        "Line02/CallAnalysis=Yes",
        "Line02/SignPattern=11xx",
    };
    QCOMPARE(save.Script.Writes, expected);
    // One hourglass is open while writing and none after the save returns.
    QCOMPARE(nestingAtFirstWrite, 1);
    QVERIFY(backupBeforeFirstWrite);
    QCOMPARE(THourglass::NestingCount(), 0);
    // After the save the table is past its end, with the cursor still on the last row, index 1 of
    // 2.
    QVERIFY(save.Lines.Eof());
    QCOMPARE(save.Lines.RecNo(), 1);
}

// The row's position names its section, not its own label; three digits
// from 100 on.
void TestSaveRetry::sectionsNamedByPosition()
{
    // 100 rows reach a three-digit section; the first row's own Line field is set to "Line77" to
    // show the label is not used.
    TFakeSave save(100);
    save.Lines.First();
    save.Lines.Edit();
    save.Lines.SetString(TLineField::Line, QStringLiteral("Line77"));
    save.Lines.Post();

    QVERIFY(save.Settings.SaveSettings().Complete());

    // Collects each distinct "Line..." section in the order it first appears.
    QStringList sections;
    for (const QString &write : save.Script.Writes) {
        const QString section = write.section(QLatin1Char('/'), 0, 0);
        if (section.startsWith(u"Line") && !sections.contains(section))
            sections << section;
    }
    QCOMPARE(sections.size(), 100);
    QCOMPARE(sections.first(), QStringLiteral("Line01"));
    QCOMPARE(sections.at(8), QStringLiteral("Line09"));
    QCOMPARE(sections.at(9), QStringLiteral("Line10"));
    QCOMPARE(sections.at(98), QStringLiteral("Line99"));
    QCOMPARE(sections.last(), QStringLiteral("Line100"));
    // Without the ISDN settings only the four System keys come first, so the first row's first key
    // is the fifth write.
    QCOMPARE(save.Script.Writes.at(4), QStringLiteral("Line01/ChannelName=Ch 1"));
}

void TestSaveRetry::retriesUntilWritesLand_data()
{
    // refused is a rule for the fake writer, firstWriteOfUnit is the write counted to get the
    // number of attempts, and retryTraces is the expected number of "Retry" lines.
    QTest::addColumn<QString>("refused");
    QTest::addColumn<int>("refusals");
    QTest::addColumn<QString>("firstWriteOfUnit");
    QTest::addColumn<int>("retryTraces");

    // Two refusals mean three attempts and two pauses; a settings unit traces nothing.
    QTest::newRow("settings unit, refused twice")
        << "System/PurgeMode" << 2 << "System/SetBlankFieldToNone=No" << 0;
    QTest::newRow("line unit, refused twice")
        << "Line02/MaxMegabytes" << 2 << "Line02/ChannelName=Ch 2" << 2;
    // 149 refusals need 150 attempts, the most a unit gets, so the last attempt succeeds and the
    // save is complete.
    QTest::newRow("line unit, refused 149 times: the last attempt lands")
        << "Line02/CallAnalysis" << 149 << "Line02/ChannelName=Ch 2" << 149;
}

// Each failed attempt costs one 250 ms pause before the next and restarts the
// unit from its first write; a line unit traces "Retry" per failed attempt.
void TestSaveRetry::retriesUntilWritesLand()
{
    QFETCH(QString, refused);
    QFETCH(int, refusals);
    QFETCH(QString, firstWriteOfUnit);
    QFETCH(int, retryTraces);

    TPauseRecorder pauses;
    TTraceRecorder traces;
    TFakeSave save(3);
    save.Script.Refusals.insert(refused, refusals);

    QVERIFY(save.Settings.SaveSettings().Complete());

    // QList<int>(refusals, 250) holds one entry of 250 per refusal, so two refusals expect two
    // pauses of 250 ms.
    QCOMPARE(pauses.Pauses(), QList<int>(refusals, 250));
    // The unit's first write lands on every attempt because the refusal comes later in the unit: 2
    // refusals make it appear 3 times.
    QCOMPARE(save.Count(firstWriteOfUnit), refusals + 1);
    QCOMPARE(traces.Lines(), Repeated(QStringLiteral("Retry"), retryTraces));
    // The last row's writes land once, so retries stay within the refused unit.
    QCOMPARE(save.Count(QStringLiteral("Line03/CallAnalysis=No")), 1);
}

void TestSaveRetry::givenUpUnitsAreReportedAndLaterUnitsTriedOnce_data()
{
    QTest::addColumn<QVariantMap>("refusals");
    QTest::addColumn<QStringList>("failedUnits");
    QTest::addColumn<int>("retryTraces");
    QTest::addColumn<QStringList>("landedLines");

    // "System" refuses every key of that section; the settings unit fails without tracing, and
    // every row still lands.
    QTest::newRow("settings unit refused: the lines still land")
        << QVariantMap{{"System", -1}} << QStringList{"System"} << 0
        << QStringList{"Line01", "Line02", "Line03"};
    // The settings unit spends all 149 pauses; Line02, always refused, then gets one attempt and
    // one trace, and the rows either side of it land.
    QTest::newRow("settings unit and a later line refused")
        << QVariantMap{{"System/PurgeMode", -1}, {"Line02/Mode", -1}}
        << QStringList{"System", "Line02"} << 1 << QStringList{"Line01", "Line03"};
    // Line01 fails 150 times, giving 150 traces and 149 pauses; Line03 would land on a second try
    // but gets only one attempt, which adds the 151st trace.
    QTest::newRow("a line given up, a later refusal gets one attempt")
        << QVariantMap{{"Line01", 150}, {"Line03", 1}} << QStringList{"Line01", "Line03"} << 151
        << QStringList{"Line02"};
    // System takes the 149 pauses, and each of the three rows is tried once, one trace apiece.
    QTest::newRow("every write refused: one unit's wait for the whole save")
        << QVariantMap{{"System", -1}, {"Line01", -1}, {"Line02", -1}, {"Line03", -1}}
        << QStringList{"System", "Line01", "Line02", "Line03"} << 3 << QStringList{};
}

// A unit that used its 150 attempts (149 pauses) is listed in the result; after
// it, the rest of the save is tried once per unit without pauses.
void TestSaveRetry::givenUpUnitsAreReportedAndLaterUnitsTriedOnce()
{
    QFETCH(QVariantMap, refusals);
    QFETCH(QStringList, failedUnits);
    QFETCH(int, retryTraces);
    QFETCH(QStringList, landedLines);

    TPauseRecorder pauses;
    TTraceRecorder traces;
    TFakeSave save(3);
    save.Script.Refusals = refusals;

    const TSaveResult result = save.Settings.SaveSettings();

    QCOMPARE(result.FailedUnits, failedUnits);
    QVERIFY(!result.Complete());
    // Every case here pays exactly 149 pauses, however many units fail.
    QCOMPARE(pauses.Pauses(), QList<int>(149, 250));
    QCOMPARE(traces.Lines(), Repeated(QStringLiteral("Retry"), retryTraces));
    QStringList landed;
    // A row counts as landed when its CallAnalysis write was recorded exactly once.
    for (const QString &line : QStringList{"Line01", "Line02", "Line03"})
        if (save.Count(line + QStringLiteral("/CallAnalysis=No")) == 1)
            landed << line;
    QCOMPARE(landed, landedLines);
}

void TestSaveRetry::rowWithALineBreakIsRefusedWholeAndAtOnce_data()
{
    QTest::addColumn<QString>("name");
    // The CR would put "[Zz]" on a line of its own, where it would read as a section header.
    QTest::newRow("CR, a section header after it") << QStringLiteral("A\r[Zz]\rB");
    QTest::newRow("LF") << QStringLiteral("A\nB");
    // QChar(0) is appended separately because a NUL inside a literal would end the string there.
    QTest::newRow("NUL") << QStringLiteral("A") + QChar(0) + QStringLiteral("B");
}

// Text that would break the file's lines (typed past the editors, or a NUL
// loaded from a hostile file) fails its row at once: no pause, none of the
// row's keys written, the other rows saved.
void TestSaveRetry::rowWithALineBreakIsRefusedWholeAndAtOnce()
{
    QFETCH(QString, name);
    TFakeSave save(3);
    save.Lines.MoveTo(1); // the second row
    save.Lines.Edit();
    save.Lines.SetString(TLineField::LineName, name);
    save.Lines.Post();
    // The recorder is made after the setup, so it sees only the save's pauses.
    TPauseRecorder pauses;

    const TSaveResult result = save.Settings.SaveSettings();

    QCOMPARE(result.FailedUnits, QStringList{QStringLiteral("Line02")});
    QVERIFY(pauses.Pauses().isEmpty());
    // No key of the refused row is recorded, so the row is checked before any of its writes.
    QVERIFY(save.Script.Writes.filter(QStringLiteral("Line02/")).isEmpty());
    QCOMPARE(save.Count(QStringLiteral("Line01/CallAnalysis=No")), 1);
    QCOMPARE(save.Count(QStringLiteral("Line03/CallAnalysis=No")), 1);
}

void TestSaveRetry::failedCommitIsReported()
{
    TFakeSave save(2);
    // The commit is refused forever: it is retried with the same 149 pauses and then reported
    // under "logger.ini", the file name from the fixture's path.
    save.Script.FlushRefusals = -1;
    TPauseRecorder pauses;

    const TSaveResult result = save.Settings.SaveSettings();

    QCOMPARE(result.FailedUnits, QStringList{"logger.ini"});
    QCOMPARE(pauses.Pauses(), QList<int>(149, 250));
}

void TestSaveRetry::refusedCommitIsRetried()
{
    TFakeSave save(2);
    // Two refusals cost two pauses, and the third commit succeeds.
    save.Script.FlushRefusals = 2;
    TPauseRecorder pauses;

    QVERIFY(save.Settings.SaveSettings().Complete());
    QCOMPARE(pauses.Pauses(), QList<int>(2, 250));
}

void TestSaveRetry::commitAfterAGivenUpUnitIsTriedOnce()
{
    // The settings unit uses the 149 pauses; the commit then gets a single attempt and fails, so
    // both are listed, in save order.
    TFakeSave save(1);
    save.Script.Refusals.insert(QStringLiteral("System"), -1);
    save.Script.FlushRefusals = -1;
    TPauseRecorder pauses;

    const TSaveResult result = save.Settings.SaveSettings();

    QCOMPARE(result.FailedUnits, (QStringList{"System", "logger.ini"}));
    QCOMPARE(pauses.Pauses(), QList<int>(149, 250));
}

// Only the application's error is retried; anything else goes to the caller
// at once, and the busy cursor is restored on the way out.
void TestSaveRetry::otherErrorsReachTheCallerWithCursorRestored()
{
    QList<bool> cursor;
    // Records each busy-cursor change: true when it is shown, false when it is restored.
    THourglass::SetCursorHook([&cursor](bool busy) { cursor << busy; });
    TPauseRecorder pauses;
    TFakeSave save(2);
    // A writer that throws std::logic_error instead of EAppError, so the save must not retry it.
    save.Settings.WriterFactory = [](const QString &) -> std::unique_ptr<Platform::TProfileWriter> {
        struct TBrokenWriter : Platform::TProfileWriter
        {
            void WriteString(const QString &, const QString &, const QString &) override
            {
                throw std::logic_error("broken");
            }
            void Flush() override {}
        };
        return std::make_unique<TBrokenWriter>();
    };

    QVERIFY_THROWS_EXCEPTION(std::logic_error, save.Settings.SaveSettings());

    // The hook refers to a local list, so it is cleared before that list goes out of scope.
    THourglass::SetCursorHook({});
    QCOMPARE(cursor, (QList<bool>{true, false}));
    QCOMPARE(THourglass::NestingCount(), 0);
    // No pauses: the foreign error was not retried.
    QVERIFY(pauses.Pauses().isEmpty());
}

// The hook hears true each time an hourglass is made and false only when the outermost one ends.
void TestSaveRetry::hourglassNests()
{
    QList<bool> cursor;
    THourglass::SetCursorHook([&cursor](bool busy) { cursor << busy; });
    {
        const THourglass outer;
        {
            const THourglass inner;
            QCOMPARE(THourglass::NestingCount(), 2);
        }
        QCOMPARE(THourglass::NestingCount(), 1);
        QCOMPARE(cursor, (QList<bool>{true, true}));
    }
    QCOMPARE(THourglass::NestingCount(), 0);
    QCOMPARE(cursor, (QList<bool>{true, true, false}));

    // Without a hook an hourglass still counts its nesting but calls nothing.
    THourglass::SetCursorHook({});
    {
        const THourglass withoutGui;
    }
    QCOMPARE(THourglass::NestingCount(), 0);
}

// No GUI application object is created; the cursor is reached only through the hook.
QTEST_GUILESS_MAIN(TestSaveRetry)
#include "tst_saveretry.moc"
