/*
 * Holds the line table's rows as arrays of QVariant, one per field, with one cursor, an edit state
 * and a copy of the current row as it was before editing. Reads and writes go through the field
 * catalogue, which fixes each field's kind and text width. Setters refuse a row in browse state
 * and report each change. Moving the cursor first leaves edit state, dropping an appended row that
 * nothing was set in. While a TWalk lives, changes and cursor moves are gathered instead of
 * signalled, and EndWalk sends them once when the outermost walk ends.
 */
#include "settings/linetable.h"

#include "platform/apperror.h"
#include "platform/characterrule.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {

struct TFieldInfo
{
    const char *Name;
    TFieldKind Kind;
    int Width;
};

// The fields in their declared order; the order of TLineField.
constexpr std::array<TFieldInfo, LineFieldCount> Fields = {{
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
}};

const TFieldInfo &Info(TLineField field)
{
    // at() throws for an index outside the array instead of reading past it.
    return Fields.at(static_cast<std::size_t>(field));
}

const QString TrueText = QStringLiteral("True");
const QString FalseText = QStringLiteral("False");

// Every refusal of a value or of a state goes through here, so each error message names the field.
[[noreturn]] void FieldError(TLineField field, const QString &what)
{
    throw EAppError(QStringLiteral("Field %1: %2").arg(TLineTable::FieldName(field), what));
}

} // namespace

TLineTable::TLineTable(QObject *parent) : QObject(parent) {}

QString TLineTable::FieldName(TLineField field)
{
    return QString::fromLatin1(Info(field).Name);
}

TFieldKind TLineTable::FieldKind(TLineField field)
{
    return Info(field).Kind;
}

int TLineTable::FieldWidth(TLineField field)
{
    return Info(field).Width;
}

QString TLineTable::CutToWidth(const QString &text, int width)
{
    // size() counts UTF-16 units, and a character takes at least one, so text of at most width
    // units already has at most width characters.
    if (text.size() <= width)
        return text;
    qsizetype units = 0;
    // Takes width characters of one or two units each. Width 2 over "a", a surrogate pair and "b"
    // takes 1 then 2 units, giving three units with the pair whole. An unpaired high surrogate
    // counts as one unit.
    for (int chars = 0; chars < width && units < text.size(); ++chars)
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size() &&
                  text.at(units + 1).isLowSurrogate())
                     ? 2
                     : 1;
    return text.left(units);
}

void TLineTable::SetTextEncoding(Platform::TTextEncoding encoding)
{
    m_encoding = encoding;
}

QString TLineTable::TextRefusal(const QString &text) const
{
    // The plain-character rule is checked before the encoding, so a control character is refused
    // as such even where the encoding could hold it.
    const qsizetype odd = Platform::FirstNonPlainCharacter(text);
    if (odd >= 0)
        return Platform::CharacterRefusal(Platform::CharacterAt(text, odd));
    const qsizetype at = Platform::FirstUnencodable(m_encoding, text);
    if (at < 0)
        return QString();
    const Platform::TCharacter character = Platform::CharacterAt(text, at);
    // The quoted character takes its full unit count, so a surrogate pair is shown whole.
    return QStringLiteral("The character \"%1\" (%2) cannot be stored in logger.ini, which is "
                          "in %3.")
        .arg(text.mid(at, character.Units), Platform::CodePointName(character.Code),
             Platform::EncodingName(m_encoding));
}

void TLineTable::Open()
{
    m_open = true;
}

void TLineTable::Empty()
{
    m_rows.clear();
    m_before = TRow();
    m_state = TState::Browse;
    m_eof = true;
    // CurrentRowChanged is sent only if there was a current row. During a walk, EndWalk sends it
    // after the reset instead.
    const bool moved = m_current != -1;
    m_current = -1;
    AnnounceReset();
    if (moved && !Walking())
        emit CurrentRowChanged(m_current);
}

void TLineTable::Append()
{
    if (!m_open)
        throw EAppError(QStringLiteral("The line table is not open"));
    // Leaving edit state first can drop an untouched appended row, so two Appends in a row leave
    // one new row, not two.
    LeaveEditState();
    m_rows.emplace_back();
    // An all-null before-image makes Modified true as soon as any field of the new row is set.
    m_before = TRow();
    m_current = static_cast<int>(m_rows.size()) - 1;
    m_state = TState::Insert;
    m_eof = false;
    // During a walk, an appended row counts as a reset: EndWalk sends TableReset and then the
    // current row.
    if (Walking()) {
        m_walkReset = true;
        return;
    }
    emit RowAppended(m_current);
    emit CurrentRowChanged(m_current);
}

void TLineTable::Edit()
{
    // Edit in edit or insert state does nothing, so m_before keeps the row as it was before the
    // first Edit or the Append.
    if (m_state != TState::Browse)
        return;
    if (m_current < 0)
        throw EAppError(QStringLiteral("The line table has no current row to edit"));
    m_before = m_rows[static_cast<std::size_t>(m_current)];
    m_state = TState::Edit;
}

void TLineTable::Post()
{
    // Setters already write into the row, so posting only returns to browse. m_before is read only
    // outside browse.
    m_state = TState::Browse;
}

void TLineTable::Cancel()
{
    if (m_state == TState::Browse)
        return;
    if (m_state == TState::Insert) {
        DropAppendedRow();
        return;
    }
    m_state = TState::Browse;
    TRow &row = m_rows[static_cast<std::size_t>(m_current)];
    // Restores only the fields that differ, so only those are announced.
    for (int f = 0; f < LineFieldCount; ++f) {
        const auto i = static_cast<std::size_t>(f);
        if (row[i] == m_before[i])
            continue;
        row[i] = m_before[i];
        AnnounceChange(m_current, static_cast<TLineField>(f));
    }
}

void TLineTable::First()
{
    LeaveEditState();
    // On an empty table, this leaves no current row and Eof true.
    SetCurrent(m_rows.empty() ? -1 : 0);
    m_eof = m_rows.empty();
}

void TLineTable::Next()
{
    LeaveEditState();
    // At the last row the cursor stays put and only Eof is set, so "First; while not Eof ... Next"
    // visits each row once.
    if (m_current + 1 < RowCount()) {
        SetCurrent(m_current + 1);
        m_eof = false;
    } else {
        m_eof = true;
    }
}

void TLineTable::MoveTo(int row)
{
    LeaveEditState();
    // An index out of range leaves the cursor where it was, though edit state has already been
    // left.
    if (row < 0 || row >= RowCount())
        return;
    SetCurrent(row);
    m_eof = false;
}

bool TLineTable::Eof() const
{
    return m_eof || m_rows.empty();
}

int TLineTable::RecNo() const
{
    return m_current;
}

int TLineTable::RowCount() const
{
    return static_cast<int>(m_rows.size());
}

TLineTable::TState TLineTable::State() const
{
    return m_state;
}

bool TLineTable::Modified() const
{
    // Always false in browse state, whatever the row holds.
    return m_state != TState::Browse && m_rows[static_cast<std::size_t>(m_current)] != m_before;
}

QString TLineTable::AsString(TLineField field) const
{
    const QVariant &value = CurrentValue(field);
    // A null field reads as the empty text for every kind.
    if (value.isNull())
        return QString();
    switch (FieldKind(field)) {
    case TFieldKind::Text:
        return value.toString();
    case TFieldKind::Integer:
        return QString::number(value.toInt());
    case TFieldKind::Boolean:
        return value.toBool() ? TrueText : FalseText;
    }
    return QString();
}

std::optional<qint32> TLineTable::ParseDecimal(QStringView text, bool *beyond)
{
    // Limit is the magnitude of the lowest 32-bit integer. Capping one past it keeps any too-large
    // magnitude distinct after negation: "-2147483649" stays -2147483649 and clamps to the minimum
    // with beyond set.
    constexpr qint64 Limit = qint64(std::numeric_limits<qint32>::max()) + 1;
    if (beyond)
        *beyond = false;
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    // A sign with no digits, or no text at all, is not a number.
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Held just past the 32-bit range: more digits change nothing.
        value = std::min(value * 10 + (c - u'0'), Limit + 1);
    }
    if (negative)
        value = -value;
    // "-2147483648" clamps to itself, so beyond stays false. "99999999999" is held at 2^31+1 and
    // clamps to 2147483647 with beyond true.
    const qint64 held = std::clamp<qint64>(value, std::numeric_limits<qint32>::min(),
                                           std::numeric_limits<qint32>::max());
    if (beyond)
        *beyond = held != value;
    return static_cast<qint32>(held);
}

qint32 TLineTable::AsInteger(TLineField field) const
{
    const QVariant &value = CurrentValue(field);
    if (value.isNull())
        return 0;
    switch (FieldKind(field)) {
    case TFieldKind::Text: {
        bool beyond = false;
        const auto number = ParseDecimal(value.toString(), &beyond);
        // A text field's number out of the 32-bit range is an error here, not its clamped value.
        if (!number || beyond)
            FieldError(field, QStringLiteral("\"%1\" is not an integer").arg(value.toString()));
        return *number;
    }
    case TFieldKind::Integer:
        return value.toInt();
    case TFieldKind::Boolean:
        return value.toBool() ? 1 : 0;
    }
    return 0;
}

bool TLineTable::AsBoolean(TLineField field) const
{
    const QVariant &value = CurrentValue(field);
    if (value.isNull())
        return false;
    switch (FieldKind(field)) {
    case TFieldKind::Text:
        // Only the exact words "True" and "False" are read, with the case as written.
        if (value.toString() == TrueText)
            return true;
        if (value.toString() == FalseText)
            return false;
        // FieldError never returns, so control never reaches the Integer case.
        FieldError(field, QStringLiteral("\"%1\" is not a boolean").arg(value.toString()));
    case TFieldKind::Integer:
        return value.toInt() != 0;
    case TFieldKind::Boolean:
        return value.toBool();
    }
    return false;
}

void TLineTable::SetString(TLineField field, const QString &value)
{
    // The empty text stores a null before the kind is checked, so it never fails as a number or a
    // boolean.
    if (value.isEmpty()) {
        Store(field, QVariant());
        return;
    }
    switch (FieldKind(field)) {
    case TFieldKind::Text:
        Store(field, CutToWidth(value, FieldWidth(field)));
        return;
    case TFieldKind::Integer: {
        bool beyond = false;
        const auto number = ParseDecimal(value, &beyond);
        if (!number || beyond)
            FieldError(field, QStringLiteral("\"%1\" is not an integer").arg(value));
        Store(field, *number);
        return;
    }
    case TFieldKind::Boolean:
        if (value != TrueText && value != FalseText)
            FieldError(field, QStringLiteral("\"%1\" is not a boolean").arg(value));
        Store(field, value == TrueText);
        return;
    }
}

void TLineTable::SetInteger(TLineField field, qint32 value)
{
    switch (FieldKind(field)) {
    case TFieldKind::Text:
        // A number written to a text field is cut to the field's width like any other text.
        Store(field, CutToWidth(QString::number(value), FieldWidth(field)));
        return;
    case TFieldKind::Integer:
        Store(field, value);
        return;
    case TFieldKind::Boolean:
        FieldError(field, QStringLiteral("a boolean field takes no integer"));
    }
}

void TLineTable::SetBoolean(TLineField field, bool value)
{
    switch (FieldKind(field)) {
    case TFieldKind::Text:
        Store(field, CutToWidth(value ? TrueText : FalseText, FieldWidth(field)));
        return;
    case TFieldKind::Integer:
        // FieldError never returns, so this case never falls into storing the boolean.
        FieldError(field, QStringLiteral("an integer field takes no boolean"));
    case TFieldKind::Boolean:
        Store(field, value);
        return;
    }
}

void TLineTable::Clear(TLineField field)
{
    Store(field, QVariant());
}

QVariant TLineTable::Value(int row, TLineField field) const
{
    // A row out of range reads as null, the empty state.
    if (row < 0 || row >= RowCount())
        return QVariant();
    return m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(field)];
}

const QVariant &TLineTable::CurrentValue(TLineField field) const
{
    // With no current row, readers get this null and so the empty-state values.
    static const QVariant empty;
    if (m_current < 0)
        return empty;
    return m_rows[static_cast<std::size_t>(m_current)][static_cast<std::size_t>(field)];
}

void TLineTable::Store(TLineField field, QVariant value)
{
    if (m_state == TState::Browse)
        FieldError(field, QStringLiteral("the line table is not in edit or insert state"));
    m_rows[static_cast<std::size_t>(m_current)][static_cast<std::size_t>(field)] = std::move(value);
    AnnounceChange(m_current, field);
}

void TLineTable::LeaveEditState()
{
    // An appended row that nothing was set in is removed. Any other row stays as it stands, which
    // is how moving the cursor posts it.
    if (m_state == TState::Insert && !Modified())
        DropAppendedRow();
    else
        m_state = TState::Browse;
}

void TLineTable::DropAppendedRow()
{
    // In insert state the current row is the last one, since Append adds at the end and every move
    // leaves insert state first. The cursor then falls to the new last row, or to -1 when none
    // remain.
    m_rows.pop_back();
    m_state = TState::Browse;
    m_before = TRow();
    AnnounceReset();
    SetCurrent(RowCount() - 1);
}

void TLineTable::SetCurrent(int row)
{
    // Setting the row already current sends no signal.
    if (row == m_current)
        return;
    m_current = row;
    if (!Walking())
        emit CurrentRowChanged(row);
}

TLineTable::TWalk::TWalk(TLineTable &table) : m_table(table)
{
    // Only the outermost walk records the start row and clears what was gathered. Nested walks
    // only count.
    if (m_table.m_walks++ == 0) {
        m_table.m_walkStart = m_table.m_current;
        m_table.m_walkReset = false;
        m_table.m_changedFirst = m_table.m_changedLast = -1;
    }
}

TLineTable::TWalk::~TWalk()
{
    if (--m_table.m_walks == 0)
        m_table.EndWalk();
}

bool TLineTable::Walking() const
{
    return m_walks > 0;
}

void TLineTable::EndWalk()
{
    // A reset replaces the row ranges, since a view reloading everything needs none. It is always
    // followed by the current row.
    if (m_walkReset) {
        emit TableReset();
        emit CurrentRowChanged(m_current);
        return;
    }
    if (m_changedFirst >= 0)
        emit RowsChanged(m_changedFirst, m_changedLast);
    if (m_current != m_walkStart)
        emit CurrentRowChanged(m_current);
}

void TLineTable::AnnounceReset()
{
    if (Walking())
        m_walkReset = true;
    else
        emit TableReset();
}

void TLineTable::AnnounceChange(int row, TLineField field)
{
    if (!Walking()) {
        emit FieldChanged(row, field);
        return;
    }
    // Changed rows are kept as one span, from the lowest to the highest, including unchanged rows
    // between. Changes to row 5 and then row 2 give RowsChanged(2, 5).
    if (m_changedFirst < 0 || row < m_changedFirst)
        m_changedFirst = row;
    m_changedLast = std::max(m_changedLast, row);
}
