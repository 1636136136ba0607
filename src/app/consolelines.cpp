/*
 * Runs the line-settings grid on a terminal. Show arms the line rules with the logger's settings,
 * prints the grid and reads commands at a "Lines> " prompt until ok (or one of its synonyms) or
 * the end of input, and runs each command through Dispatch so that an error shows as an error box.
 * Execute splits off the verb: set parses a row, a field and a value and passes them to the rules'
 * Edit, whose refusals become Refuse hints (in a script they end the run); show prints rows,
 * renumber asks for three boxes, and help prints the commands, fields and help paragraphs.
 * PrintRows picks the widest of three layouts that fits the terminal width, taking column widths
 * from every row.
 */
#include "app/consolelines.h"

#include "app/consoleio.h"
#include "app/textutil.h"
#include "lines/helptext.h"
#include "lines/renumber.h"
#include "platform/asciicase.h"
#include "platform/characterrule.h"
#include "settings/linetable.h"
#include "settings/loggersettings.h"

#include <algorithm>
#include <optional>

namespace {

// The fields an operator edits, as the grid's editors offer them.
const QList<TLineField> EditableFields = {
    TLineField::LineName,           TLineField::Type,     TLineField::Mode,    TLineField::Timeout,
    TLineField::EnableCallAnalysis, TLineField::PotsLine, TLineField::NotUsed,
};

// Help paragraphs are wrapped to this width, or to the terminal's width when that is narrower.
constexpr int HelpWidth = 76;
// The most digits the renumber dialog's Number box takes; the refusal text in AskBox spells it as
// "five".
constexpr int NumberLength = 5;
// How the grid is laid out, from the widest to the narrowest: titles on one
// line; titles on two lines; short titles, one-character check boxes and
// single blanks between the columns.
enum class TGridStyle { OneLine, TwoLines, Short };
// The narrowest the name column gets before the next style is tried, and in
// the narrowest style.
constexpr qsizetype MinNameWidth = 6;
constexpr qsizetype MinShortNameWidth = 4;

// A column's title in the narrowest style; a single letter is explained
// under the titles.
QString ShortTitle(TLineField field)
{
    // Name and Type keep their words. The three single letters are explained in the legend that
    // PrintRows prints above a Short grid. Any other field falls back to its full column title.
    switch (field) {
    case TLineField::LineName:
        return QStringLiteral("Name");
    case TLineField::Type:
        return QStringLiteral("Type");
    case TLineField::Timeout:
        return QStringLiteral("T");
    case TLineField::EnableCallAnalysis:
        return QStringLiteral("A");
    case TLineField::PotsLine:
        return QStringLiteral("P");
    case TLineField::NotUsed:
        return QStringLiteral("N");
    default:
        return TLineRules::ColumnTitle(field);
    }
}
// A single character, so Fitted's cut to width - 1 plus this mark fills the column exactly.
const QString Ellipsis = QStringLiteral("\u2026");

// Shared by the unknown-command refusal and PrintCommands, so both list the same commands.
const QString CommandList =
    QStringLiteral("set ROW FIELD VALUE, renumber, help, show [FROM-TO], ok");

// Lists every editable field in EditableFields order, whether or not its column is visible for the
// logger; used by the unknown-field refusal.
QString FieldList()
{
    QStringList names;
    for (TLineField field : EditableFields)
        names << TLineTable::FieldName(field);
    return names.join(QStringLiteral(", "));
}

// What the field's editor accepts, for the refusal message and the help.
QString AcceptedValues(TLineField field, qint32 loggerModel)
{
    // The name is checked first because it is free text with a length limit, not a choice from a
    // list.
    if (field == TLineField::LineName)
        return QStringLiteral("text of up to %1 characters").arg(TLineTable::FieldWidth(field));
    switch (TLineTable::FieldKind(field)) {
    case TFieldKind::Boolean:
        return QStringLiteral("on, off, yes or no");
    // Every Integer field is described by the timeout bounds from TLineRules.
    case TFieldKind::Integer:
        return QStringLiteral("a whole number from %1 to %2")
            .arg(TLineRules::MinTimeout)
            .arg(TLineRules::MaxTimeout);
    case TFieldKind::Text:
        break;
    }
    // What is left of the text fields: Type lists the line types, and any other field (Mode) lists
    // the mode choices for the logger model.
    if (field == TLineField::Type)
        return TLineRules::LineTypes().join(QStringLiteral(" or "));
    return TLineRules::ModeChoices(loggerModel).join(QStringLiteral(", "));
}

// A field's name or its column title, as typed: letter case, blanks and
// quotes do not count ("Not Used", notused, "not used").
QString FieldKey(const QString &text)
{
    // Drops blanks, both quote marks and '~' (which marks where a title splits over two lines),
    // then lowers ASCII case; for example "\"Not Used\"" and "notused" give the same key.
    QString key;
    for (const QChar c : text) {
        if (c != u' ' && c != u'"' && c != u'\'' && c != u'~')
            key += c;
    }
    return Platform::LowerAscii(key);
}

// Compares the key with each editable field's name and with its column title, and returns the
// first match in EditableFields order. A field whose column is hidden is still found here; the
// rules' Edit refuses it later as ColumnHidden.
std::optional<TLineField> EditableFieldNamed(const QString &text)
{
    const QString key = FieldKey(text);
    for (TLineField field : EditableFields) {
        if (key == FieldKey(TLineTable::FieldName(field)) ||
            key == FieldKey(TLineRules::ColumnTitle(field)))
            return field;
    }
    return std::nullopt;
}

bool IsQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

bool IsBlank(QChar c)
{
    return Platform::IsBlank(c.unicode());
}

QString TrimBlanks(const QString &text)
{
    return Platform::TrimBlanks(text).toString();
}

// The text's words with where each begins.
QList<std::pair<qsizetype, QString>> Words(const QString &text)
{
    // Start positions are kept so that SetCommand can slice the original text between words and
    // keep the blanks inside a value. For example, "3  Not Used x" gives (0,"3"), (3,"Not"),
    // (7,"Used"), (12,"x").
    QList<std::pair<qsizetype, QString>> words;
    for (qsizetype at = 0; at < text.size();) {
        if (IsBlank(text[at])) {
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < text.size() && !IsBlank(text[end]))
            ++end;
        words.append({at, text.mid(at, end - at)});
        at = end;
    }
    return words;
}

// The VALUE of "set": in double quotes, exactly what stands between them
// (blanks kept, "" the empty value); otherwise the rest of the line without
// the blanks at its ends. nullopt when there is no value, or a quoted value
// lacks its closing quote.
std::optional<QString> SetValue(const QString &rest)
{
    // Examples: `  "  Front desk  " ` gives "  Front desk  ", `""` gives the empty value, a lone
    // `"` gives nullopt because it is shorter than two, and `VOX ` gives "VOX".
    const QString value = TrimBlanks(rest);
    if (!value.startsWith(u'"'))
        return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
    if (value.size() < 2 || !value.endsWith(u'"'))
        return std::nullopt;
    return value.mid(1, value.size() - 2);
}

// A cell cut to width, an ellipsis marking the cut.
QString Fitted(const QString &cell, qsizetype width)
{
    // Anything longer than the column is cut so that it fills width - 1 places, and the ellipsis
    // takes the last one.
    if (cell.size() <= width)
        return cell;
    return TLineTable::CutToWidth(cell, int(width - 1)) + Ellipsis;
}

bool AllDigits(const QString &text)
{
    // True on empty text as well. This lets AskBox accept a Number box emptied with "-".
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

// The rules work over the same table that this class reads and edits.
TConsoleLineSettings::TConsoleLineSettings(TConsoleIo &io, TLineTable &table)
    : m_io(io), m_table(table), m_rules(table)
{
}

void TConsoleLineSettings::SetSettingsSource(std::function<const TLoggerSettings *()> source)
{
    // The source is stored as a function and called on each use, so every check sees the settings
    // as they are at that moment; the rules get the same source.
    m_settings = std::move(source);
    m_rules.SetLogger(m_settings);
}

qint32 TConsoleLineSettings::LoggerModel() const
{
    // Gives 0 both when no source is set and when the source returns nullptr.
    const TLoggerSettings *settings = m_settings ? m_settings() : nullptr;
    return settings != nullptr ? settings->LoggerModel : 0;
}

qint32 TConsoleLineSettings::IsdnPri() const
{
    const TLoggerSettings *settings = m_settings ? m_settings() : nullptr;
    return settings != nullptr ? settings->IsdnPri : 0;
}

void TConsoleLineSettings::Show()
{
    // The rules are armed only when settings are available; Disarm at the end runs either way.
    if (const TLoggerSettings *settings = m_settings ? m_settings() : nullptr)
        m_rules.Arm(*settings);
    m_io.Print();
    m_io.PrintBold(QStringLiteral("Line Settings"));
    m_io.Print(TLineRules::IntroText());
    PrintGrid();
    PrintCommands();
    QString line;
    bool open = true;
    // The end of input (Ctrl-D) closes the window as Ok does.
    const TCompleter completer = [this](const QStringList &before) { return Completions(before); };
    // The loop ends when Execute returns false (ok and its synonyms) or when ReadLine finds no
    // line. Dispatch turns an error from a command into an error box, so the loop goes on.
    while (open && m_io.ReadLine(QStringLiteral("Lines> "), line, completer))
        Dispatch(m_io, [&] { open = Execute(line); });
    m_rules.Disarm();
}

bool TConsoleLineSettings::Execute(const QString &command)
{
    // The verb is the text up to the first blank, matched in any ASCII letter case. The rest
    // starts right after that blank and may begin with more blanks, which Words and TrimBlanks
    // skip.
    const QString text = TrimBlanks(command);
    const auto end = std::find_if(text.begin(), text.end(), IsBlank);
    const qsizetype blank = end == text.end() ? -1 : end - text.begin();
    const QString first = blank < 0 ? text : text.left(blank);
    // An empty or all-blank line does nothing and keeps the window open.
    if (first.isEmpty())
        return true;
    const QString verb = Platform::LowerAscii(first);
    // Ok closes the window; the words that end a program do the same here.
    if (verb == u"ok" || verb == u"exit" || verb == u"quit" || verb == u"q")
        return false;
    if (verb == u"set")
        SetCommand(blank < 0 ? QString() : text.mid(blank + 1));
    else if (verb == u"renumber")
        Renumber();
    else if (verb == u"help" || verb == u"?")
        PrintHelp();
    else if (verb == u"show")
        ShowCommand(blank < 0 ? QString() : text.mid(blank + 1));
    else
        m_io.Refuse(
            QStringLiteral("Unknown command \"%1\"; commands: %2.").arg(first, CommandList));
    return true;
}

// Keeps the order of GridColumns and drops each column the logger model and ISDN PRI setting hide.
QList<TLineField> TConsoleLineSettings::VisibleColumns() const
{
    QList<TLineField> columns;
    for (TLineField field : TLineRules::GridColumns()) {
        if (TLineRules::ColumnVisible(field, LoggerModel(), IsdnPri()))
            columns << field;
    }
    return columns;
}

// In the narrow style a check box takes one character ("x" or "-") instead of three. An empty
// integer prints as an empty cell. Text goes through PrintableText so that its length is the
// printed length, which the widths are built from.
QString TConsoleLineSettings::Cell(int row, TLineField field, bool narrow) const
{
    const QVariant value = m_table.Value(row, field);
    switch (TLineTable::FieldKind(field)) {
    case TFieldKind::Boolean:
        if (narrow)
            return value.toBool() ? QStringLiteral("x") : QStringLiteral("-");
        return value.toBool() ? QStringLiteral("[x]") : QStringLiteral("[ ]");
    case TFieldKind::Integer:
        return value.isNull() ? QString() : QString::number(value.toInt());
    case TFieldKind::Text:
        break;
    }
    // As printed, so that the columns line up.
    return PrintableText(value.toString());
}

void TConsoleLineSettings::PrintRows(const QList<int> &rows)
{
    const QList<TLineField> columns = VisibleColumns();
    const int rowCount = m_table.RowCount();
    // The number column is as wide as the row count has digits; for example, 16 rows give 2.
    const qsizetype numberWidth = QString::number(rowCount).size();
    const qsizetype width = m_io.Width();
    // -1 when the name column is hidden; the layout loop then has no column to narrow.
    const qsizetype nameColumn = columns.indexOf(TLineField::LineName);

    struct TLayout
    {
        TGridStyle Style = TGridStyle::OneLine;
        QList<QStringList> Header;
        QList<QStringList> Cells;
        QList<qsizetype> Widths;
        qsizetype Lead = 0;
        qsizetype Gap = 0;
        // The lead, then each column with the gap before it. Example: a lead of 4 (2 plus a number
        // width of 2), a gap of 2 and widths 8 and 3 give 4+2+8+2+3 = 19.
        qsizetype Total() const
        {
            qsizetype sum = Lead;
            for (qsizetype w : Widths)
                sum += Gap + w;
            return sum;
        }
    };
    // Widths from every row, so that a single printed row lines up with the grid.
    const auto layOut = [&](TGridStyle style) {
        TLayout layout;
        layout.Style = style;
        const bool narrow = style == TGridStyle::Short;
        layout.Gap = narrow ? 1 : 2;
        layout.Lead = (narrow ? 1 : 2) + numberWidth;
        QStringList top;
        QStringList bottom;
        for (TLineField field : columns) {
            const QString title = TLineRules::ColumnTitle(field);
            // A title splits at its '~', or else at its first blank. Only TwoLines uses the split;
            // the other styles print the whole title, with '~' shown as a blank.
            qsizetype split = title.indexOf(u'~');
            if (split < 0)
                split = title.indexOf(u' ');
            if (style == TGridStyle::TwoLines && split >= 0) {
                top << title.left(split);
                bottom << title.mid(split + 1);
            } else {
                top << QString();
                bottom << (narrow ? ShortTitle(field) : QString(title).replace(u'~', u' '));
            }
        }
        layout.Header = style == TGridStyle::TwoLines ? QList<QStringList>{top, bottom}
                                                      : QList<QStringList>{bottom};
        for (int row = 0; row < rowCount; ++row) {
            QStringList cells;
            for (TLineField field : columns)
                cells << Cell(row, field, narrow);
            layout.Cells << cells;
        }
        // Each column is as wide as its widest title line or its widest cell across all rows.
        for (qsizetype i = 0; i < columns.size(); ++i) {
            qsizetype w = 0;
            for (const QStringList &titles : std::as_const(layout.Header))
                w = std::max(w, titles[i].size());
            for (const QStringList &cells : std::as_const(layout.Cells))
                w = std::max(w, cells[i].size());
            layout.Widths << w;
        }
        return layout;
    };
    // The widest style that fits, the name column narrowed if need be; the
    // narrowest style when none does.
    TLayout layout;
    // OneLine is never narrowed: when it does not fit, TwoLines is tried. TwoLines and Short
    // narrow the name column to what is left, but never below their minimum or above its own
    // width. Example: at width 60, a TwoLines total of 70 with a name width of 20 leaves others =
    // 50, so the name becomes min(20, max(6, 10)) = 10 and the total is 60, which fits. When even
    // Short does not fit, its layout is used anyway.
    for (const TGridStyle style : {TGridStyle::OneLine, TGridStyle::TwoLines, TGridStyle::Short}) {
        layout = layOut(style);
        if (layout.Total() <= width)
            break;
        if (nameColumn < 0 || style == TGridStyle::OneLine)
            continue;
        const qsizetype others = layout.Total() - layout.Widths[nameColumn];
        const qsizetype least = style == TGridStyle::Short ? MinShortNameWidth : MinNameWidth;
        layout.Widths[nameColumn] =
            std::min(layout.Widths[nameColumn], std::max(least, width - others));
        if (others + least <= width)
            break;
    }

    // Each cell follows a gap, is cut by Fitted and padded to its width. Trailing blanks are
    // trimmed so that an empty last column leaves no tail.
    const auto print = [&](QString text, const QStringList &line) {
        for (qsizetype i = 0; i < line.size(); ++i)
            text += QString(layout.Gap, u' ') +
                    Fitted(line[i], layout.Widths[i]).leftJustified(layout.Widths[i]);
        while (text.endsWith(u' '))
            text.chop(1);
        m_io.Print(text);
    };
    // The legend is printed only for the Short style and only when more than one row is printed,
    // so the single row reprinted after a set has none.
    if (layout.Style == TGridStyle::Short && rows.size() > 1) {
        QStringList legend;
        for (TLineField field : columns) {
            if (ShortTitle(field).size() == 1)
                legend << ShortTitle(field) + u' ' +
                              TLineRules::ColumnTitle(field).replace(u'~', u' ');
        }
        m_io.PrintWrapped(legend.join(QStringLiteral(", ")) + QStringLiteral("; x ticked"));
    }
    // The blanks before the row number; for a row they hold ">" when it is the current record. The
    // last header line puts "#" over the numbers.
    const qsizetype marker = layout.Lead - numberWidth;
    for (qsizetype h = 0; h < layout.Header.size(); ++h)
        print(QString(marker, u' ') +
                  (h + 1 == layout.Header.size() ? QStringLiteral("#") : QString())
                      .rightJustified(numberWidth),
              layout.Header[h]);
    const int current = m_table.RecNo();
    for (int row : rows) {
        // The row index is 0-based and the printed number is 1-based.
        print(QString(row == current ? QStringLiteral(">") : QStringLiteral(" "))
                      .leftJustified(marker) +
                  QString::number(row + 1).rightJustified(numberWidth),
              layout.Cells[row]);
    }
}

// With an empty table only the titles are printed, and no legend, since no rows are printed.
void TConsoleLineSettings::PrintGrid()
{
    QList<int> rows;
    for (int row = 0; row < m_table.RowCount(); ++row)
        rows << row;
    PrintRows(rows);
}

void TConsoleLineSettings::PrintCommands()
{
    m_io.PrintWrapped(QStringLiteral("Commands: ") + CommandList);
}

// before holds the words typed ahead of the one being completed. Then it offers: the verbs; after
// "set" (any case), the row labels; after a row, the visible editable field names; after a field
// (its words joined, so "Not Used" works), the values for Type, Mode and on/off fields. Anything
// else gets no completions.
QStringList TConsoleLineSettings::Completions(const QStringList &before) const
{
    if (before.isEmpty())
        return {QStringLiteral("set"), QStringLiteral("renumber"), QStringLiteral("help"),
                QStringLiteral("show"), QStringLiteral("ok")};
    if (Platform::LowerAscii(before.first()) != u"set")
        return {};
    QStringList words;
    if (before.size() == 1) {
        for (int row = 0; row < m_table.RowCount(); ++row)
            words << m_table.Value(row, TLineField::Line).toString();
    } else if (before.size() == 2) {
        for (TLineField field : EditableFields) {
            if (TLineRules::ColumnVisible(field, LoggerModel(), IsdnPri()))
                words << TLineTable::FieldName(field);
        }
    } else if (const auto field = EditableFieldNamed(before.mid(2).join(u' '))) {
        if (*field == TLineField::Type)
            words = TLineRules::LineTypes();
        else if (*field == TLineField::Mode)
            words = TLineRules::ModeChoices(LoggerModel());
        else if (TLineTable::FieldKind(*field) == TFieldKind::Boolean)
            words << QStringLiteral("on") << QStringLiteral("off");
    }
    return words;
}

void TConsoleLineSettings::ShowCommand(const QString &arguments)
{
    QString range = arguments;
    // All blanks are removed, so "show 9 - 16" works the same as "show 9-16".
    range.removeIf(IsBlank);
    if (range.isEmpty()) {
        PrintGrid();
        return;
    }
    // N, FROM-TO, FROM- or -TO.
    const qsizetype dash = range.indexOf(u'-');
    // Without a dash, N is both ends. "9-" runs to the last row, and "-16" starts at row 1. A lone
    // "-" shows every row.
    const QString fromText = dash < 0 ? range : range.left(dash);
    const QString toText = dash < 0 ? range : range.mid(dash + 1);
    const int from = fromText.isEmpty() ? 1 : RowNamed(fromText);
    const int to = toText.isEmpty() ? m_table.RowCount() : RowNamed(toText);
    // From is checked before to. For example, "show 9-16" with 12 rows is refused for "16". With
    // no rows at all, even "show -" is refused, because from is 1.
    for (const auto &[row, text] : {std::pair{from, fromText}, std::pair{to, toText}}) {
        if (row < 1 || row > m_table.RowCount()) {
            m_io.Refuse(RowRefusal(text));
            return;
        }
    }
    if (from > to) {
        m_io.Refuse(QStringLiteral("Row %1 comes after row %2: show FROM-TO, for example "
                                   "show 1-12.")
                        .arg(from)
                        .arg(to));
        return;
    }
    QList<int> rows;
    for (int row = from - 1; row < to; ++row)
        rows << row;
    PrintRows(rows);
}

// An empty table gets its own message, since "rows are 1 to 0" would make no sense.
QString TConsoleLineSettings::RowRefusal(const QString &text) const
{
    return m_table.RowCount() == 0 ? QStringLiteral("There are no rows to show or set.")
                                   : QStringLiteral("Row \"%1\" does not exist: rows are 1 to %2.")
                                         .arg(text)
                                         .arg(m_table.RowCount());
}

int TConsoleLineSettings::RowNamed(const QString &text) const
{
    // Up to nine digits always fit in an int. A longer run of digits gives 0, which every caller
    // refuses as below row 1. Leading zeros are allowed: "05" is row 5.
    if (AllDigits(text))
        return text.size() <= 9 ? text.toInt() : 0;
    // Anything that is not all digits is looked up as a row label, and the result is turned into a
    // 1-based number to match the digit case.
    return m_rules.RowLabeled(text) + 1;
}

void TConsoleLineSettings::SetCommand(const QString &arguments)
{
    const QList<std::pair<qsizetype, QString>> words = Words(arguments);
    // A missing value is not caught here: with just ROW FIELD, SetValue gives nullopt and Edit
    // refuses with NoValue.
    if (words.size() < 2) {
        m_io.Refuse(QStringLiteral("Usage: set ROW FIELD VALUE, for example: set 3 Mode VOX"));
        return;
    }
    const QString &rowText = words[0].second;
    const int row = RowNamed(rowText);
    if (!m_rules.HasRow(row - 1)) {
        m_io.Refuse(RowRefusal(rowText));
        return;
    }
    // The field is a name or a title in quotes, or of up to three words, the
    // longest that names one; a quote after it opens the value.
    std::optional<TLineField> found;
    qsizetype valueStart = arguments.size();
    const QString &fieldWord = words[1].second;
    // For a quoted field such as `set 3 "Not Used" yes`, the field is what stands between the
    // quotes, and the value starts after the closing quote. When there is no closing quote,
    // nothing is found and the word loop below is skipped as well, so the unknown-field refusal
    // follows.
    if (IsQuote(fieldWord.front())) {
        const qsizetype close = arguments.indexOf(fieldWord.front(), words[1].first + 1);
        if (close > 0) {
            found =
                EditableFieldNamed(arguments.mid(words[1].first + 1, close - words[1].first - 1));
            valueStart = close + 1;
        }
    }
    // Tries the longest name first, ending at word 3 at most and never past the last word.
    // Example: "3 Not Used yes" tries "Not Used yes", then "Not Used", which names a field, so the
    // value starts after "Used". A candidate that contains a quote is skipped, so a quoted value
    // is never taken as part of the field.
    for (qsizetype last = std::min<qsizetype>(3, words.size() - 1);
         last >= 1 && !found && !IsQuote(fieldWord.front()); --last) {
        const qsizetype end = words[last].first + words[last].second.size();
        const QString name = arguments.mid(words[1].first, end - words[1].first);
        if (std::any_of(name.begin(), name.end(), IsQuote))
            continue;
        found = EditableFieldNamed(name);
        if (found)
            valueStart = end;
    }
    if (!found) {
        m_io.Refuse(
            QStringLiteral("Unknown field \"%1\"; fields: %2.").arg(fieldWord, FieldList()));
        return;
    }
    const TLineField field = *found;
    const QString fieldName = TLineTable::FieldName(field);
    const QString rest = arguments.mid(valueStart);
    // nullopt when no value is given or a quoted value is not closed; Edit reports both as
    // NoValue.
    const std::optional<QString> given = SetValue(rest);
    const TEditResult edit = m_rules.Edit(row - 1, field, TEditInput::Typed(given));
    switch (edit.Refusal) {
    case TEditRefusal::None:
        if (!edit.Note.isEmpty())
            m_io.PrintWrapped(edit.Note);
        // Only the changed row is printed; its widths still come from every row, so it lines up
        // with the grid above.
        PrintRows({row - 1});
        break;
    case TEditRefusal::NoRow:
        m_io.Refuse(RowRefusal(rowText));
        break;
    case TEditRefusal::ColumnHidden:
        m_io.Refuse(QStringLiteral("The column %1 is not shown for this logger.").arg(fieldName));
        break;
    case TEditRefusal::NoValue:
        // An unclosed quote gets its own hint, so that it is not taken for a missing value.
        if (TrimBlanks(rest).startsWith(u'"'))
            m_io.Refuse(QStringLiteral("A value in double quotes ends with a double quote, "
                                       "for example: set %1 %2 \"  Front desk  \"")
                            .arg(rowText, fieldName));
        // "" is offered only where the empty value is taken: a name, not a choice.
        else if (TLineRules::EditorValue(field, QString(), LoggerModel()))
            m_io.Refuse(QStringLiteral("%1 needs a value; write \"\" for an empty one: "
                                       "set %2 %1 \"\"")
                            .arg(fieldName, rowText));
        else
            m_io.Refuse(QStringLiteral("%1 needs a value: %2.")
                            .arg(fieldName, AcceptedValues(field, LoggerModel())));
        break;
    case TEditRefusal::Text:
        m_io.Refuse(QStringLiteral("%1 does not accept this text: %2").arg(fieldName, edit.Detail));
        break;
    case TEditRefusal::NotAccepted:
        m_io.Refuse(
            QStringLiteral("%1 does not accept \"%2\": %3.")
                .arg(fieldName, given.value_or(QString()), AcceptedValues(field, LoggerModel())));
        break;
    }
}

bool TConsoleLineSettings::AskBox(const QString &label, QString &box, bool digitsOnly)
{
    QString line;
    for (;;) {
        // The prompt shows the box's current value in brackets. A false return (end of input)
        // makes Renumber cancel the whole dialog.
        if (!m_io.ReadLine(QStringLiteral("%1 [%2]: ").arg(label, box), line))
            return false;
        // The text boxes take blanks like any other character.
        QString typed = digitsOnly ? line.trimmed() : line;
        // An empty line keeps the value in brackets. "-" is checked only after this, so it clears
        // the box instead of keeping it.
        if (typed.isEmpty())
            return true;
        if (typed == u"-")
            typed.clear();
        if (!digitsOnly) {
            // The text boxes are checked by CheckRenumberBox, and the box takes the Value it
            // returns, not the typed text as is.
            const TEditResult checked = CheckRenumberBox(m_table, typed);
            if (checked.Accepted()) {
                box = checked.Value.toString();
                return true;
            }
            m_io.Refuse(
                QStringLiteral("%1 does not accept this text: %2").arg(label, checked.Detail));
            continue;
        }
        // The Number box is trimmed and takes only digits, up to NumberLength of them; an empty
        // box (after "-") passes too.
        if (AllDigits(typed) && typed.size() <= NumberLength) {
            box = typed;
            return true;
        }
        m_io.Refuse(
            QStringLiteral("The number is up to five digits (0-9); \"-\" leaves it empty."));
    }
}

void TConsoleLineSettings::Renumber()
{
    m_io.Print();
    m_io.PrintBold(QStringLiteral("Renumber Lines"));
    m_io.PrintWrapped(QStringLiteral("Enter keeps the value in brackets; \"-\" empties the box."));
    // Prefix and Number start from their defaults on each renumber. The suffix lives in m_suffix,
    // so the last one entered is offered again next time.
    QString prefix = QString::fromUtf16(RenumberDefaultPrefix);
    QString number = QString::fromUtf16(RenumberDefaultNumber);
    // Any end of input closes the dialog by its close box: Cancel.
    if (!AskBox(QStringLiteral("Prefix"), prefix, false) ||
        !AskBox(QStringLiteral("Number"), number, true) ||
        !AskBox(QStringLiteral("Suffix"), m_suffix, false))
        return;
    // Neither button is the default: Enter chooses nothing.
    const TQuestionKey key = TQuestionKey::Renumber;
    // Only OK renumbers and reprints the grid; Cancel (including a missing answer) leaves the
    // table as it was.
    if (m_io.Choose(key, QuestionInfo(key).Buttons, DefaultAnswer(key)) == TButton::Ok) {
        RenumberLines(m_table, prefix, number, m_suffix);
        PrintGrid();
    }
}

void TConsoleLineSettings::PrintHelp()
{
    m_io.Print();
    m_io.PrintBold(QStringLiteral("Commands"));
    // The continuation lines are indented to the description column, so PrintColumns wraps them as
    // part of the row above.
    m_io.PrintColumns(QStringLiteral(
        "  set ROW FIELD VALUE  change a field; ROW: a row number or label (Line05);\n"
        "                       FIELD: a name or column title (NotUsed, \"Not Used\");\n"
        "                       VALUE: the rest of the line, less blanks at its ends;\n"
        "                       in double quotes, exactly what stands between them\n"
        "                       (\"  Front desk  \" keeps its blanks, \"\" is empty)\n"
        "  renumber             name every line from a prefix, a number and a suffix\n"
        "  show [FROM-TO]       print the grid, or rows FROM to TO (show 9-16)\n"
        "  help, ?              this help\n"
        "  ok                   close the window (also exit, quit, q, end of input)"));
    m_io.PrintBold(QStringLiteral("Fields"));
    QStringList fields;
    for (TLineField field : EditableFields) {
        if (!TLineRules::ColumnVisible(field, LoggerModel(), IsdnPri()))
            continue;
        const QString name = TLineTable::FieldName(field);
        const QString title = TLineRules::ColumnTitle(field).replace(u'~', u' ');
        // When the name and the title differ, the title follows in parentheses. The padding to 36
        // puts every description in the same column for PrintColumns.
        const QString names = title == name ? name : QStringLiteral("%1 (%2)").arg(name, title);
        fields << QStringLiteral("  ") + names.leftJustified(36) + QStringLiteral("  ") +
                      AcceptedValues(field, LoggerModel());
    }
    m_io.PrintColumns(fields.join(u'\n'));
    m_io.Print();
    m_io.PrintBold(QStringLiteral("Help"));
    for (const THelpParagraph &paragraph : HelpParagraphs()) {
        if (paragraph.Heading) {
            // Underlined as well, for output that is not a terminal.
            m_io.PrintBold(paragraph.Text);
            m_io.Print(QString(paragraph.Text.size(), u'-'));
        } else
            m_io.Print(WrapText(paragraph.Text, std::min(HelpWidth, m_io.Width())).join(u'\n'));
    }
    m_io.Print();
}
