/*
 * Checks TLineRules, the rules that follow an operator's change to one field of a line-table row
 * with changes to its other fields. It also covers how typed text becomes a field value, the edit
 * gate that judges a change before making it, the modes and grid columns each logger model offers,
 * line renumbering and the help text. Most cases fill a TLineTable from a "Field=value"
 * description with FillTable, move to a row, make one edit through the rules and compare
 * DescribeRow with ExpectedRow. TypeChangeRunning is static and shared by every TLineRules, so
 * init clears it before each test function.
 */
#include "lines/helptext.h"
#include "lines/linerules.h"
#include "lines/renumber.h"
#include "linetablefixture.h"
#include "platform/apperror.h"
#include "settings/loggersettings.h"

#include <QtTest>

class TstLineRules : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before every test function; without it the flag set by
    // typeChangeRunningBlocksPotsUntick would stay set for the tests after it and block the POTS
    // untick rule there.
    void init() { TLineRules::TypeChangeRunning = false; }

    void operatorEdit_data();
    void operatorEdit();
    void freshlyLoadedRows_data();
    void freshlyLoadedRows();
    void typeChangeRunningBlocksPotsUntick();
    void emptyTableIgnoresEdits();
    void numberFieldFromText();
    void editorValue_data();
    void editorValue();
    void editGate_data();
    void editGate();
    void modelColumns_data();
    void modelColumns();
    void renumber_data();
    void renumber();
    void renumberEmptyTable();
    void helpText();
};

// One operator edit on the middle row of three, then the whole table.
void TstLineRules::operatorEdit_data()
{
    // capable and armed go into SupportsComplexMode and RulesActive. before describes all three
    // rows, edit is the single field change, and changes lists what the rules then alter on the
    // edited row; an empty changes means nothing beyond the edit.
    QTest::addColumn<bool>("capable");
    QTest::addColumn<bool>("armed");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("changes");

    // Marks rows whose outcome does not depend on the capability; being true, those rows run with
    // it on.
    const bool any = true;
    // clang-format off
    QTest::newRow("tick NotUsed") << any << true << "" << "NotUsed=1" << "Mode=Disable Eca=0";
    QTest::newRow("tick NotUsed, not capable") << false << true << "" << "NotUsed=1" << "Mode=Disable Eca=0";
    // Unticking Not Used on a disabled row picks the mode from capability, POTS and type. Not
    // capable gives VOX with Timeout kept at 7. Capable with POTS gives Complex, Timeout 4 and
    // Trigger -15. Capable without POTS gives VOX, with Timeout 20 on a phone and Timeout kept on
    // a radio.
    QTest::newRow("untick NotUsed, not capable, Disable") << false << true
        << "Mode=Disable NotUsed=1 Pots=1 Timeout=7" << "NotUsed=0" << "Mode=VOX";
    QTest::newRow("untick NotUsed, capable, POTS") << true << true
        << "Mode=Disable NotUsed=1 Pots=1" << "NotUsed=0" << "Mode=Complex Timeout=4 Trigger=-15";
    QTest::newRow("untick NotUsed, capable, no POTS, phone") << true << true
        << "Mode=Disable NotUsed=1 Timeout=7" << "NotUsed=0" << "Mode=VOX Timeout=20";
    QTest::newRow("untick NotUsed, capable, no POTS, radio") << true << true
        << "Type=Radio Mode=Disable NotUsed=1 Timeout=7" << "NotUsed=0" << "Mode=VOX";
    // Without the capability, ticking or unticking POTS on a disabled row both bring it back as
    // VOX with Not Used cleared, while on a LoopStart row nothing follows.
    QTest::newRow("tick POTS, not capable, Disable") << false << true
        << "Mode=Disable NotUsed=1" << "Pots=1" << "Mode=VOX NotUsed=0";
    QTest::newRow("untick POTS, not capable, Disable") << false << true
        << "Mode=Disable NotUsed=1 Pots=1" << "Pots=0" << "Mode=VOX NotUsed=0";
    QTest::newRow("tick POTS, not capable, LoopStart") << false << true
        << "Mode=LoopStart Timeout=0" << "Pots=1" << "";
    QTest::newRow("tick POTS, capable, not used") << true << true
        << "Mode=Disable NotUsed=1" << "Pots=1" << "";
    QTest::newRow("tick POTS, capable, used") << true << true
        << "" << "Pots=1" << "Mode=Complex Timeout=4 Trigger=-15";
    QTest::newRow("untick POTS, capable, not used") << true << true
        << "Mode=Disable NotUsed=1 Pots=1" << "Pots=0" << "";
    QTest::newRow("untick POTS, capable, used, phone") << true << true
        << "Mode=Complex Timeout=4 Pots=1" << "Pots=0" << "Mode=VOX Timeout=20";
    QTest::newRow("untick POTS, capable, used, radio") << true << true
        << "Type=Radio Mode=Complex Timeout=4 Pots=1" << "Pots=0" << "Mode=VOX";
    QTest::newRow("pick Disable") << any << true << "" << "Mode=Disable" << "NotUsed=1 Eca=0";
    // The later Mode=Disable in the changes stands over the lower-case edit, so the stored mode is
    // the capitalised one.
    QTest::newRow("pick disable in lower case") << any << true
        << "" << "Mode=disable" << "Mode=Disable NotUsed=1 Eca=0";
    QTest::newRow("pick LoopStart, used") << any << true << "" << "Mode=LoopStart" << "";
    QTest::newRow("pick LoopStart, not used, not capable") << false << true
        << "Mode=Disable NotUsed=1 Pots=1" << "Mode=LoopStart" << "NotUsed=0";
    QTest::newRow("pick External, not used, capable, POTS") << true << true
        << "Mode=Disable NotUsed=1 Pots=1" << "Mode=External"
        << "Mode=Complex Timeout=4 Trigger=-15 NotUsed=0";
    QTest::newRow("pick External, not used, capable, no POTS") << true << true
        << "Mode=Disable NotUsed=1 Timeout=7" << "Mode=External" << "Mode=VOX NotUsed=0 Timeout=20";
    // Choosing the mode that is already set counts as no change, so Not Used stays ticked although
    // a mode was picked.
    QTest::newRow("pick the mode already set") << true << true
        << "Mode=VOX NotUsed=1" << "Mode=VOX" << "";
    QTest::newRow("pick Phone") << any << true << "Type=Radio Timeout=10" << "Type=Phone" << "Timeout=20";
    // Picking Radio clears Enable Analysis and POTS and sets Timeout 10. From a not-used row it
    // also clears Not Used, and with capability and POTS the mode becomes Complex with Trigger
    // -15: the Not Used outcome for a ticked POTS, while the radio Timeout of 10 prevails over 4.
    QTest::newRow("pick Radio, used, POTS") << true << true
        << "Mode=Complex Timeout=4 Pots=1" << "Type=Radio" << "Eca=0 Mode=VOX Timeout=10 Pots=0";
    QTest::newRow("pick Radio, not used, capable, POTS") << true << true
        << "Mode=Disable NotUsed=1 Pots=1" << "Type=Radio"
        << "Eca=0 Mode=Complex Timeout=10 Trigger=-15 Pots=0 NotUsed=0";
    QTest::newRow("pick Radio, not used, not capable, POTS") << false << true
        << "Mode=Disable NotUsed=1 Pots=1" << "Type=Radio"
        << "Eca=0 Mode=VOX Timeout=10 Pots=0 NotUsed=0";
    QTest::newRow("pick Radio, not used, capable, no POTS") << true << true
        << "Mode=Disable NotUsed=1" << "Type=Radio" << "Eca=0 Mode=VOX Timeout=10 NotUsed=0";
    // With RulesActive false only the edited field changes, even for a pick of Radio that would
    // otherwise rewrite four fields.
    QTest::newRow("disarmed: tick NotUsed") << true << false << "" << "NotUsed=1" << "";
    QTest::newRow("disarmed: pick Radio") << true << false
        << "Mode=Complex Timeout=4 Pots=1" << "Type=Radio" << "";
    // clang-format on
}

// The edit goes to the middle row so that rows 0 and 2 show the rules touch only the current row.
// Afterwards the cursor must still be on row 1, and TypeChangeRunning must be false again when the
// edit returns.
void TstLineRules::operatorEdit()
{
    QFETCH(bool, capable);
    QFETCH(bool, armed);
    QFETCH(QString, before);
    QFETCH(QString, edit);
    QFETCH(QString, changes);

    TLineTable table;
    FillTable(table, 3, before);
    table.MoveTo(1);
    TLineRules rules(table);
    rules.SupportsComplexMode = capable;
    rules.RulesActive = armed;

    const auto edits = ParseRow(edit);
    // ParseRow yields a map of field to value; each case holds exactly one edit, taken as its
    // first key and value.
    QCOMPARE(edits.size(), 1);
    rules.ApplyEdit(edits.firstKey(), edits.first());

    // The expected edited row is the before description overlaid with the edit and then the
    // changes, so a field named in both ends with the value from the changes.
    QCOMPARE(DescribeRow(table, 1), ExpectedRow(before, edit + u' ' + changes));
    QCOMPARE(DescribeRow(table, 0), ExpectedRow(before, QString()));
    QCOMPARE(DescribeRow(table, 2), ExpectedRow(before, QString()));
    QCOMPARE(table.RecNo(), 1);
    QVERIFY(!TLineRules::TypeChangeRunning);
}

// Loading leaves POTS Line, Not Used and Enable Analysis empty, not false.
// An empty check box is an unticked one, so writing false into it is no
// change and sets off no rule.
void TstLineRules::freshlyLoadedRows_data()
{
    // row picks a row of the loaded file, edit is one field change, and expected is that row's
    // whole description afterwards.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("expected");

    // Row 0 as DescribeRow shows it after loading, the empty boxes appearing as 0; unticking POTS
    // or Not Used must leave exactly this.
    const QString front = QStringLiteral("Type=Phone Mode=VOX Timeout=7 Pots=0 NotUsed=0 Eca=0 "
                                         "Trigger=-30");
    // clang-format off
    QTest::newRow("pick LoopStart") << 0 << "Mode=LoopStart"
        << "Type=Phone Mode=LoopStart Timeout=7 Pots=0 NotUsed=0 Eca=0 Trigger=-30";
    QTest::newRow("pick Complex") << 0 << "Mode=Complex"
        << "Type=Phone Mode=Complex Timeout=7 Pots=0 NotUsed=0 Eca=0 Trigger=-30";
    QTest::newRow("untick POTS") << 0 << "Pots=0" << front;
    QTest::newRow("untick Not Used") << 0 << "NotUsed=0" << front;
    // Ticking POTS is a real change from an empty box, so the rule runs and sets Complex, Timeout
    // 4 and Trigger -15.
    QTest::newRow("tick POTS") << 0 << "Pots=1"
        << "Type=Phone Mode=Complex Timeout=4 Pots=1 NotUsed=0 Eca=0 Trigger=-15";
    // This row is disabled with Not Used ticked, so unticking it is a change: the row becomes VOX
    // with Timeout 20, the capable, no-POTS phone outcome.
    QTest::newRow("untick Not Used on a disabled row") << 1 << "NotUsed=0"
        << "Type=Phone Mode=VOX Timeout=20 Pots=0 NotUsed=0 Eca=0 Trigger=-30";
    // clang-format on
}

void TstLineRules::freshlyLoadedRows()
{
    QFETCH(int, row);
    QFETCH(QString, edit);
    QFETCH(QString, expected);

    TLineTable table;
    // The settings load the data file into the table; LW_TEST_DATA_DIR is a build-time macro
    // naming the folder of test data.
    const TLoggerSettings settings(table, QStringLiteral(LW_TEST_DATA_DIR "/pq5-fresh.ini"));
    QVERIFY(settings.SupportsComplexMode);
    // Guards the premise of these cases: after loading, POTS Line and Enable Call Analysis hold
    // null values on the chosen row, not false.
    QVERIFY(table.Value(row, TLineField::PotsLine).isNull());
    QVERIFY(table.Value(row, TLineField::EnableCallAnalysis).isNull());
    TLineRules rules(table);
    // Unlike the other tests, which set SupportsComplexMode and RulesActive by hand, these rules
    // are armed from the loaded settings.
    rules.Arm(settings);
    table.MoveTo(row);

    const auto edits = ParseRow(edit);
    rules.ApplyEdit(edits.firstKey(), edits.first());

    QCOMPARE(DescribeRow(table, row), expected);
}

void TstLineRules::typeChangeRunningBlocksPotsUntick()
{
    TLineTable table;
    FillTable(table, 1, QStringLiteral("Mode=Complex Timeout=4 Pots=1"));
    TLineRules rules(table);
    rules.SupportsComplexMode = true;
    rules.RulesActive = true;

    // With the flag set, unticking POTS on a Complex row changes only POTS: ExpectedRow with no
    // changes shows Mode Complex and Timeout 4 kept.
    TLineRules::TypeChangeRunning = true;
    rules.ApplyEdit(TLineField::PotsLine, false);
    QCOMPARE(DescribeRow(table, 0), ExpectedRow(QStringLiteral("Mode=Complex Timeout=4"), {}));

    // The ticked branch is not blocked.
    rules.ApplyEdit(TLineField::Mode, QStringLiteral("VOX"));
    rules.ApplyEdit(TLineField::PotsLine, true);
    QCOMPARE(table.AsString(TLineField::Mode), QStringLiteral("Complex"));
}

// A table opened with no rows: neither an edit nor a type change may append a row or leave the
// table out of Browse state.
void TstLineRules::emptyTableIgnoresEdits()
{
    TLineTable table;
    table.Open();
    TLineRules rules(table);
    rules.RulesActive = true;
    rules.ApplyEdit(TLineField::NotUsed, true);
    rules.CbxTypeChange(QStringLiteral("Radio"));
    QCOMPARE(table.RowCount(), 0);
    QCOMPARE(table.State(), TLineTable::TState::Browse);
}

// Timeout accepts text and converts it to a number. Text that is no number throws EAppError before
// anything is stored, so the earlier 15 survives.
void TstLineRules::numberFieldFromText()
{
    TLineTable table;
    FillTable(table, 1);
    TLineRules rules(table);
    rules.ApplyEdit(TLineField::Timeout, QStringLiteral("15"));
    QCOMPARE(table.AsInteger(TLineField::Timeout), 15);
    QVERIFY_THROWS_EXCEPTION(EAppError, rules.ApplyEdit(TLineField::Timeout, QStringLiteral("ab")));
    QCOMPARE(table.AsInteger(TLineField::Timeout), 15);
}

// model is the logger model number, and expected is the value produced, an invalid QVariant
// meaning the text is refused. Line types and modes complete from a case-insensitive prefix, the
// modes limited to those the model offers. Timeout is clamped to 0..99, even beyond the range of
// int. Check boxes take words such as Yes or off but no single letter or digit. Line Name is cut
// to 35 characters and Line to 10.
void TstLineRules::editorValue_data()
{
    QTest::addColumn<TLineField>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("model");
    QTest::addColumn<QVariant>("expected"); // invalid: refused

    const QVariant refused;
    const auto s = [](const char *text) { return QVariant(QString::fromUtf8(text)); };
    // clang-format off
    QTest::newRow("type first letter") << TLineField::Type << "r" << 6 << s("Radio");
    QTest::newRow("type in any case") << TLineField::Type << "pHONE" << 6 << s("Phone");
    QTest::newRow("type unknown") << TLineField::Type << "x" << 6 << refused;
    QTest::newRow("type empty") << TLineField::Type << "" << 6 << refused;
    QTest::newRow("mode first letter") << TLineField::Mode << "l" << 6 << s("LoopStart");
    QTest::newRow("mode whole, lower case") << TLineField::Mode << "complex" << 8 << s("Complex");
    QTest::newRow("mode External on 9") << TLineField::Mode << "E" << 9 << s("External");
    QTest::newRow("mode External on 6") << TLineField::Mode << "E" << 6 << refused;
    // Model 10 offers only VOX and Disable, as modelColumns shows, so LoopStart is refused even
    // written out in full; model 12 likewise refuses Complex but takes Disable.
    QTest::newRow("mode LoopStart on 10") << TLineField::Mode << "LoopStart" << 10 << refused;
    QTest::newRow("mode Complex on T1") << TLineField::Mode << "c" << 12 << refused;
    QTest::newRow("mode Disable on T1") << TLineField::Mode << "d" << 12 << s("Disable");
    QTest::newRow("timeout") << TLineField::Timeout << "42" << 6 << QVariant(42);
    QTest::newRow("timeout above") << TLineField::Timeout << "150" << 6 << QVariant(99);
    // This number is far beyond 32 bits, yet it is clamped to 99, not refused.
    QTest::newRow("timeout far above") << TLineField::Timeout << "99999999999999" << 6 << QVariant(99);
    QTest::newRow("timeout below") << TLineField::Timeout << "-3" << 6 << QVariant(0);
    QTest::newRow("timeout text") << TLineField::Timeout << "4s" << 6 << refused;
    QTest::newRow("timeout empty") << TLineField::Timeout << "" << 6 << refused;
    QTest::newRow("box yes") << TLineField::PotsLine << "Yes" << 6 << QVariant(true);
    QTest::newRow("box off") << TLineField::NotUsed << "off" << 6 << QVariant(false);
    QTest::newRow("box unclear") << TLineField::EnableCallAnalysis << "maybe" << 6 << refused;
    QTest::newRow("box letter only") << TLineField::PotsLine << "y" << 6 << refused;
    QTest::newRow("box digit") << TLineField::NotUsed << "1" << 6 << refused;
    QTest::newRow("name cut to 35")
        << TLineField::LineName << "0123456789012345678901234567890123456789" << 6
        << s("01234567890123456789012345678901234");
    QTest::newRow("line cut to 10") << TLineField::Line << "Line0123456789" << 6 << s("Line012345");
    QTest::newRow("name may be emptied") << TLineField::LineName << "" << 6 << s("");
    // clang-format on
}

void TstLineRules::editorValue()
{
    QFETCH(TLineField, field);
    QFETCH(QString, text);
    QFETCH(int, model);
    QFETCH(QVariant, expected);

    // EditorValue is static and returns an optional. Besides equality the type must match, so an
    // int 42 and a string "42" are told apart.
    const auto value = TLineRules::EditorValue(field, text, model);
    QCOMPARE(value.has_value(), expected.isValid());
    if (value) {
        QCOMPARE(value->typeId(), expected.typeId());
        QCOMPARE(*value, expected);
    }
}

// The edit gate on a three-row table: one case per rule it carries, for
// typed text and for values an editor has made. Asking changes nothing; the
// edit made afterwards leaves the field as the gate said.
void TstLineRules::editGate_data()
{
    // model and isdnPri go into the settings, and typed chooses TEditInput::Typed over Made.
    // refusal is the expected TEditRefusal (None when accepted), value is the accepted value, and
    // note is the expected Note text.
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("isdnPri");
    QTest::addColumn<int>("row");
    QTest::addColumn<TLineField>("field");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QVariant>("input"); // typed: a string, or invalid for nothing typed
    QTest::addColumn<TEditRefusal>("refusal");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("note");

    const QVariant none;
    const auto s = [](const char *text) { return QVariant(QString::fromUtf8(text)); };
    const auto ok = TEditRefusal::None;
    // clang-format off
    QTest::newRow("no such row") << 6 << 0 << 3 << TLineField::Mode << true << s("VOX")
        << TEditRefusal::NoRow << none << "";
    // Model 12, named a T1 by these rows, hides Line Type and POTS Line. With isdnPri 1 it also
    // hides Enable Analysis, which a standard T1 shows and for which it takes "on" as true.
    QTest::newRow("Line Type hidden on a T1") << 12 << 0 << 1 << TLineField::Type << true
        << s("Radio") << TEditRefusal::ColumnHidden << none << "";
    QTest::newRow("POTS Line hidden on a T1, box ticked") << 12 << 0 << 1 << TLineField::PotsLine
        << false << QVariant(true) << TEditRefusal::ColumnHidden << none << "";
    QTest::newRow("Enable Analysis hidden on an ISDN-PRI T1") << 12 << 1 << 1
        << TLineField::EnableCallAnalysis << false << QVariant(true)
        << TEditRefusal::ColumnHidden << none << "";
    QTest::newRow("Enable Analysis on a standard T1") << 12 << 0 << 1
        << TLineField::EnableCallAnalysis << true << s("on") << ok << QVariant(true) << "";
    // An invalid input with typed set becomes Typed(std::nullopt), which is refused as NoValue
    // rather than taken as empty text.
    QTest::newRow("nothing typed") << 6 << 0 << 1 << TLineField::Mode << true << none
        << TEditRefusal::NoValue << none << "";
    // Text refusals also fill Detail, which editGate checks; every other outcome leaves it empty.
    QTest::newRow("control character typed") << 6 << 0 << 1 << TLineField::LineName << true
        << s("Front\tdesk") << TEditRefusal::Text << none << "";
    QTest::newRow("character outside the file's code page") << 6 << 0 << 1
        << TLineField::LineName << true << s("K\xC3\xB6ln \xC4\x81") << TEditRefusal::Text
        << none << "";
    // Values made by an editor get the same character check as typed text.
    QTest::newRow("text an editor made is checked too") << 6 << 0 << 1 << TLineField::LineName
        << false << s("x\ny") << TEditRefusal::Text << none << "";
    QTest::newRow("mode not of this logger") << 10 << 0 << 1 << TLineField::Mode << true
        << s("LoopStart") << TEditRefusal::NotAccepted << none << "";
    QTest::newRow("not a line type") << 6 << 0 << 1 << TLineField::Type << true << s("Fax")
        << TEditRefusal::NotAccepted << none << "";
    QTest::newRow("line type completed") << 6 << 0 << 1 << TLineField::Type << true << s("r")
        << ok << s("Radio") << "";
    QTest::newRow("mode of this logger completed") << 9 << 0 << 1 << TLineField::Mode << true
        << s("e") << ok << s("External") << "";
    // A clamped Timeout is accepted with a Note saying what was changed; blanks around the number
    // are dropped first, as " -7 " shows.
    QTest::newRow("time-out above the range") << 6 << 0 << 1 << TLineField::Timeout << true
        << s("150") << ok << QVariant(99) << "Timeout 150 is above 99: set to 99";
    QTest::newRow("time-out below the range") << 6 << 0 << 1 << TLineField::Timeout << true
        << s(" -7 ") << ok << QVariant(0) << "Timeout -7 is below 0: set to 0";
    QTest::newRow("time-out in range") << 6 << 0 << 1 << TLineField::Timeout << true << s("42")
        << ok << QVariant(42) << "";
    QTest::newRow("time-out not a number") << 6 << 0 << 1 << TLineField::Timeout << true
        << s("4s") << TEditRefusal::NotAccepted << none << "";
    QTest::newRow("name cut to its width") << 6 << 0 << 1 << TLineField::LineName << true
        << s("0123456789012345678901234567890123456789") << ok
        << s("01234567890123456789012345678901234") << "";
    // Values made by an editor skip completion and the list of choices: a Mode of "Loud" is taken
    // unchanged, and a spin box's int stays an int.
    QTest::newRow("value an editor made taken as it is") << 6 << 0 << 1 << TLineField::Mode
        << false << s("Loud") << ok << s("Loud") << "";
    QTest::newRow("spin box number") << 6 << 0 << 1 << TLineField::Timeout << false
        << QVariant(7) << ok << QVariant(7) << "";
    // clang-format on
}

// CheckEdit must have no side effects, so rows and cursor are compared before and after it. Edit
// then gives the same refusal. When accepted, it leaves the cursor on the edited row holding the
// value the check promised; when refused, it leaves cursor and rows as they were.
void TstLineRules::editGate()
{
    QFETCH(int, model);
    QFETCH(int, isdnPri);
    QFETCH(int, row);
    QFETCH(TLineField, field);
    QFETCH(bool, typed);
    QFETCH(QVariant, input);
    QFETCH(TEditRefusal, refusal);
    QFETCH(QVariant, value);
    QFETCH(QString, note);

    TLineTable table;
    FillTable(table, 3);
    // Settings are built over a path that is not there; the model and ISDN-PRI flag each case
    // needs are set by hand afterwards.
    TLoggerSettings settings(table, QStringLiteral("/nonexistent/logger-wizard-test/logger.ini"));
    settings.LoggerModel = model;
    settings.IsdnPri = isdnPri;
    TLineRules rules(table);
    // The lambda captures settings by reference, which holds because settings is declared before
    // rules and so outlives it.
    rules.SetLogger([&settings] { return &settings; });
    // An invalid input with typed set stands for nothing typed. Any other typed input is passed as
    // a string, and for Made the QVariant itself is passed.
    const TEditInput edit =
        typed ? TEditInput::Typed(input.isValid() ? std::optional<QString>(input.toString())
                                                  : std::nullopt)
              : TEditInput::Made(input);

    const QStringList before = {DescribeRow(table, 0), DescribeRow(table, 1),
                                DescribeRow(table, 2)};
    const TEditResult checked = rules.CheckEdit(row, field, edit);
    QCOMPARE(checked.Refusal, refusal);
    QCOMPARE(checked.Detail.isEmpty(), refusal != TEditRefusal::Text);
    QCOMPARE(checked.Note, note);
    if (checked.Accepted()) {
        QCOMPARE(checked.Value.typeId(), value.typeId());
        QCOMPARE(checked.Value, value);
    }
    for (int r = 0; r < 3; ++r)
        QCOMPARE(DescribeRow(table, r), before[r]);
    QCOMPARE(table.RecNo(), 0);

    const TEditResult made = rules.Edit(row, field, edit);
    QCOMPARE(made.Refusal, refusal);
    if (made.Accepted()) {
        QCOMPARE(table.RecNo(), row);
        // Stored and expected values are compared as Shown renders them for that field, not as raw
        // QVariants.
        QCOMPARE(TLineRules::Shown(field, table.Value(row, field)),
                 TLineRules::Shown(field, value));
    } else {
        QCOMPARE(table.RecNo(), 0);
        for (int r = 0; r < 3; ++r)
            QCOMPARE(DescribeRow(table, r), before[r]);
    }
}

// Models 6, 7 and 8 offer four modes, 9 and 11 add External, and 10 and the unrecognised model 1
// offer only VOX and Disable. Only model 12 hides columns: Line Type and POTS Line always, and
// Enable Analysis too when isdnPri is 1. The flag has no effect on model 9.
void TstLineRules::modelColumns_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("isdnPri");
    QTest::addColumn<QString>("choices");
    QTest::addColumn<QString>("columns");

    const QString all =
        QStringLiteral("Line|Line Name|Line Type|Mode|Timeout|Enable~Analysis|POTS~Line|Not~Used");
    const QString four = QStringLiteral("VOX,Disable,LoopStart,Complex");
    const QString five = QStringLiteral("VOX,Disable,LoopStart,Complex,External");
    const QString two = QStringLiteral("VOX,Disable");
    QTest::newRow("6") << 6 << 0 << four << all;
    QTest::newRow("7") << 7 << 0 << four << all;
    QTest::newRow("8") << 8 << 0 << four << all;
    QTest::newRow("9") << 9 << 0 << five << all;
    QTest::newRow("11") << 11 << 0 << five << all;
    QTest::newRow("10") << 10 << 0 << two << all;
    QTest::newRow("unrecognised") << 1 << 0 << two << all;
    QTest::newRow("PRI flag off the T1") << 9 << 1 << five << all;
    QTest::newRow("12 standard") << 12 << 0 << two
                                 << "Line|Line Name|Mode|Timeout|Enable~Analysis|Not~Used";
    QTest::newRow("12 PRI") << 12 << 1 << two << "Line|Line Name|Mode|Timeout|Not~Used";
}

void TstLineRules::modelColumns()
{
    QFETCH(int, model);
    QFETCH(int, isdnPri);
    QFETCH(QString, choices);
    QFETCH(QString, columns);

    // Mode choices come in a fixed order, so the joined list is compared as a whole.
    QCOMPARE(TLineRules::ModeChoices(model).join(u','), choices);
    QStringList shown;
    // GridColumns lists the columns in order; the visible ones are kept and their titles joined
    // with "|".
    for (TLineField field : TLineRules::GridColumns())
        if (TLineRules::ColumnVisible(field, model, isdnPri))
            shown.append(TLineRules::ColumnTitle(field));
    QCOMPARE(shown.join(u'|'), columns);
    // MaxMegabytes is not a visible grid column for any of these models.
    QVERIFY(!TLineRules::ColumnVisible(TLineField::MaxMegabytes, model, isdnPri));
}

void TstLineRules::renumber_data()
{
    // The prefix, number text and suffix are handed to RenumberLines, and names holds the expected
    // Line Name values.
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QStringList>("names"); // rows 1, 9, 10 and 24

    const QString longPrefix = QStringLiteral("ABCDEFGHIJKLMNOPQRST");
    const QString longSuffix = QStringLiteral("abcdefghijklmnopqrst");
    // clang-format off
    QTest::newRow("Line 01") << "Line" << "01" << ""
        << QStringList{"Line01", "Line09", "Line10", "Line24"};
    QTest::newRow("Line 1") << "Line" << "1" << "" << QStringList{"Line1", "Line9", "Line10", "Line24"};
    QTest::newRow("Ch 007 -A") << "Ch" << "007" << "-A"
        << QStringList{"Ch007-A", "Ch015-A", "Ch016-A", "Ch030-A"};
    // Numbers outgrow the padded width: 98 + 8 = 106 on row 9.
    QTest::newRow("Line 98") << "Line" << "98" << ""
        << QStringList{"Line98", "Line106", "Line107", "Line121"};
    QTest::newRow("Line 0") << "Line" << "0" << "" << QStringList{"Line0", "Line8", "Line9", "Line23"};
    // An empty number text starts at 1 without padding, the same as "1".
    QTest::newRow("Line empty") << "Line" << "" << "" << QStringList{"Line1", "Line9", "Line10", "Line24"};
    // Names are cut to 35 characters at the end. The 20 letters plus "99999" leave room for 10
    // characters of the suffix, and from 100007 on, with six digits, for 9.
    QTest::newRow("cut to 35") << longPrefix << "99999" << longSuffix
        << QStringList{"ABCDEFGHIJKLMNOPQRST99999abcdefghij", "ABCDEFGHIJKLMNOPQRST100007abcdefghi",
                       "ABCDEFGHIJKLMNOPQRST100008abcdefghi", "ABCDEFGHIJKLMNOPQRST100022abcdefghi"};
    // clang-format on
}

void TstLineRules::renumber()
{
    QFETCH(QString, prefix);
    QFETCH(QString, number);
    QFETCH(QString, suffix);
    QFETCH(QStringList, names);

    TLineTable table;
    FillTable(table, 24);
    // Starting on row 5 shows that every row is renumbered regardless of the cursor, which ends on
    // the last row in Browse state.
    table.MoveTo(5);
    RenumberLines(table, prefix, number, suffix);

    const QList<int> rows = {0, 8, 9, 23};
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(table.Value(rows[i], TLineField::LineName).toString(), names[i]);
    QCOMPARE(table.RecNo(), 23);
    QCOMPARE(table.State(), TLineTable::TState::Browse);
    // The Line column keeps its value even with another prefix, as the last row shows.
    QCOMPARE(table.Value(23, TLineField::Line).toString(), QStringLiteral("Line24"));
}

// On an empty table nothing is added and the cursor stays at -1, no row.
void TstLineRules::renumberEmptyTable()
{
    TLineTable table;
    table.Open();
    RenumberLines(table, QStringLiteral("Line"), QStringLiteral("01"), QString());
    QCOMPARE(table.RowCount(), 0);
    QCOMPARE(table.RecNo(), -1);
}

// Headings are gathered in order. Each heading after the first must come straight after an empty
// paragraph that is not itself a heading, and the text neither starts nor ends with an empty
// paragraph.
void TstLineRules::helpText()
{
    const auto &paragraphs = HelpParagraphs();
    QStringList headings;
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (!paragraphs[i].Heading)
            continue;
        headings.append(paragraphs[i].Text);
        // An empty paragraph sets every heading but the first apart.
        QCOMPARE(i == 0 || paragraphs[i - 1].Text.isEmpty(), true);
        QCOMPARE(i == 0 || !paragraphs[i - 1].Heading, true);
    }
    QCOMPARE(headings, QStringList({"Enable Call Analysis", "Audio Source Type", "Channel Mode",
                                    "Audio Timeout", "POTS Line", "Audio Source Present?"}));
    QVERIFY(!paragraphs.first().Text.isEmpty());
    QVERIFY(!paragraphs.last().Text.isEmpty());
}

QTEST_GUILESS_MAIN(TstLineRules)
#include "tst_linerules.moc"
