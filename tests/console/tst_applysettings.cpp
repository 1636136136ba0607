// A JSON description of the lines applied to a loaded logger: each field as
// the operator's edit through the row rules, the rules' conflicts, the faults
// of the description, and the round trip from --show --json.

#include "support/testsupport.h"

#include "app/applysettings.h"
#include "app/showsettings.h"
#include "platform/apperror.h"
#include "settings/linetable.h"
#include "settings/loggersettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace {

// {"Lines": [rows]}
QByteArray Rows(const QByteArray &rows)
{
    // Wraps comma-separated row objects in the Lines array: Rows(R"({"Line": "Line01"}, {"Line":
    // "Line02"})") gives {"Lines": [{"Line": "Line01"}, {"Line": "Line02"}]}. The caller supplies
    // the commas between rows.
    return "{\"Lines\": [" + rows + "]}";
}

// A fixture loaded as logger.ini (read only: nothing here saves).
struct TLoaded
{
    // Lines starts as an empty table. TLoggerSettings is built over it and over the fixture's
    // path, so every test that uses TLoaded begins from the fixture as it is on disk.
    explicit TLoaded(const QString &fixture)
        : Path(FixturePath(fixture)), Settings(std::make_unique<TLoggerSettings>(Lines, Path))
    {
    }
    // Goes straight to ApplyLinesJson with the loaded settings. The result carries Errors and
    // Changes, which the tests read separately.
    TApplyResult Apply(const QByteArray &json) { return ApplyLinesJson(*Settings, Path, json); }

    QString Path;
    TLineTable Lines;
    // Keep this declared after Path and Lines. Members are built in declaration order, and the
    // constructor hands both of them to TLoggerSettings, so they must already exist.
    std::unique_ptr<TLoggerSettings> Settings;
};

// Turns each change into the form that the expected lists use. A row change reads "Line01 Timeout:
// 20 -> 10". A setting change has an empty Line, so it carries no prefix: "MinDiskFreeSpace: 2000
// -> 0". Old and New are used as given, so string values arrive already quoted, as in "Front
// Desk".
QStringList Described(const QList<TApplyChange> &changes)
{
    QStringList lines;
    for (const TApplyChange &change : changes)
        lines << (change.Line.isEmpty() ? QString() : change.Line + u' ') + change.Field +
                     QStringLiteral(": ") + change.Old + QStringLiteral(" -> ") + change.New;
    return lines;
}

// Every write refused; the commit too, or it finds nothing to write (as on
// a read-only file system).
enum class TRefusal { Commit, Writes, ReadOnlyFile };

// A writer that fails every write by throwing EAppError. incompleteSaveIsReported installs it as
// the first writer of a save, so the save cannot write anything through it.
class TRefusingWriter : public Platform::TProfileWriter
{
public:
    // True makes Flush throw as well (TRefusal::Commit). False lets Flush succeed with nothing to
    // flush (TRefusal::Writes).
    explicit TRefusingWriter(bool refuseCommit) : m_refuseCommit(refuseCommit) {}
    void WriteString(const QString &, const QString &, const QString &) override
    {
        throw EAppError(QStringLiteral("write refused"));
    }
    // Once the writes have been refused, a flush has nothing to commit. With m_refuseCommit false
    // it returns quietly, so the save must detect the loss from the refused writes alone.
    void Flush() override
    {
        if (m_refuseCommit)
            throw EAppError(QStringLiteral("flush refused"));
    }

private:
    bool m_refuseCommit;
};

// A copy of a fixture in a folder of its own, so that a save and its backup
// can be looked at.
struct TScratchIni
{
    // Copies the fixture into a fresh temporary folder as logger.ini. A save and its backup can
    // then be checked without touching the shared fixture, and QTemporaryDir removes the folder
    // when the test ends.
    explicit TScratchIni(const QString &fixture)
        : Original(Fixture(fixture)), Path(Dir.filePath(QStringLiteral("logger.ini")))
    {
        WriteBytes(Path, Original);
    }
    // The backup name that a first save reports ("backup logger.000"). The tests check whether it
    // exists and what it holds.
    QString Backup() const { return Dir.filePath(QStringLiteral("logger.000")); }

    // Dir must stay declared before Path, because Path is built from Dir.filePath in the
    // initializer list.
    QTemporaryDir Dir;
    // The fixture's exact bytes. Tests compare the file or its backup against them to prove
    // nothing was written, or that the backup is a true copy.
    QByteArray Original;
    QString Path;
};

} // namespace

// Each slot ending in _data fills a QTest data table, and the slot of the same name without the
// suffix runs once per row of that table.
class TestApplySettings : public QObject
{
    Q_OBJECT

private slots:
    void appliesEditsThroughTheRowRules_data();
    void appliesEditsThroughTheRowRules();
    void refusesConflictsAndFaults_data();
    void refusesConflictsAndFaults();
    void invalidJsonNamesLineAndColumn_data();
    void invalidJsonNamesLineAndColumn();
    void showOutputAppliesUnchanged_data();
    void showOutputAppliesUnchanged();
    void t1TypeIsSetAsTheWizardSetsIt();
    void savesOnlyWhenTheFileWouldChange();
    void faultsWriteNothing();
    void conflictsOfTheMergeAreReported_data();
    void conflictsOfTheMergeAreReported();
    void incompleteSaveIsReported_data();
    void incompleteSaveIsReported();
};

// Each row gives a fixture, a JSON plan and the changes expected in the form that Described
// produces, in the order reported.
void TestApplySettings::appliesEditsThroughTheRowRules_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("changes");

    // The Complex-capable logger (PQ5). The JSON round trip below also calls it "complex-capable",
    // while apply-rku5a.ini is the logger "without Complex".
    const QString capable = QStringLiteral("apply-pq5.ini");
    const QString plain = QStringLiteral("apply-rku5a.ini");

    QTest::newRow("LineName") << capable << Rows(R"({"Line": "Line01", "LineName": "Reception"})")
                              << QStringList{R"(Line01 LineName: "Front Desk" -> "Reception")"};
    QTest::newRow("LineName emptied by null")
        << capable << Rows(R"({"Line": "Line01", "LineName": null})")
        << QStringList{R"(Line01 LineName: "Front Desk" -> "")"};
    // 35 characters is the most LineName holds. The 36-character name in refusesConflictsAndFaults
    // is refused.
    QTest::newRow("LineName of the full 35 characters")
        << capable
        << Rows(R"({"Line": "Line06", "LineName": "12345678901234567890123456789012345"})")
        << QStringList{R"(Line06 LineName: "" -> "12345678901234567890123456789012345")"};
    // Type itself is not kept, so only its rule's effect is reported: the time-out moves from 20
    // to 10.
    QTest::newRow("Type Radio") << capable << Rows(R"({"Line": "Line01", "Type": "Radio"})")
                                << QStringList{"Line01 Timeout: 20 -> 10"};
    // On a Complex line, the Radio rule also moves Mode to VOX, besides setting the Radio time-out
    // of 10.
    QTest::newRow("Type Radio on a Complex line")
        << capable << Rows(R"({"Line": "Line03", "Type": "Radio"})")
        << QStringList{R"(Line03 Mode: "Complex" -> "VOX")", "Line03 Timeout: 4 -> 10"};
    QTest::newRow("Mode") << capable << Rows(R"({"Line": "Line01", "Mode": "LoopStart"})")
                          << QStringList{R"(Line01 Mode: "VOX" -> "LoopStart")"};
    QTest::newRow("Mode Disable clears call analysis")
        << capable << Rows(R"({"Line": "Line05", "Mode": "Disable"})")
        << QStringList{R"(Line05 Mode: "VOX" -> "Disable")",
                       "Line05 EnableCallAnalysis: true -> false"};
    QTest::newRow("Timeout") << capable << Rows(R"({"Line": "Line01", "Timeout": 99})")
                             << QStringList{"Line01 Timeout: 20 -> 99"};
    // 0.0 counts as the whole number 0. Timeout 2.5 is refused further down.
    QTest::newRow("Timeout 0") << capable << Rows(R"({"Line": "Line01", "Timeout": 0.0})")
                               << QStringList{"Line01 Timeout: 20 -> 0"};
    QTest::newRow("EnableCallAnalysis")
        << capable << Rows(R"({"Line": "Line01", "EnableCallAnalysis": true})")
        << QStringList{"Line01 EnableCallAnalysis: false -> true"};
    // A single POTS tick sets three kept fields at once: Mode Complex, Timeout 4 and TriggerLevel
    // -15.
    QTest::newRow("PotsLine on a capable logger")
        << capable << Rows(R"({"Line": "Line01", "PotsLine": true})")
        << QStringList{R"(Line01 Mode: "VOX" -> "Complex")", "Line01 Timeout: 20 -> 4",
                       "Line01 TriggerLevel: -30 -> -15"};
    QTest::newRow("NotUsed ticked") << capable << Rows(R"({"Line": "Line01", "NotUsed": true})")
                                    << QStringList{R"(Line01 Mode: "VOX" -> "Disable")"};
    // Line02 starts disabled. Unticking NotUsed brings it back to VOX, with the time-out of 20 in
    // place of 4.
    QTest::newRow("NotUsed unticked on a phone")
        << capable << Rows(R"({"Line": "Line02", "NotUsed": false})")
        << QStringList{R"(Line02 Mode: "Disable" -> "VOX")", "Line02 Timeout: 4 -> 20"};
    // Type, PotsLine and NotUsed are not kept in logger.ini.
    QTest::newRow("PotsLine without Complex mode changes nothing kept")
        << plain << Rows(R"({"Line": "Line01", "PotsLine": true})") << QStringList{};
    // On a logger without Complex, the POTS tick cannot make the line Complex. It only brings the
    // disabled Line02 back to VOX.
    QTest::newRow("PotsLine without Complex mode enables a disabled line")
        << plain << Rows(R"({"Line": "Line02", "PotsLine": true})")
        << QStringList{R"(Line02 Mode: "Disable" -> "VOX")"};
    // A value the row holds sets off nothing: an unticked POTS box on a
    // Complex line would otherwise make it a VOX line.
    QTest::newRow("held values are no edits")
        << capable
        << Rows(R"({"Line": "Line03", "PotsLine": false, "NotUsed": null, "Type": "Phone"},
                   {"Line": "Line02", "NotUsed": true, "Mode": "Disable"},
                   {"Line": "Line04", "Mode": "Loopstart"})")
        << QStringList{};
    // Type Radio would set the time-out to 10, but the given Timeout 15 is edited after that rule.
    // Only the net change, 20 to 15, is reported.
    QTest::newRow("a later field is edited after the earlier rules")
        << capable << Rows(R"({"Line": "Line01", "Timeout": 15, "Type": "Radio"})")
        << QStringList{"Line01 Timeout: 20 -> 15"};
    // The POTS rule's time-out and trigger level stay, while the given Mode LoopStart replaces the
    // Complex mode that the rule would set.
    QTest::newRow("Mode after PotsLine")
        << capable << Rows(R"({"Line": "Line01", "Mode": "LoopStart", "PotsLine": true})")
        << QStringList{R"(Line01 Mode: "VOX" -> "LoopStart")", "Line01 Timeout: 20 -> 4",
                       "Line01 TriggerLevel: -30 -> -15"};
    // TriggerLevel cannot be set, but giving the value the rules leave behind (-15) is accepted.
    // Giving -30 in the next test is refused.
    QTest::newRow("a read-only field as the rules leave it")
        << capable << Rows(R"({"Line": "Line01", "PotsLine": true, "TriggerLevel": -15})")
        << QStringList{R"(Line01 Mode: "VOX" -> "Complex")", "Line01 Timeout: 20 -> 4",
                       "Line01 TriggerLevel: -30 -> -15"};
    // Row labels match in any case and are reported in their canonical form. Changes come out in
    // row order, Line01 before Line05, whatever order the JSON gives.
    QTest::newRow("changes in row order, labels in any case")
        << capable
        << Rows(R"({"Line": "LINE05", "Timeout": 30}, {"Line": "line01", "Timeout": 31})")
        << QStringList{"Line01 Timeout: 20 -> 31", "Line05 Timeout: 20 -> 30"};
    // The settings that the wizard's answers set, as those answers set them.
    const QString standardT1 = QStringLiteral("t1.ini");
    // On the capable fixture the automatic minimum is on with 5000. Turning it off lets a figure
    // be given in the same plan.
    QTest::newRow("automatic minimum turned off, with a figure")
        << capable << QByteArray(R"({"UseRelativeMinFreeSpace": false, "MinDiskFreeSpace": 800})")
        << QStringList{"UseRelativeMinFreeSpace: true -> false", "MinDiskFreeSpace: 5000 -> 800"};
    QTest::newRow("automatic minimum turned on")
        << standardT1 << QByteArray(R"({"UseRelativeMinFreeSpace": true})")
        << QStringList{"UseRelativeMinFreeSpace: false -> true"};
    // A minimum of 0 is accepted. The range checked later runs from 0 to 2147483647.
    QTest::newRow("a minimum") << standardT1 << QByteArray(R"({"MinDiskFreeSpace": 0})")
                               << QStringList{"MinDiskFreeSpace: 2000 -> 0"};
    // Values equal to those held report nothing. This includes IsdnPri 0 on a non-T1 logger,
    // whereas IsdnPri 1 there is refused.
    QTest::newRow("settings as held are no change")
        << capable << QByteArray(R"({"UseRelativeMinFreeSpace": true, "MinDiskFreeSpace": 5000,
                          "IsdnPri": 0})")
        << QStringList{};
    // Read-only settings may be given when they match the loaded values, and 5000.0 matches 5000.
    QTest::newRow("settings as loaded, no lines")
        << capable
        << QByteArray(R"({"Device": "PQ5", "LoggerModel": 6, "MinDiskFreeSpace": 5000.0})")
        << QStringList{};
}

// Any errors are printed before the check fails, so a failing row shows its reasons. Changes must
// then match the expected list exactly and in order.
void TestApplySettings::appliesEditsThroughTheRowRules()
{
    QFETCH(QString, fixture);
    QFETCH(QByteArray, json);
    QFETCH(QStringList, changes);

    TLoaded logger(fixture);
    const TApplyResult result = logger.Apply(json);
    for (const TApplyError &error : result.Errors)
        qWarning("%s", qPrintable(error.Describe(QStringLiteral("test.json"))));
    // An unexpected refusal fails here, before the change list is compared.
    QVERIFY(result.Errors.isEmpty());
    QCOMPARE(Described(result.Changes), changes);
}

void TestApplySettings::refusesConflictsAndFaults_data()
{
    // Error rows use a fixture, a plan and a list of "PATH|fragment" entries (described in the
    // comment below).
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QByteArray>("json");
    // "PATH|part of the reason", in the order reported.
    QTest::addColumn<QStringList>("errors");

    // The third fixture, apply-t1pri.ini, is the ISDN PRI T1 used for hidden columns and the two
    // T1 modes.
    const QString capable = QStringLiteral("apply-pq5.ini");
    const QString plain = QStringLiteral("apply-rku5a.ini");
    const QString t1 = QStringLiteral("apply-t1pri.ini");

    // What the rules make of the fields given together.
    QTest::newRow("NotUsed with another mode")
        << capable << Rows(R"({"Line": "Line01", "NotUsed": true, "Mode": "VOX"})")
        << QStringList{
               R"(Lines[0].NotUsed|Line01 cannot hold true with the other fields given: after the edit Mode "VOX" the row rules make it false)"};
    // Here the conflict runs the other way: Mode Disable makes the row NotUsed, so the unticked
    // NotUsed cannot hold.
    QTest::newRow("NotUsed unticked with Mode Disable")
        << plain << Rows(R"({"Line": "Line02", "NotUsed": false, "Mode": "Disable"})")
        << QStringList{
               R"(Lines[0].NotUsed|after the edit Mode "Disable" the row rules make it true)"};
    // Line02 is disabled. The POTS tick puts the row back to Complex after the edit to VOX, so the
    // given Mode cannot hold.
    QTest::newRow("a mode that the POTS rule takes back")
        << capable << Rows(R"({"Line": "Line02", "PotsLine": true, "Mode": "VOX"})")
        << QStringList{
               R"(Lines[0].Mode|after the edit Mode "VOX" the row rules make it "Complex")"};
    // Unlike the -15 case above, a read-only value that differs from what the rules leave is
    // refused. The reason names the value to give instead.
    QTest::newRow("a read-only field that the rules change")
        << capable << Rows(R"({"Line": "Line01", "PotsLine": true, "TriggerLevel": -30})")
        << QStringList{
               "Lines[0].TriggerLevel|TriggerLevel is not set by --apply, and the row rules change "
               "it from -30 to -15 after the edit PotsLine true: give -15 or leave it out"};

    // Fields that are not the operator's to set.
    QTest::newRow("MaxMegabytes")
        << capable << Rows(R"({"Line": "Line01", "MaxMegabytes": 500})")
        << QStringList{"Lines[0].MaxMegabytes|MaxMegabytes is not set by --apply: Line01 holds 10, "
                       "not 500"};
    QTest::newRow("ComplexCapable")
        << capable << Rows(R"({"Line": "Line01", "ComplexCapable": true})")
        << QStringList{"Lines[0].ComplexCapable|is not set by --apply"};
    // A logger-level setting is refused the same way; the reason names the value in logger.ini.
    QTest::newRow("a setting") << capable << QByteArray(R"({"DeviceCount": 2})")
                               << QStringList{"DeviceCount|DeviceCount is not set by "
                                              "--apply: logger.ini gives 1, not 2"};
    QTest::newRow("the path of another machine")
        << capable << QByteArray(R"({"IniPath": "/elsewhere/logger.ini"})")
        << QStringList{"IniPath|IniPath is not set by --apply"};

    // Unknown names, rows and shapes.
    QTest::newRow("unknown setting") << capable << QByteArray(R"({"Colour": "red"})")
                                     << QStringList{"Colour|unknown field; known fields: "};
    // Setting names match only in exact case. The reason suggests the correctly cased name.
    QTest::newRow("setting in another case")
        << capable << QByteArray(R"({"loggerModel": 6})")
        << QStringList{"loggerModel|unknown field (names are case-sensitive: LoggerModel)"};
    QTest::newRow("unknown line field")
        << capable << Rows(R"({"Line": "Line01", "Gain": 3})")
        << QStringList{"Lines[0].Gain|unknown field; known fields: Line, Type, Mode, Timeout"};
    QTest::newRow("line field in another case")
        << capable << Rows(R"({"Line": "Line01", "mode": "VOX"})")
        << QStringList{"Lines[0].mode|case-sensitive: Mode"};
    // A row without Line is reported at the row's own path, not at a field.
    QTest::newRow("no Line") << capable << Rows(R"({"Mode": "VOX"})")
                             << QStringList{"Lines[0]|Line is missing"};
    // The capable fixture has eight rows, so Line09 is outside them; the reason lists the range.
    QTest::newRow("a row that does not exist")
        << capable << Rows(R"({"Line": "Line09", "Mode": "VOX"})")
        << QStringList{R"(Lines[0].Line|there is no row "Line09": the rows are Line01 to Line08)"};
    // Duplicates are found regardless of case. The later row is reported and points back to the
    // first.
    QTest::newRow("a row given twice")
        << capable << Rows(R"({"Line": "Line01"}, {"Line": "Line02"}, {"Line": "line01"})")
        << QStringList{"Lines[2].Line|the row Line01 is given twice, first in Lines[0]"};
    // Faults of the whole file have an empty path. The expected entry therefore starts with the
    // bar, and the actual one must too.
    QTest::newRow("not an object")
        << capable << QByteArray("[]") << QStringList{"|the file must hold one JSON object"};
    // A file of whitespace alone counts as empty.
    QTest::newRow("empty file") << capable << QByteArray(" \n")
                                << QStringList{"|the file is empty"};

    // Values of the wrong JSON type.
    QTest::newRow("Line a number") << capable << Rows(R"({"Line": 1})")
                                   << QStringList{"Lines[0].Line|expected a string, the row's "
                                                  "label such as \"Line05\", not a number"};
    // Lines must be an array even when it holds no rows.
    QTest::newRow("Lines an object")
        << capable << QByteArray(R"({"Lines": {}})")
        << QStringList{"Lines|expected an array of lines, not an object"};
    QTest::newRow("a row a string") << capable << Rows(R"("Line01")")
                                    << QStringList{"Lines[0]|expected an object, not a string"};
    // Numbers given as strings are refused, not converted.
    QTest::newRow("a setting of another type")
        << capable << QByteArray(R"({"LoggerModel": "6"})")
        << QStringList{"LoggerModel|expected a number, not a string"};
    // Every type fault of every row is reported. Within each row the expected order is by field
    // name, not by the order written.
    QTest::newRow("line fields of other types")
        << capable
        << Rows(R"({"Line": "Line01", "Mode": 5, "Timeout": "20", "EnableCallAnalysis": "yes"},
                   {"Line": "Line02", "Timeout": 2.5, "LineName": ["a"]})")
        << QStringList{"Lines[0].EnableCallAnalysis|expected true, false or null, not a string",
                       "Lines[0].Mode|expected a string or null, not a number",
                       "Lines[0].Timeout|expected a whole number or null, not a string",
                       "Lines[1].LineName|expected a string or null, not an array",
                       "Lines[1].Timeout|expected a whole number or null, not a number"};

    // The editors' limits.
    QTest::newRow("a mode this logger lacks")
        << capable << Rows(R"({"Line": "Line01", "Mode": "External"})")
        << QStringList{
               R"(Lines[0].Mode|"External" is not a mode of this logger (PQ5): VOX, Disable, LoopStart, Complex)"};
    // Modes match only in exact case, unlike row labels.
    QTest::newRow("a mode in another case")
        << capable << Rows(R"({"Line": "Line01", "Mode": "complex"})")
        << QStringList{R"(Lines[0].Mode|"complex" is not a mode of this logger)"};
    // Types also match only in exact case; the reason lists Phone and Radio.
    QTest::newRow("a type in another case")
        << capable << Rows(R"({"Line": "Line01", "Type": "radio"})")
        << QStringList{R"(Lines[0].Type|"radio" is not a line type: Phone or Radio)"};
    // Both ends of the 0 to 99 range are checked, one row each.
    QTest::newRow("Timeout out of range")
        << capable
        << Rows(R"({"Line": "Line01", "Timeout": 100}, {"Line": "Line02", "Timeout": -1})")
        << QStringList{"Lines[0].Timeout|100 is not a time-out: a whole number from 0 to 99",
                       "Lines[1].Timeout|-1 is not a time-out"};
    // Null is accepted as a JSON type for Timeout but is refused as a value, since a time-out
    // cannot be emptied.
    QTest::newRow("Timeout emptied") << capable << Rows(R"({"Line": "Line01", "Timeout": null})")
                                     << QStringList{"Lines[0].Timeout|null is not a time-out"};
    // One character more than the 35-character case that is accepted above.
    QTest::newRow("LineName too long")
        << capable
        << Rows(R"({"Line": "Line01", "LineName": "123456789012345678901234567890123456"})")
        << QStringList{"Lines[0].LineName|longer than the 35 characters LineName holds"};
    // The JSON escape \t reaches the rule as a real tab, U+0009.
    QTest::newRow("LineName with a control character")
        << capable << Rows(R"({"Line": "Line01", "LineName": "A\tB"})")
        << QStringList{"Lines[0].LineName|The control character U+0009 cannot be used in text."};
    // The fixture's code page cannot hold U+0142. The reason names the file's encoding.
    QTest::newRow("LineName beyond the code page")
        << capable << Rows(R"({"Line": "Line01", "LineName": "Kana\u0142"})")
        << QStringList{"Lines[0].LineName|(U+0142) cannot be stored in logger.ini, which is in "};
    // JSON's own escapes reach the rule as the characters they stand for.
    QTest::newRow("LineName with an unpaired surrogate before a letter")
        << capable << Rows(R"({"Line": "Line01", "LineName": "a\ud800b"})")
        << QStringList{"Lines[0].LineName|The unpaired surrogate U+D800 cannot be used in text"};
    // U+FEFF is refused as an invisible character.
    QTest::newRow("LineName starting with U+FEFF")
        << capable << Rows(R"({"Line": "Line01", "LineName": "\ufeffDesk"})")
        << QStringList{"Lines[0].LineName|The invisible character U+FEFF cannot be used"};
    // On the ISDN PRI T1, Type and EnableCallAnalysis are not shown. Giving either is refused even
    // with a valid value.
    QTest::newRow("hidden columns of an ISDN PRI T1")
        << t1 << Rows(R"({"Line": "Line01", "Type": "Radio", "EnableCallAnalysis": true})")
        << QStringList{"Lines[0].Type|the column Type is not shown for this logger (RK-T1)",
                       "Lines[0].EnableCallAnalysis|the column EnableCallAnalysis is not shown"};
    // The T1 offers only VOX and Disable, so Complex is refused with that list.
    QTest::newRow("a T1 has two modes")
        << t1 << Rows(R"({"Line": "Line02", "Mode": "Complex"})")
        << QStringList{
               R"(Lines[0].Mode|"Complex" is not a mode of this logger (RK-T1): VOX, Disable)"};

    // The settings that the wizard's answers set.
    const QString standardT1 = QStringLiteral("t1.ini");
    // The capable fixture uses the automatic minimum. A figure given without turning it off is
    // refused, and the reason quotes the figure back.
    QTest::newRow("a minimum in automatic mode")
        << capable << QByteArray(R"({"MinDiskFreeSpace": 100})")
        << QStringList{"MinDiskFreeSpace|the automatic minimum free space keeps no figure of its "
                       "own: give 100 with \"UseRelativeMinFreeSpace\": false, or leave it out"};
    // Turning automatic on in the same plan also forbids a figure.
    QTest::newRow("a minimum with automatic mode given")
        << standardT1 << QByteArray(R"({"UseRelativeMinFreeSpace": true, "MinDiskFreeSpace": 1})")
        << QStringList{"MinDiskFreeSpace|the automatic minimum free space keeps no figure"};
    QTest::newRow("a minimum out of range")
        << standardT1 << QByteArray(R"({"MinDiskFreeSpace": -1})")
        << QStringList{"MinDiskFreeSpace|-1 is not a minimum free space: a whole number of "
                       "megabytes from 0 to 2147483647"};
    // 2147483648 is one past the largest value a signed 32-bit int holds.
    QTest::newRow("a minimum beyond 32 bits")
        << standardT1 << QByteArray(R"({"MinDiskFreeSpace": 2147483648})")
        << QStringList{"MinDiskFreeSpace|2147483648 is not a minimum free space"};
    // The reason names the logger (PQ5) that has no T1 type.
    QTest::newRow("a T1 type on another logger")
        << capable << QByteArray(R"({"IsdnPri": 1})")
        << QStringList{"IsdnPri|only a T1 logger has a T1 type; this logger is PQ5"};
    // Only 0 (standard) and 1 (ISDN PRI) are T1 types.
    QTest::newRow("a T1 type out of range")
        << standardT1 << QByteArray(R"({"IsdnPri": 2})")
        << QStringList{"IsdnPri|2 is not a T1 type: 1 for an ISDN PRI T1, 0 for a standard T1"};
    // Three type faults are reported in the order listed: IsdnPri, then UseRelativeMinFreeSpace,
    // then MinDiskFreeSpace. 1.5 is refused as not whole.
    QTest::newRow("settings of other types")
        << standardT1 << QByteArray(R"({"UseRelativeMinFreeSpace": "Yes", "MinDiskFreeSpace": 1.5,
                          "IsdnPri": null})")
        << QStringList{"IsdnPri|expected a whole number, not null",
                       "UseRelativeMinFreeSpace|expected true or false, not a string",
                       "MinDiskFreeSpace|expected a whole number, not a number"};
    // The T1 type comes first: an ISDN PRI T1 shows no call-analysis column.
    QTest::newRow("the rows meet the T1 type given")
        << standardT1
        << QByteArray(
               R"({"IsdnPri": 1, "Lines": [{"Line": "Line01", "EnableCallAnalysis": true}]})")
        << QStringList{"Lines[0].EnableCallAnalysis|the column EnableCallAnalysis is not shown"};
    // IsdnPri 1 makes CallAnalysis true. A contradicting CallAnalysis is refused against what the
    // settings given make, not against the file.
    QTest::newRow("a setting that the T1 type changes")
        << standardT1 << QByteArray(R"({"IsdnPri": 1, "CallAnalysis": false})")
        << QStringList{"CallAnalysis|CallAnalysis is not set by --apply: the settings given make "
                       "it true, not false"};

    // Faults of settings and rows are all collected in one pass, not stopped at the first. Unknown
    // mode Fax, the NotUsed conflict and the missing Line12 are each reported.
    QTest::newRow("every fault is reported")
        << capable << QByteArray(R"({"LoggerModel": 7, "Lines": [{"Line": "Line01", "Mode": "Fax"},
                        {"Line": "Line03", "NotUsed": true, "Mode": "VOX"},
                        {"Line": "Line12"}]})")
        << QStringList{"LoggerModel|not set by --apply", "Lines[0].Mode|is not a mode",
                       "Lines[1].NotUsed|cannot hold true", "Lines[2].Line|there is no row"};
}

// Only fragments are expected. Each actual error must start with the expected path and a bar and
// contain the expected text, so reasons can grow without breaking these rows.
void TestApplySettings::refusesConflictsAndFaults()
{
    QFETCH(QString, fixture);
    QFETCH(QByteArray, json);
    QFETCH(QStringList, errors);

    TLoaded logger(fixture);
    const TApplyResult result = logger.Apply(json);
    QStringList actual;
    for (const TApplyError &error : result.Errors)
        actual << error.Path + u'|' + error.Reason;
    // The counts must match first, or the indexed comparison below could run past the actual list.
    QCOMPARE(actual.size(), errors.size());
    for (qsizetype i = 0; i < errors.size(); ++i) {
        // section(u'|', 0, 0) takes the text before the first bar; section(u'|', 1) takes
        // everything after it. A bar inside a reason therefore stays in the reason.
        const QString path = errors[i].section(u'|', 0, 0);
        const QString reason = errors[i].section(u'|', 1);
        QVERIFY2(actual[i].startsWith(path + u'|') && actual[i].contains(reason),
                 qPrintable(actual[i]));
    }
    // No change is reported whenever there is an error, so a plan with any fault applies nothing.
    QVERIFY(result.Changes.isEmpty());
}

// Each row gives malformed JSON, the 1-based line and column expected and the start of the reason.
void TestApplySettings::invalidJsonNamesLineAndColumn_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing comma") << QByteArray("{\"Lines\": [\n  {\"Line\": \"Line01\"}\n  {}]}")
                                   << 3 << 3 << "invalid JSON: ";
    QTest::newRow("unterminated string")
        << QByteArray("{\n\"Lines\": [{\"Line\": \"Line01}]}\n") << 3 << 1 << "invalid JSON: ";
    // Columns count characters, not bytes.
    QTest::newRow("after a name in UTF-8")
        << QByteArray(
               "{\"Lines\": [{\"Line\": \"Line01\", \"LineName\": \"K\xC3\xBC\xC3\xBC\" x}]}")
        << 1 << 49 << "invalid JSON: ";
    QTest::newRow("text after the document")
        << QByteArray("{}\n\n  x") << 3 << 3 << "invalid JSON: ";
}

void TestApplySettings::invalidJsonNamesLineAndColumn()
{
    QFETCH(QByteArray, json);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, reason);

    TLoaded logger(QStringLiteral("apply-pq5.ini"));
    const TApplyResult result = logger.Apply(json);
    QCOMPARE(result.Errors.size(), 1);
    const TApplyError &error = result.Errors.first();
    QCOMPARE(error.Line, line);
    QCOMPARE(error.Column, column);
    QVERIFY2(error.Reason.startsWith(reason), qPrintable(error.Reason));
    // Describe prefixes the file name and position in the usual compiler form, "plan.json:3:3: ".
    QVERIFY(error.Describe(QStringLiteral("plan.json"))
                .startsWith(QStringLiteral("plan.json:%1:%2: ").arg(line).arg(column)));
}

// The fixtures cover both mode sets, the T1, and names that need quoting, accents or UTF-8.
void TestApplySettings::showOutputAppliesUnchanged_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("complex-capable") << "apply-pq5.ini";
    QTest::newRow("without Complex") << "apply-rku5a.ini";
    QTest::newRow("ISDN PRI T1") << "apply-t1pri.ini";
    QTest::newRow("quoted and accented names") << "text.ini";
    QTest::newRow("UTF-8 names") << "text-utf8.ini";
}

// Feeds the --show --json output of each fixture straight back in. It must be refused nowhere and
// change nothing.
void TestApplySettings::showOutputAppliesUnchanged()
{
    QFETCH(QString, fixture);
    TLoaded logger(fixture);
    const TApplyResult result = logger.Apply(SettingsToJson(*logger.Settings, logger.Path));
    for (const TApplyError &error : result.Errors)
        qWarning("%s", qPrintable(error.Describe(fixture)));
    QVERIFY(result.Errors.isEmpty());
    QVERIFY(result.Changes.isEmpty());
}

// IsdnPri walks every row as the wizard's T1 question does (Line05 was off
// already), before the rows given; a save then writes the T1's keys.
void TestApplySettings::t1TypeIsSetAsTheWizardSetsIt()
{
    // A scratch copy, since this run really saves.
    const TScratchIni ini(QStringLiteral("t1.ini"));
    TLineTable lines;
    TLoggerSettings settings(lines, ini.Path);
    // The last argument false makes this a real save; savesOnlyWhenTheFileWouldChange passes true
    // for its dry run.
    const TApplyRun run = ApplyAndSave(
        settings, ini.Path, R"({"IsdnPri": 1, "Lines": [{"Line": "Line06", "Mode": "Disable"}]})",
        QStringLiteral("p.json"), false);
    QCOMPARE(run.Err, QString());
    QCOMPARE(run.Status, DoneExitStatus);
    // The T1 type reaches the settings, and CallAnalysis follows it to true, as the refusal test
    // above also expects.
    QCOMPARE(settings.IsdnPri, 1);
    QVERIFY(settings.CallAnalysis);
    // Rows 4, 5 and 23 are Line05, Line06 and Line24. Line05 was off, Line06 is disabled by the
    // plan and Line24 by the walk. Each of the other rows must be VOX, and every row must have a
    // time-out of 0 and no call analysis.
    for (int row = 0; row < lines.RowCount(); ++row) {
        const QString mode =
            row == 23 || row == 4 || row == 5 ? QStringLiteral("disable") : QStringLiteral("vox");
        // Compared in lower case because the walk writes "disable" while the given row writes
        // "Disable", as the two output lines below show.
        QCOMPARE(lines.Value(row, TLineField::Mode).toString().toLower(), mode);
        QCOMPARE(lines.Value(row, TLineField::Timeout).toInt(), 0);
        QVERIFY(!lines.Value(row, TLineField::EnableCallAnalysis).toBool());
    }
    // The report names INI sections and keys (RKUT1, T1Type), not the JSON field names.
    QVERIFY(run.Out.contains(QStringLiteral("[RKUT1] T1Type: \"Standard\" -> \"ISDNPRI\"\n")));
    QVERIFY(run.Out.contains(QStringLiteral("[Line24] Mode: \"VOX\" -> \"disable\"\n")));
    QVERIFY(run.Out.contains(QStringLiteral("[Line06] Mode: \"VOX\" -> \"Disable\"\n")));
    const QByteArray saved = ReadBytes(ini.Path);
    // The saved file holds the T1's keys, including NumberFieldOnIn=Called.
    QVERIFY(saved.contains("T1Type=ISDNPRI"));
    QVERIFY(saved.contains("NumberFieldOnIn=Called"));
}

void TestApplySettings::savesOnlyWhenTheFileWouldChange()
{
    // A file as a save leaves it: the one edit is the one change.
    const TScratchIni ini(QStringLiteral("apply-pq5-saved.ini"));
    // Mode Disable also clears call analysis, so one edit gives two keys in the Line01 section.
    const QByteArray json = Rows(R"({"Line": "Line01", "Mode": "Disable"})");
    const QString change = QStringLiteral("[Line01] Mode: \"VOX\" -> \"Disable\"\n"
                                          "[Line01] CallAnalysis: \"Yes\" -> \"No\"\n");
    {
        TLineTable lines;
        TLoggerSettings settings(lines, ini.Path);
        // A dry run reports the same changes, says it wrote nothing, and leaves the file byte for
        // byte with no backup.
        const TApplyRun dry =
            ApplyAndSave(settings, ini.Path, json, QStringLiteral("p.json"), true);
        QCOMPARE(dry.Status, DoneExitStatus);
        QCOMPARE(dry.Out, change + "Dry run: logger.ini not written (2 changes in 1 section).\n");
        QCOMPARE(ReadBytes(ini.Path), ini.Original);
        QVERIFY(!QFile::exists(ini.Backup()));
    }
    {
        TLineTable lines;
        TLoggerSettings settings(lines, ini.Path);
        // The real save reports the same two changes and names its backup. The backup must equal
        // the original bytes.
        const TApplyRun run =
            ApplyAndSave(settings, ini.Path, json, QStringLiteral("p.json"), false);
        QCOMPARE(run.Status, DoneExitStatus);
        QVERIFY(run.Err.isEmpty());
        QCOMPARE(run.Out,
                 change + "logger.ini saved (2 changes in 1 section, backup logger.000).\n");
        QCOMPARE(ReadBytes(ini.Backup()), ini.Original);
    }
    const QByteArray saved = ReadBytes(ini.Path);
    // LineName is stored under the key ChannelName.
    QVERIFY(saved.contains("[Line01]\nChannelName=Reception\nMode=Disable\n"));
    TLineTable lines;
    TLoggerSettings settings(lines, ini.Path);
    // The same plan against the saved file finds nothing to change. The file stays as it is, and
    // no further backup logger.001 appears.
    const TApplyRun again = ApplyAndSave(settings, ini.Path, json, QStringLiteral("p.json"), false);
    QCOMPARE(again.Status, DoneExitStatus);
    QCOMPARE(again.Out, QStringLiteral("logger.ini unchanged.\n"));
    QCOMPARE(ReadBytes(ini.Path), saved);
    QVERIFY(!QFile::exists(ini.Dir.filePath(QStringLiteral("logger.001"))));
}

// Both rows are checked before anything is saved. The bad time-out of Line02 stops the good edit
// of Line01 too.
void TestApplySettings::faultsWriteNothing()
{
    const TScratchIni ini(QStringLiteral("apply-pq5.ini"));
    TLineTable lines;
    TLoggerSettings settings(lines, ini.Path);
    // A good row before a bad one: neither is written.
    const TApplyRun run = ApplyAndSave(
        settings, ini.Path,
        Rows(R"({"Line": "Line01", "Mode": "Disable"}, {"Line": "Line02", "Timeout": 120})"),
        QStringLiteral("site.json"), false);
    // A refused plan ends with UsageExitStatus and nothing on standard output.
    QCOMPARE(run.Status, UsageExitStatus);
    QVERIFY(run.Out.isEmpty());
    // Each error comes on standard error, prefixed with the program name and the plan's file name,
    // followed by a closing "nothing was written" line.
    QCOMPARE(run.Err,
             QStringLiteral("logger-wizard: site.json: Lines[1].Timeout: 120 is not a time-out: a "
                            "whole number from 0 to 99\n"
                            "logger-wizard: nothing was written\n"));
    QCOMPARE(ReadBytes(ini.Path), ini.Original);
    // No backup is made when nothing is saved.
    QVERIFY(!QFile::exists(ini.Backup()));
}

// Another program changed a key after the load: the save writes the plan's
// value over it and says so; its change to a key the plan leaves alone stays.
void TestApplySettings::conflictsOfTheMergeAreReported_data()
{
    // True asks for the JSON report; false asks for the text report.
    QTest::addColumn<bool>("json");
    QTest::newRow("text") << false;
    QTest::newRow("JSON") << true;
}

void TestApplySettings::conflictsOfTheMergeAreReported()
{
    QFETCH(bool, json);
    const TScratchIni ini(QStringLiteral("apply-pq5-saved.ini"));
    TLineTable lines;
    // The settings are built before the file is rewritten below. That order puts the other
    // program's change after the load, which is what makes a conflict.
    TLoggerSettings settings(lines, ini.Path);
    QByteArray theirs = ini.Original;
    // The other program renames Line01 and changes its Mode.
    theirs.replace("ChannelName=Reception\nMode=VOX", "ChannelName=Front\nMode=LoopStart");
    // Guards the fixture: if the replace found nothing, no conflict would arise and the test would
    // prove nothing.
    QVERIFY(theirs != ini.Original);
    WriteBytes(ini.Path, theirs);
    // The plan touches only Mode. Mode is the single conflict, while the other program's
    // ChannelName=Front is kept.
    const TApplyRun run = ApplyAndSave(
        settings, ini.Path, Rows(R"({"Line": "Line01", "Mode": "Disable"})"),
        QStringLiteral("p.json"), false, json ? TApplyFormat::Json : TApplyFormat::Text);
    QCOMPARE(run.Status, DoneExitStatus);
    if (json) {
        // The JSON report lists each conflict with its section, key, their value and ours.
        const QJsonObject report = QJsonDocument::fromJson(run.Out.toUtf8()).object();
        QCOMPARE(report.value("conflicts").toArray(),
                 QJsonArray({QJsonObject{{"section", "Line01"},
                                         {"key", "Mode"},
                                         {"theirs", "LoopStart"},
                                         {"ours", "Disable"}}}));
    } else {
        QVERIFY2(run.Out.contains(QStringLiteral("\nWritten over another program's change "
                                                 "since the load:\n[Line01] Mode: \"LoopStart\" "
                                                 "(now \"Disable\")\n")),
                 qPrintable(run.Out));
    }
    const QByteArray saved = ReadBytes(ini.Path);
    // Both survive in the file: the other program's name and the plan's mode.
    QVERIFY(saved.contains("ChannelName=Front\nMode=Disable\n"));
}

// The save writes nothing, refused by its writer or by a file nobody may
// write: what it would have changed is listed under "Not written", from a dry
// run against the file as it is then, and the file is not reported as changed.
void TestApplySettings::incompleteSaveIsReported_data()
{
    // Each row carries a TRefusal value stored as an int and compared through int casts.
    QTest::addColumn<int>("refusal");
    QTest::newRow("the commit refused") << int(TRefusal::Commit);
    QTest::newRow("every write refused, nothing left to commit") << int(TRefusal::Writes);
    QTest::newRow("a file nobody may write") << int(TRefusal::ReadOnlyFile);
}

void TestApplySettings::incompleteSaveIsReported()
{
    QFETCH(int, refusal);
    const TScratchIni ini(QStringLiteral("apply-pq5-saved.ini"));
    // Leaves the file with read permission only. This case keeps the default writer, so the
    // refusal comes from the file itself.
    if (refusal == int(TRefusal::ReadOnlyFile))
        QVERIFY(QFile::setPermissions(ini.Path, QFile::ReadOwner | QFile::ReadGroup));
    // Records pauses during the runs. The text run must record at least one.
    const TPauseRecorder pauses;
    // Each run loads fresh settings and has its own writer count, so the first writer of each run
    // is a refusing one.
    const auto run = [&](TApplyFormat format) {
        TLineTable lines;
        TLoggerSettings settings(lines, ini.Path);
        int writers = 0;
        if (refusal != int(TRefusal::ReadOnlyFile)) {
            const bool commitRefused = refusal == int(TRefusal::Commit);
            // The first writer the save asks for refuses. Any later writer is the real one from
            // Platform::OpenProfileWriter.
            settings.WriterFactory = [&writers, commitRefused](const QString &path) {
                return ++writers == 1 ? std::make_unique<TRefusingWriter>(commitRefused)
                                      : Platform::OpenProfileWriter(path);
            };
        }
        return ApplyAndSave(settings, ini.Path, Rows(R"({"Line": "Line01", "Timeout": 30})"),
                            QStringLiteral("p.json"), false, format);
    };

    // The text run must write nothing. The JSON run that follows loads the same original file,
    // which the last check of this test confirms.
    const TApplyRun text = run(TApplyFormat::Text);
    QCOMPARE(text.Status, IncompleteExitStatus);
    // The plan's Timeout is listed under its INI key VoxTimeout, with the old and new values as
    // strings.
    QCOMPARE(text.Out, QStringLiteral("Not written:\n[Line01] VoxTimeout: \"20\" -> \"30\"\n"));
    // The error names the sections not written, System and Line01 among them.
    QVERIFY2(text.Err.startsWith(QStringLiteral("logger-wizard: The settings could not be "
                                                "completely saved to logger.ini. Not written: "
                                                "System, Line01, ")),
             qPrintable(text.Err));
    QVERIFY(!pauses.Pauses().isEmpty());

    // The JSON run reports the same outcome in fields: nothing changed, nothing saved, no changes,
    // and the one key under not_written.
    const TApplyRun json = run(TApplyFormat::Json);
    QCOMPARE(json.Status, IncompleteExitStatus);
    const QJsonObject report = QJsonDocument::fromJson(json.Out.toUtf8()).object();
    QCOMPARE(report.value("changed"), QJsonValue(false));
    QCOMPARE(report.value("saved"), QJsonValue(false));
    QCOMPARE(report.value("changes"), QJsonValue(QJsonArray()));
    QCOMPARE(report.value("not_written").toArray(),
             QJsonArray({QJsonObject{
                 {"section", "Line01"}, {"key", "VoxTimeout"}, {"old", "20"}, {"new", "30"}}}));
    QCOMPARE(ReadBytes(ini.Path), ini.Original);
}

// Runs the tests under a core application, without a GUI.
QTEST_GUILESS_MAIN(TestApplySettings)
#include "tst_applysettings.moc"
