#pragma once

#include "platform/textencoding.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <array>
#include <optional>
#include <vector>

// The line table: one row per recording channel, eleven typed fields, one
// shared cursor. Every user of the table (loading, the wizard, the budget,
// saving and the grid) moves the same cursor.

enum class TLineField {
    Line,
    Type,
    Mode,
    Timeout,
    PotsLine,
    NotUsed,
    LineName,
    ComplexCapable,
    EnableCallAnalysis,
    MaxMegabytes,
    TriggerLevel,
};
inline constexpr int LineFieldCount = 11;

enum class TFieldKind { Text, Integer, Boolean };

// The line types, as the Line Type column offers them; a line loads as a phone.
inline constexpr char16_t PhoneLineType[] = u"Phone";
inline constexpr char16_t RadioLineType[] = u"Radio";

// The time-outs and trigger level that the wizard and the row rules give a
// line: a Complex line, a VOX line on a phone, a radio.
inline constexpr qint32 ComplexTimeout = 4;
inline constexpr qint32 ComplexTriggerLevel = -15;
inline constexpr qint32 PhoneTimeout = 20;
inline constexpr qint32 RadioTimeout = 10;

class TLineTable : public QObject
{
    Q_OBJECT

public:
    enum class TState { Browse, Edit, Insert };
    using TRow = std::array<QVariant, LineFieldCount>; // a null QVariant is the empty state

    explicit TLineTable(QObject *parent = nullptr);

    static QString FieldName(TLineField field); // "Line", "Type", ...
    static TFieldKind FieldKind(TLineField field);
    static int FieldWidth(TLineField field); // characters of a text field, 0 otherwise

    // The table's reading of an integer typed as text: an optional sign and
    // decimal digits, nothing else (no blanks, no hexadecimal, unlike the
    // profile's values). A number beyond 32 bits comes back held at the
    // nearer 32-bit bound, with *beyond set; an integer field refuses it.
    static std::optional<qint32> ParseDecimal(QStringView text, bool *beyond = nullptr);

    // The first width characters of text. A surrogate pair counts as one
    // character and is never split. Every cut of text to a field's or a text
    // box's width is this one.
    static QString CutToWidth(const QString &text, int width);

    // The encoding of the file the rows were loaded from (loading sets it;
    // Windows-1252, the recorder's code page, until then). The text fields
    // hold only what that file can hold.
    void SetTextEncoding(Platform::TTextEncoding encoding);
    // Why text typed into a text field, or into a box that feeds one, is
    // refused: it holds a character that the character rule does not call
    // plain (a control character, U+FEFF, an unpaired surrogate), or one the
    // file's encoding cannot hold. Empty when the text is accepted. Every
    // editor of text asks this before it changes anything.
    QString TextRefusal(const QString &text) const;

    void Open();          // opening an open table does nothing
    void Empty();         // removes every row
    void Append();        // new empty row at the end, current, in insert state
    void Edit();          // current row into edit state
    void Post();          // stores the pending changes, back to browse
    void Cancel();        // drops the pending changes (restores the row as before edit)
    void First();         // posting rules as for Next
    void Next();          // posts a changed row, leaves edit, drops an unchanged appended row
    void MoveTo(int row); // 0-based; same posting rules; for the grid
    bool Eof() const;     // true once Next passed the last row, and for an empty table
    int RecNo() const;    // 0-based current row, -1 when the table is empty
    int RowCount() const;
    TState State() const;
    bool Modified() const; // the current row holds uncommitted changes

    // The current row, with the empty-state rules: empty text "", integer 0, boolean false.
    QString AsString(TLineField field) const; // integer as decimal, empty integer as ""
    qint32 AsInteger(TLineField field) const;
    bool AsBoolean(TLineField field) const;

    // Writes to the current row; the row must be in edit or insert state
    // (EAppError otherwise). Text is cut to the field's width. The empty text
    // empties a field of any kind. Setting an integer field from text stores
    // the decimal number, a boolean field takes "True" or "False"; any other
    // text is an EAppError. Every set emits FieldChanged.
    void SetString(TLineField field, const QString &value);
    void SetInteger(TLineField field, qint32 value);
    void SetBoolean(TLineField field, bool value);
    void Clear(TLineField field);

    // Any row as it is shown: the current row includes its pending changes.
    QVariant Value(int row, TLineField field) const;

    // A walk of the table by the program (loading, the wizard's passes, the
    // budget, saving, renumbering) while the guard lives. The table works as
    // ever, but announces nothing row by row: a grid that followed each step
    // would redraw once per row. When the outermost walk ends, what changed
    // is announced once: TableReset when rows came or went (then the current
    // row), otherwise RowsChanged over the changed rows and CurrentRowChanged
    // when the cursor is elsewhere than where the walk began.
    class TWalk
    {
    public:
        explicit TWalk(TLineTable &table);
        ~TWalk();
        TWalk(const TWalk &) = delete;
        TWalk &operator=(const TWalk &) = delete;

    private:
        TLineTable &m_table;
    };
    bool Walking() const;

signals:
    void TableReset(); // emptied, or an appended row dropped
    void RowAppended(int row);
    void FieldChanged(int row, TLineField field); // a value shown in a row changed
    void RowsChanged(int first, int last);        // values in these rows changed, at a walk's end
    void CurrentRowChanged(int row);

private:
    void EndWalk();
    void AnnounceReset();
    void AnnounceChange(int row, TLineField field);
    const QVariant &CurrentValue(TLineField field) const;
    void Store(TLineField field, QVariant value);
    void LeaveEditState(); // the posting rules of First, Next, MoveTo and Append
    void DropAppendedRow();
    void SetCurrent(int row);

    std::vector<TRow> m_rows;
    TRow m_before; // the current row as it was before Edit/Append
    int m_current = -1;
    bool m_eof = true;
    bool m_open = false;
    TState m_state = TState::Browse;
    Platform::TTextEncoding m_encoding = Platform::TTextEncoding::Windows1252;

    // What the open walks have to announce at their end.
    int m_walks = 0;
    int m_walkStart = -1; // the current row when the outermost walk began
    bool m_walkReset = false;
    int m_changedFirst = -1;
    int m_changedLast = -1;
};
