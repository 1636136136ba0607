/*
 * Checks the line table's contract: its fixed field list, how empty fields read, how text is
 * parsed and cut for each field kind, the refusal messages for text an encoding can't hold, and
 * the edit and insert states with their rules for posting and dropping rows. Most tests are fed by
 * data rows, including TStep lambdas that drive the table through a change and then a way of
 * leaving it. Signal spies and connected lambdas check what the table announces, both step by step
 * and, under TWalk, once at the end of a batch. Fill and Labels build a table through its Line
 * field and read it back the same way.
 */
#include "platform/apperror.h"
#include "settings/linetable.h"
#include "support/linetablesupport.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

// Declared as metatypes so that field, encoding and step values can be QTest data columns and
// QFETCH can read them back.
Q_DECLARE_METATYPE(TLineField)
Q_DECLARE_METATYPE(Platform::TTextEncoding)
using TStep = std::function<void(TLineTable &)>;
Q_DECLARE_METATYPE(TStep)

namespace {

using F = TLineField;

// A table of `rows` rows whose Line field reads "L1", "L2", ...
void Fill(TLineTable &table, int rows)
{
    table.Open();
    for (int i = 1; i <= rows; ++i) {
        table.Append();
        table.SetString(F::Line, QStringLiteral("L%1").arg(i));
        table.Post();
    }
    table.First();
}

// Reads each row by index through Value, which also shows a row's pending, unposted edit.
QStringList Labels(const TLineTable &table)
{
    QStringList labels;
    for (int row = 0; row < table.RowCount(); ++row)
        labels << table.Value(row, F::Line).toString();
    return labels;
}

} // namespace

class TstLineTable : public QObject
{
    Q_OBJECT

private slots:
    // The field index f is the enum's value, so the list checks the enum's order too; width is 0
    // for non-text fields.
    void fieldsInTheirOrder()
    {
        struct TExpected
        {
            const char *Name;
            TFieldKind Kind;
            int Width;
        };
        // The array is sized by LineFieldCount, so an extra entry fails to compile.
        const TExpected expected[LineFieldCount] = {
            {"Line", TFieldKind::Text, 10},
            {"Type", TFieldKind::Text, 5},
            {"Mode", TFieldKind::Text, 10},
            {"Timeout", TFieldKind::Integer, 0},
            {"PotsLine", TFieldKind::Boolean, 0},
            {"NotUsed", TFieldKind::Boolean, 0},
            {"LineName", TFieldKind::Text, 35},
            {"ComplexCapable", TFieldKind::Boolean, 0},
            {"EnableCallAnalysis", TFieldKind::Boolean, 0},
            {"MaxMegabytes", TFieldKind::Integer, 0},
            {"TriggerLevel", TFieldKind::Integer, 0},
        };
        for (int f = 0; f < LineFieldCount; ++f) {
            const auto field = static_cast<TLineField>(f);
            QCOMPARE(TLineTable::FieldName(field), QString::fromLatin1(expected[f].Name));
            QCOMPARE(TLineTable::FieldKind(field), expected[f].Kind);
            QCOMPARE(TLineTable::FieldWidth(field), expected[f].Width);
        }
    }

    void newRowIsEmptyAndReadsByTheEmptyRules()
    {
        TLineTable table;
        table.Open();
        table.Append();
        table.SetString(F::Line, QStringLiteral("Line01"));
        table.Post();
        // Starts at 1 because field 0, Line, was just set.
        for (int f = 1; f < LineFieldCount; ++f) {
            const auto field = static_cast<TLineField>(f);
            QVERIFY2(CurrentIsNull(table, field), qPrintable(TLineTable::FieldName(field)));
            QCOMPARE(table.AsString(field), QString());
            // An empty field reads as an empty string, 0 or false depending on the getter, while
            // Value returns a null QVariant.
            QCOMPARE(table.AsInteger(field), 0);
            QCOMPARE(table.AsBoolean(field), false);
            QVERIFY(table.Value(0, field).isNull());
        }
        // An empty integer is written out as the empty text, never as "0".
        QCOMPARE(table.AsString(F::MaxMegabytes), QString());
    }

    void settingFields_data()
    {
        QTest::addColumn<TLineField>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("stored"); // invalid: the set is an error
        const QVariant Error;                 // null but also invalid

        const QString name40 = QStringLiteral("0123456789012345678901234567890123456789");
        // A 40-digit name goes in and its first 35 digits are kept.
        QTest::newRow("name cut to 35") << F::LineName << name40 << QVariant(name40.left(35));
        QTest::newRow("type cut to 5") << F::Type << "Phones" << QVariant(QStringLiteral("Phone"));
        QTest::newRow("mode cut to 10")
            << F::Mode << "LoopStartXY" << QVariant(QStringLiteral("LoopStartX"));
        QTest::newRow("line at width")
            << F::Line << "Line99999" << QVariant(QStringLiteral("Line99999"));
        // Ten characters, the last a pair of UTF-16 units, and one more.
        const QString wide = QStringLiteral("abcdefghi") + QString::fromUcs4(U"\U0001F600") + u'z';
        // left(11) is the ten characters as 11 UTF-16 units: the pair is kept whole and the "z" is
        // dropped.
        QTest::newRow("pair kept whole") << F::Mode << wide << QVariant(wide.left(11));
        // 34 letters, then a pair as the 35th character, then "z": the stored text is 36 UTF-16
        // units long.
        const QString emoji35 = QString(34, u'n') + QString::fromUcs4(U"\U0001F600") + u'z';
        QTest::newRow("name's 35th character a pair")
            << F::LineName << emoji35 << QVariant(emoji35.left(36));
        // A typed null QVariant is valid but null, which marks a row whose field should end up
        // empty.
        QTest::newRow("empty text empties")
            << F::LineName << "" << QVariant(QMetaType(QMetaType::QString));
        QTest::newRow("integer") << F::Timeout << "42" << QVariant(42);
        QTest::newRow("negative") << F::TriggerLevel << "-30" << QVariant(-30);
        QTest::newRow("signed") << F::TriggerLevel << "+7" << QVariant(7);
        // Written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
        QTest::newRow("smallest") << F::MaxMegabytes << "-2147483648" << QVariant(-2147483647 - 1);
        QTest::newRow("empty integer")
            << F::MaxMegabytes << "" << QVariant(QMetaType(QMetaType::Int));
        QTest::newRow("not a number") << F::Timeout << "abc" << Error;
        QTest::newRow("trailing text") << F::Timeout << "12x" << Error;
        // Only plain decimal text with an optional sign is read: hex, trailing text, a lone sign
        // and values past the int range all throw.
        QTest::newRow("hex is no decimal") << F::Timeout << "0x10" << Error;
        QTest::newRow("beyond 32 bits") << F::Timeout << "2147483648" << Error;
        QTest::newRow("sign only") << F::Timeout << "-" << Error;
        // Booleans are read from "True" and "False"; "Yes" throws.
        QTest::newRow("boolean") << F::PotsLine << "True" << QVariant(true);
        QTest::newRow("boolean false") << F::NotUsed << "False" << QVariant(false);
        QTest::newRow("boolean junk") << F::NotUsed << "Yes" << Error;
    }

    void settingFields()
    {
        QFETCH(TLineField, field);
        QFETCH(QString, text);
        QFETCH(QVariant, stored);

        TLineTable table;
        Fill(table, 1);
        table.Edit();
        // An invalid stored value means the set must throw and leave the field null, as Fill left
        // it.
        if (!stored.isValid()) {
            QVERIFY_THROWS_EXCEPTION(EAppError, table.SetString(field, text));
            QVERIFY(CurrentIsNull(table, field));
            return;
        }
        // Setting "7" first shows that the empty text clears an existing value, rather than
        // leaving an already empty field empty.
        if (stored.isNull()) // emptying: start from a value
            table.SetString(field, QStringLiteral("7"));
        table.SetString(field, text);
        table.Post();
        // Checks both outcomes: emptied fields are null, and the others hold the parsed value.
        QCOMPARE(CurrentIsNull(table, field), stored.isNull());
        if (!stored.isNull())
            QCOMPARE(table.Value(0, field), stored);
    }

    // What every editor of text refuses, with the message it shows.
    void textRefusal_data()
    {
        using Platform::TTextEncoding;
        // refusal is the exact message TextRefusal must return; rows whose text is accepted expect
        // an empty message.
        QTest::addColumn<TTextEncoding>("encoding");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal");

        // Builds the message for a control character from its four hex digits.
        const auto control = [](const char *code) {
            return QStringLiteral("The control character U+%1 cannot be used in text.")
                .arg(QLatin1String(code));
        };
        // Builds the message for a character the encoding lacks, naming the character, its code
        // and the encoding.
        const auto foreign = [](const char *character, const char *code, const char *encoding) {
            return QStringLiteral("The character \"%1\" (U+%2) cannot be stored in logger.ini, "
                                  "which is in %3.")
                .arg(QString::fromUtf8(character), QLatin1String(code), QLatin1String(encoding));
        };
        const auto cp = TTextEncoding::Windows1252;
        const auto utf8 = TTextEncoding::Utf8;
        QTest::newRow("plain") << cp << "Front desk 1"
                               << "";
        // No refusal is expected: every one of these characters is in the code page.
        QTest::newRow("code page letters and signs")
            << cp << QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC \xC5\x92 \xC3\xBF") << "";
        QTest::newRow("CR") << cp << "A\r[Zz]" << control("000D");
        QTest::newRow("LF") << utf8 << "A\nB" << control("000A");
        QTest::newRow("NUL") << cp << QString(QChar(u'\0')) << control("0000");
        QTest::newRow("tab") << cp << "A\tB" << control("0009");
        QTest::newRow("escape") << utf8 << "\x1b[2J" << control("001B");
        // DEL and the C1 range 0080 to 009F are refused like the C0 controls, including the last
        // C0 control, 001F.
        QTest::newRow("DEL") << cp << "A\x7f" << control("007F");
        QTest::newRow("C1 control") << utf8 << QString(QChar(0x9B)) << control("009B");
        QTest::newRow("last C0 control") << utf8 << "a\x1f" << control("001F");
        QTest::newRow("last C1 control") << cp << QString(QChar(0x9F)) << control("009F");
        // The no-break space, just past the C1 range, is accepted.
        QTest::newRow("no-break space") << cp
                                        << QString::fromUtf8("a\xC2\xA0"
                                                             "b")
                                        << "";
        const QString mark = QStringLiteral("The invisible character U+FEFF cannot be used in "
                                            "text: logger.ini's readers take it for a "
                                            "byte-order mark and drop it.");
        // U+FEFF is refused in any position and in every encoding, UTF-16 included.
        QTest::newRow("U+FEFF at the start") << utf8 << QStringLiteral("\uFEFFDesk") << mark;
        QTest::newRow("U+FEFF inside")
            << TTextEncoding::Utf16LE << QStringLiteral("De\uFEFFsk") << mark;
        const auto unpaired = [](const char *code) {
            return QStringLiteral("The unpaired surrogate U+%1 cannot be used in text: it is "
                                  "only half of a character.")
                .arg(QLatin1String(code));
        };
        // Named as itself, never combined with the character after it.
        QTest::newRow("high surrogate before a letter, code page")
            << cp << QString(QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"))
            << unpaired("D800");
        QTest::newRow("high surrogate at the end, UTF-16")
            << TTextEncoding::Utf16BE << QString(QStringLiteral("a") + QChar(0xDBFF))
            << unpaired("DBFF");
        // With the low surrogate first the pair is out of order, so the first unit is the one
        // named.
        QTest::newRow("low surrogate before a high one, UTF-8")
            << utf8 << QString(QChar(0xDC00)) + QChar(0xD800) << unpaired("DC00");
        // The text has a foreign letter before the CR, yet the CR is named: the control check over
        // the whole text comes before the encoding check.
        QTest::newRow("control before foreign")
            << cp << QString::fromUtf8("\xC5\x81\r") << control("000D");
        // Of several characters the code page lacks, only the first is named.
        QTest::newRow("letter outside the code page")
            << cp
            << QString::fromUtf8("\xC5\x81\xC3\xB3"
                                 "d\xC5\xBA")
            << foreign("\xC5\x81", "0141", "Windows-1252");
        QTest::newRow("Greek") << cp << QString::fromUtf8("Ohm \xCE\xA9")
                               << foreign("\xCE\xA9", "03A9", "Windows-1252");
        // A character beyond the 16-bit range is named by its full code, not by its surrogate
        // halves.
        QTest::newRow("emoji") << cp << QString::fromUtf8("Desk \xF0\x9F\x98\x80")
                               << foreign("\xF0\x9F\x98\x80", "1F600", "Windows-1252");
        // UTF-8 and UTF-16 hold every character, so only controls, U+FEFF and unpaired surrogates
        // are refused there.
        QTest::newRow("UTF-8 holds every character")
            << utf8
            << QString::fromUtf8("\xC5\x81\xC3\xB3"
                                 "d\xC5\xBA \xCE\xA9 \xF0\x9F\x98\x80")
            << "";
        QTest::newRow("UTF-16 holds every character")
            << TTextEncoding::Utf16LE << QString::fromUtf8("\xCE\xA9 \xF0\x9F\x98\x80") << "";
    }

    void textRefusal()
    {
        QFETCH(Platform::TTextEncoding, encoding);
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        TLineTable table;
        // Until a load says otherwise, the table holds what the recorder's code page holds.
        QVERIFY(table.TextRefusal(QString(QChar(0x03A9))).endsWith(u"which is in Windows-1252."));
        table.SetTextEncoding(encoding);
        QCOMPARE(table.TextRefusal(text), refusal);
    }

    // Typed setters store into a field of any kind that can hold the value; AsString renders an
    // integer as "-5" and a boolean as "True", while a boolean into an integer field or an integer
    // into a boolean field throws.
    void typedSetsAndReads()
    {
        TLineTable table;
        Fill(table, 1);
        table.Edit();
        table.SetInteger(F::MaxMegabytes, -5);
        table.SetBoolean(F::PotsLine, true);
        table.SetInteger(F::LineName, 123);
        QCOMPARE(table.AsString(F::MaxMegabytes), QStringLiteral("-5"));
        QCOMPARE(table.AsString(F::PotsLine), QStringLiteral("True"));
        QCOMPARE(table.AsInteger(F::LineName), 123);
        QVERIFY_THROWS_EXCEPTION(EAppError, table.SetBoolean(F::Timeout, true));
        QVERIFY_THROWS_EXCEPTION(EAppError, table.SetInteger(F::NotUsed, 1));
        // Clear, in edit state, empties a field and leaves it null.
        table.Clear(F::MaxMegabytes);
        QVERIFY(CurrentIsNull(table, F::MaxMegabytes));
    }

    void writesNeedEditOrInsert()
    {
        TLineTable table;
        Fill(table, 2);
        // Fill ends in Browse state, where every setter and Clear throws and the labels stay as
        // they were.
        QCOMPARE(table.State(), TLineTable::TState::Browse);
        QVERIFY_THROWS_EXCEPTION(EAppError, table.SetString(F::LineName, QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(EAppError, table.SetInteger(F::Timeout, 1));
        QVERIFY_THROWS_EXCEPTION(EAppError, table.SetBoolean(F::PotsLine, true));
        QVERIFY_THROWS_EXCEPTION(EAppError, table.Clear(F::Line));
        QCOMPARE(Labels(table), QStringList({"L1", "L2"}));

        TLineTable closed;
        // A table that was never opened refuses Append, and an opened but empty table has no row
        // to Edit.
        QVERIFY_THROWS_EXCEPTION(EAppError, closed.Append());
        TLineTable empty;
        empty.Open();
        QVERIFY_THROWS_EXCEPTION(EAppError, empty.Edit());
    }

    // What each way of leaving a row in edit or insert state does with it.
    void postingRules_data()
    {
        // change leaves the table in Edit or Insert state, leave is the step that ends that state,
        // and labels and current give the rows and cursor expected afterwards.
        QTest::addColumn<TStep>("change");
        QTest::addColumn<TStep>("leave");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("current");

        const TStep editRow2 = [](TLineTable &t) {
            t.MoveTo(1);
            t.Edit();
            t.SetString(F::Line, QStringLiteral("X"));
        };
        const TStep editRow2Unchanged = [](TLineTable &t) {
            t.MoveTo(1);
            t.Edit();
        };
        const TStep appendRow = [](TLineTable &t) {
            t.Append();
            t.SetString(F::Line, QStringLiteral("N"));
        };
        const TStep appendEmpty = [](TLineTable &t) { t.Append(); };
        const TStep first = [](TLineTable &t) { t.First(); };
        const TStep next = [](TLineTable &t) { t.Next(); };
        const TStep moveTo0 = [](TLineTable &t) { t.MoveTo(0); };
        const TStep post = [](TLineTable &t) { t.Post(); };
        const TStep cancel = [](TLineTable &t) { t.Cancel(); };
        // Appending from Edit state first posts the edited row.
        const TStep append = [](TLineTable &t) {
            t.Append();
            t.SetString(F::Line, QStringLiteral("Z"));
            t.Post();
        };

        const QStringList plain = {"L1", "L2", "L3"};
        const QStringList edited = {"L1", "X", "L3"};
        // A move posts a pending edit: from row 1, Next ends on row 2 with "X" kept.
        QTest::newRow("edit, next posts") << editRow2 << next << edited << 2;
        QTest::newRow("edit, first posts") << editRow2 << first << edited << 0;
        QTest::newRow("edit, move posts") << editRow2 << moveTo0 << edited << 0;
        QTest::newRow("edit, post") << editRow2 << post << edited << 1;
        QTest::newRow("edit, append posts")
            << editRow2 << append << QStringList({"L1", "X", "L3", "Z"}) << 3;
        // Cancel restores row 1's label and stays on row 1.
        QTest::newRow("edit, cancel restores") << editRow2 << cancel << plain << 1;
        QTest::newRow("unchanged edit, next") << editRow2Unchanged << next << plain << 2;
        QTest::newRow("append, next keeps")
            << appendRow << next << QStringList({"L1", "L2", "L3", "N"}) << 3;
        QTest::newRow("append, first keeps")
            << appendRow << first << QStringList({"L1", "L2", "L3", "N"}) << 0;
        // Cancelling an append drops the row and leaves the cursor on the last remaining row, 2,
        // not on row 0 where it was before the append.
        QTest::newRow("append, cancel drops") << appendRow << cancel << plain << 2;
        // An append with nothing set is dropped by any move, but Post keeps it as a row with an
        // empty label.
        QTest::newRow("empty append, first drops") << appendEmpty << first << plain << 0;
        QTest::newRow("empty append, next drops") << appendEmpty << next << plain << 2;
        QTest::newRow("empty append, post keeps")
            << appendEmpty << post << QStringList({"L1", "L2", "L3", ""}) << 3;
    }

    void postingRules()
    {
        QFETCH(TStep, change);
        QFETCH(TStep, leave);
        QFETCH(QStringList, labels);
        QFETCH(int, current);

        TLineTable table;
        Fill(table, 3);
        change(table);
        QVERIFY(table.State() != TLineTable::TState::Browse);
        leave(table);
        // Every way of leaving returns to Browse with nothing pending, which Modified confirms.
        QCOMPARE(table.State(), TLineTable::TState::Browse);
        QCOMPARE(Labels(table), labels);
        QCOMPARE(table.RecNo(), current);
        QVERIFY(!table.Modified());
    }

    void cancelRestoresEveryField()
    {
        TLineTable table;
        table.Open();
        table.Append();
        table.SetString(F::Line, QStringLiteral("Line01"));
        table.SetString(F::Mode, QStringLiteral("VOX"));
        table.SetInteger(F::Timeout, 20);
        table.Post();

        QSignalSpy changed(&table, &TLineTable::FieldChanged);
        table.Edit();
        table.SetString(F::Mode, QStringLiteral("Disable"));
        table.SetBoolean(F::NotUsed, true);
        table.Clear(F::Timeout);
        table.SetString(F::Line, QStringLiteral("Line01")); // same value: no change to undo
        QVERIFY(table.Modified());
        QCOMPARE(table.Value(0, F::Mode).toString(), QStringLiteral("Disable")); // pending shows
        // Cleared so that only the signals Cancel sends are counted.
        changed.clear();
        table.Cancel();

        QCOMPARE(table.AsString(F::Mode), QStringLiteral("VOX"));
        QVERIFY(CurrentIsNull(table, F::NotUsed));
        QCOMPARE(table.AsInteger(F::Timeout), 20);
        QSet<int> fields;
        // Each restored field is announced for row 0; Line, set to its old value, is not. A set is
        // used because order is not checked.
        for (const auto &args : changed) {
            QCOMPARE(args.at(0).toInt(), 0);
            fields << int(args.at(1).value<TLineField>());
        }
        QCOMPARE(fields, QSet<int>({int(F::Mode), int(F::NotUsed), int(F::Timeout)}));
    }

    void walkVisitsEveryRowOnce()
    {
        TLineTable table;
        table.Open();
        // On an empty table First leaves the cursor at -1 with Eof true.
        table.First();
        QVERIFY(table.Eof());
        QCOMPARE(table.RecNo(), -1);

        Fill(table, 4);
        QVERIFY(!table.Eof());
        // The wizard's walk: edit, set, post, next until the end, then first.
        int visited = 0;
        // Next from the last row sets Eof without moving the cursor, which ends the loop after
        // four rows.
        for (table.First(); !table.Eof(); table.Next()) {
            table.Edit();
            table.SetInteger(F::Timeout, ++visited);
            table.Post();
        }
        QCOMPARE(visited, 4);
        QCOMPARE(table.RecNo(), 3); // the cursor stays on the last row
        // A further Next keeps Eof; only First clears it.
        table.Next();
        QVERIFY(table.Eof());
        table.First();
        QVERIFY(!table.Eof());
        QCOMPARE(table.RecNo(), 0);
        for (int row = 0; row < 4; ++row)
            QCOMPARE(table.Value(row, F::Timeout), QVariant(row + 1));
        table.MoveTo(7); // outside the table: the cursor stays
        QCOMPARE(table.RecNo(), 0);
    }

    void signalsFollowTheTable()
    {
        TLineTable table;
        Fill(table, 2);
        // The spies are attached after Fill, so they hear only the steps below.
        QSignalSpy reset(&table, &TLineTable::TableReset);
        QSignalSpy appended(&table, &TLineTable::RowAppended);
        QSignalSpy changed(&table, &TLineTable::FieldChanged);
        QSignalSpy current(&table, &TLineTable::CurrentRowChanged);

        table.Append();
        table.SetString(F::Line, QStringLiteral("L3"));
        table.SetString(F::Line, QStringLiteral("L3")); // every set is announced
        table.Post();
        QCOMPARE(appended.count(), 1);
        // The row argument is the new row's index, 2.
        QCOMPARE(appended.at(0).at(0).toInt(), 2);
        QCOMPARE(changed.count(), 2);
        // The cursor moved to the appended row, 2.
        QCOMPARE(current.last().at(0).toInt(), 2);

        table.Append(); // nothing set: dropped by the move
        table.First();
        QCOMPARE(table.RowCount(), 3);
        // Dropping the empty append counts as a table reset, and the cursor lands on row 0.
        QCOMPARE(reset.count(), 1);
        QCOMPARE(current.last().at(0).toInt(), 0);

        // Empty resets the table, moves the cursor to -1 and leaves it at Eof in Browse state.
        table.Empty();
        QCOMPARE(reset.count(), 2);
        QCOMPARE(current.last().at(0).toInt(), -1);
        QCOMPARE(table.RowCount(), 0);
        QVERIFY(table.Eof());
        QCOMPARE(table.State(), TLineTable::TState::Browse);
    }

    void walkAnnouncesOnceAtItsEnd_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("announced");
        QTest::addColumn<int>("endRow");
        // Steps: "e N" edits row N, "m N" moves there, "a" appends a row with a
        // value, "d" appends a row without one (dropped by the next move),
        // "x" empties the table. The walk starts on row 1 of four.
        QTest::newRow("edits") << "e 2;e 3;m 3"
                               << "changed 2-3;current 3" << 3;
        // The range runs from the lowest to the highest edited row, 0 to 3, taking in rows that
        // were not edited; the cursor ends on row 1, where it began, so no current signal is sent.
        QTest::newRow("edits, back where it began") << "e 0;e 3;m 1"
                                                    << "changed 0-3" << 1;
        // Only the final row is announced, not the rows passed through.
        QTest::newRow("moves only") << "m 0;m 3;m 2"
                                    << "current 2" << 2;
        QTest::newRow("moves back") << "m 0;m 3;m 1"
                                    << "" << 1;
        // An append is announced as a reset, which also stands for the edit of row 0; the cursor
        // ends on the new row, 4.
        QTest::newRow("append") << "e 0;a"
                                << "reset;current 4" << 4;
        // A dropped append still counts as a change to the rows and is announced as a reset.
        QTest::newRow("dropped append") << "d;m 0"
                                        << "reset;current 0" << 0;
        // Emptying and refilling is announced as one reset, not as separate appends.
        QTest::newRow("reload") << "x;a;a;m 0"
                                << "reset;current 0" << 0;
        QTest::newRow("emptied") << "x"
                                 << "reset;current -1" << -1;
    }

    // While a walk is open the table says nothing; at its end it says at
    // once what changed and where the cursor went.
    void walkAnnouncesOnceAtItsEnd()
    {
        QFETCH(QString, steps);
        QFETCH(QString, announced);
        QFETCH(int, endRow);
        TLineTable table;
        Fill(table, 4);
        table.MoveTo(1);
        QStringList heard;
        // Every signal is recorded as text so the whole announcement can be compared as one
        // string; no row expects a "field" or "appended" entry.
        connect(&table, &TLineTable::TableReset, this, [&] { heard << QStringLiteral("reset"); });
        connect(&table, &TLineTable::RowAppended, this,
                [&](int row) { heard << QStringLiteral("appended %1").arg(row); });
        connect(&table, &TLineTable::FieldChanged, this,
                [&](int row) { heard << QStringLiteral("field %1").arg(row); });
        connect(&table, &TLineTable::RowsChanged, this, [&](int first, int last) {
            heard << QStringLiteral("changed %1-%2").arg(first).arg(last);
        });
        connect(&table, &TLineTable::CurrentRowChanged, this,
                [&](int row) { heard << QStringLiteral("current %1").arg(row); });
        {
            // Walks nest; the table stays silent until the outermost walk ends, when this scope
            // closes.
            const TLineTable::TWalk walk(table);
            const TLineTable::TWalk nested(table); // only the outermost end announces
            for (const QString &step : steps.split(u';')) {
                // For the letter-only steps "a", "d" and "x" the row reads as 0 and goes unused.
                const int row = step.section(u' ', 1).toInt();
                switch (step.at(0).unicode()) {
                case u'e':
                    table.MoveTo(row);
                    table.Edit();
                    table.SetString(F::Mode, QStringLiteral("Disable"));
                    table.Post();
                    break;
                case u'm':
                    table.MoveTo(row);
                    break;
                case u'a':
                    table.Append();
                    table.SetString(F::Line, QStringLiteral("New"));
                    table.Post();
                    break;
                case u'd':
                    table.Append();
                    break;
                case u'x':
                    table.Empty();
                    break;
                }
            }
            // Inside both walks the table reports that it is walking, and nothing has been heard
            // yet.
            QVERIFY(table.Walking());
            QVERIFY(heard.isEmpty());
        }
        // Destroying the walks ended the walking state and sent the whole announcement.
        QVERIFY(!table.Walking());
        QCOMPARE(heard.join(u';'), announced);
        QCOMPARE(table.RecNo(), endRow);
    }
};

// Runs without a GUI application object; the table's signals reach the spies and lambdas directly.
QTEST_GUILESS_MAIN(TstLineTable)
#include "tst_linetable.moc"
