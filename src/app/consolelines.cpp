#include "app/consolelines.h"

#include "app/consoleui.h"
#include "lines/helptext.h"
#include "lines/renumber.h"
#include "platform/asciicase.h"
#include "settings/dmmain.h"
#include "settings/loggersettings.h"

#include <algorithm>

namespace {

// The fields an operator edits, as the grid's editors offer them.
const QList<TLineField> EditableFields = {
    TLineField::LineName,           TLineField::Type,     TLineField::Mode,    TLineField::Timeout,
    TLineField::EnableCallAnalysis, TLineField::PotsLine, TLineField::NotUsed,
};

constexpr int HelpWidth = 76;
constexpr int NumberLength = 5;

const QString CommandList = QStringLiteral("set ROW FIELD VALUE, renumber, help, show, ok");

QString FieldList()
{
    QStringList names;
    for (TLineField field : EditableFields)
        names << TLineTable::FieldName(field);
    return names.join(QStringLiteral(", "));
}

// What the field's editor accepts, for the refusal message.
QString AcceptedValues(TLineField field, qint32 loggerModel)
{
    switch (TLineTable::FieldKind(field)) {
    case TFieldKind::Boolean:
        return QStringLiteral("on, off, yes or no");
    case TFieldKind::Integer:
        return QStringLiteral("a whole number from 0 to 99");
    case TFieldKind::Text:
        break;
    }
    if (field == TLineField::Type)
        return QStringLiteral("Phone or Radio");
    return TLineRules::ModeChoices(loggerModel).join(QStringLiteral(", "));
}

// Splits text into lines of at most width characters at blanks; a word
// longer than a line stands on its own.
QStringList Wrap(const QString &text, int width)
{
    QStringList lines;
    QString current;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (!current.isEmpty() && current.size() + 1 + word.size() > width) {
            lines << current;
            current.clear();
        }
        current += (current.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    lines << current;
    return lines;
}

bool AllDigits(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

TConsoleLineSettings::TConsoleLineSettings(TConsoleIo &io, TLineTable &table)
    : m_io(io), m_table(table), m_rules(table)
{
}

void TConsoleLineSettings::SetSettingsSource(std::function<const TLoggerSettings *()> source)
{
    m_settings = std::move(source);
}

qint32 TConsoleLineSettings::LoggerModel() const
{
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
    if (const TLoggerSettings *settings = m_settings ? m_settings() : nullptr)
        m_rules.Arm(*settings);
    m_io.Print();
    m_io.PrintBold(QStringLiteral("Line Settings"));
    m_io.Print(QStringLiteral("I have set the channels as recommended.\n"
                              "Settings can be customized here."));
    PrintGrid();
    PrintCommands();
    QString line;
    bool open = true;
    // The end of input closes the window as Ok does.
    while (open && m_io.ReadLine(QStringLiteral("Lines> "), line))
        Dispatch(m_io, [&] { open = Execute(line); });
    m_rules.Disarm();
}

bool TConsoleLineSettings::Execute(const QString &command)
{
    QStringList words;
    QString rest = command.trimmed();
    // The first three words are the command and its arguments; what follows
    // is the value, blanks and all.
    while (words.size() < 3 && !rest.isEmpty()) {
        const qsizetype blank = rest.indexOf(u' ');
        words << (blank < 0 ? rest : rest.left(blank));
        rest = blank < 0 ? QString() : rest.mid(blank + 1).trimmed();
    }
    if (words.isEmpty())
        return true;
    const QString verb = Platform::LowerAscii(words.first());
    if (verb == u"ok")
        return false;
    if (verb == u"set")
        SetCommand(words, rest);
    else if (verb == u"renumber")
        Renumber();
    else if (verb == u"help")
        PrintHelp();
    else if (verb == u"show")
        PrintGrid();
    else
        m_io.Print(QStringLiteral("Unknown command \"%1\"; commands: %2.")
                       .arg(words.first(), CommandList));
    return true;
}

QList<TLineField> TConsoleLineSettings::VisibleColumns() const
{
    QList<TLineField> columns;
    for (TLineField field : TLineRules::GridColumns()) {
        if (TLineRules::ColumnVisible(field, LoggerModel(), IsdnPri()))
            columns << field;
    }
    return columns;
}

QString TConsoleLineSettings::Cell(int row, TLineField field) const
{
    const QVariant value = m_table.Value(row, field);
    switch (TLineTable::FieldKind(field)) {
    case TFieldKind::Boolean:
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
    const int numberWidth = static_cast<int>(QString::number(rowCount).size());

    // Widths from every row, so that a single printed row lines up with the grid.
    QList<qsizetype> widths;
    QString header = QString(2, u' ') + QStringLiteral("#").rightJustified(numberWidth);
    for (TLineField field : columns) {
        qsizetype width = TLineRules::ColumnTitle(field).size();
        for (int row = 0; row < rowCount; ++row)
            width = std::max(width, Cell(row, field).size());
        widths << width;
    }
    const auto print = [&](QString text, const QStringList &cells) {
        for (qsizetype i = 0; i < cells.size(); ++i)
            text += QStringLiteral("  ") + cells[i].leftJustified(widths[i]);
        while (text.endsWith(u' '))
            text.chop(1);
        m_io.Print(text);
    };

    QStringList titles;
    for (TLineField field : columns)
        titles << TLineRules::ColumnTitle(field).replace(u'~', u' ');
    print(header, titles);
    const int current = m_table.RecNo();
    for (int row : rows) {
        QStringList cells;
        for (TLineField field : columns)
            cells << Cell(row, field);
        print((row == current ? QStringLiteral("> ") : QStringLiteral("  ")) +
                  QString::number(row + 1).rightJustified(numberWidth),
              cells);
    }
}

void TConsoleLineSettings::PrintGrid()
{
    QList<int> rows;
    for (int row = 0; row < m_table.RowCount(); ++row)
        rows << row;
    PrintRows(rows);
}

void TConsoleLineSettings::PrintCommands()
{
    m_io.Print(QStringLiteral("Commands: ") + CommandList);
}

void TConsoleLineSettings::SetCommand(const QStringList &words, const QString &value)
{
    if (words.size() < 3) {
        m_io.Print(QStringLiteral("Usage: set ROW FIELD VALUE, for example: set 3 Mode VOX"));
        return;
    }
    const QString &rowText = words[1];
    const int row = AllDigits(rowText) && rowText.size() <= 9 ? rowText.toInt() : 0;
    if (row < 1 || row > m_table.RowCount()) {
        m_io.Print(m_table.RowCount() == 0
                       ? QStringLiteral("There are no rows to set.")
                       : QStringLiteral("Row \"%1\" does not exist: rows are 1 to %2.")
                             .arg(rowText)
                             .arg(m_table.RowCount()));
        return;
    }
    const QString fieldText = Platform::LowerAscii(words[2]);
    const auto found =
        std::find_if(EditableFields.begin(), EditableFields.end(), [&](TLineField f) {
            return Platform::LowerAscii(TLineTable::FieldName(f)) == fieldText;
        });
    if (found == EditableFields.end()) {
        m_io.Print(QStringLiteral("Unknown field \"%1\"; fields: %2.").arg(words[2], FieldList()));
        return;
    }
    const TLineField field = *found;
    const QString fieldName = TLineTable::FieldName(field);
    if (!TLineRules::ColumnVisible(field, LoggerModel(), IsdnPri())) {
        m_io.Print(QStringLiteral("The column %1 is not shown for this logger.").arg(fieldName));
        return;
    }
    if (TLineTable::FieldKind(field) == TFieldKind::Text) {
        const QString refusal = m_table.TextRefusal(value);
        if (!refusal.isEmpty()) {
            m_io.Print(QStringLiteral("%1 does not accept this text: %2").arg(fieldName, refusal));
            return;
        }
    }
    const std::optional<QVariant> accepted = TLineRules::EditorValue(field, value, LoggerModel());
    if (!accepted) {
        m_io.Print(QStringLiteral("%1 does not accept \"%2\": %3.")
                       .arg(fieldName, value, AcceptedValues(field, LoggerModel())));
        return;
    }
    m_table.MoveTo(row - 1);
    m_rules.ApplyEdit(field, *accepted);
    PrintRows({row - 1});
}

bool TConsoleLineSettings::AskBox(const QString &label, QString &box, bool digitsOnly)
{
    QString line;
    for (;;) {
        if (!m_io.ReadLine(QStringLiteral("%1 [%2]: ").arg(label, box), line))
            return false;
        // The text boxes take blanks like any other character.
        QString typed = digitsOnly ? line.trimmed() : line;
        if (typed.isEmpty())
            return true;
        if (typed == u"-")
            typed.clear();
        if (!digitsOnly) {
            const QString refusal = m_table.TextRefusal(typed);
            if (refusal.isEmpty()) {
                box = TLineTable::CutToWidth(typed, RenumberBoxWidth);
                return true;
            }
            m_io.Print(QStringLiteral("%1 does not accept this text: %2").arg(label, refusal));
            continue;
        }
        if (AllDigits(typed) && typed.size() <= NumberLength) {
            box = typed;
            return true;
        }
        m_io.Print(QStringLiteral("The number is up to five digits (0-9); \"-\" leaves it empty."));
    }
}

void TConsoleLineSettings::Renumber()
{
    m_io.Print();
    m_io.PrintBold(QStringLiteral("Renumber Lines"));
    m_io.Print(QStringLiteral("Enter keeps the value in brackets; \"-\" empties the box."));
    QString prefix = QStringLiteral("Line");
    QString number = QStringLiteral("01");
    // Any end of input closes the dialog by its close box: Cancel.
    if (!AskBox(QStringLiteral("Prefix"), prefix, false) ||
        !AskBox(QStringLiteral("Number"), number, true) ||
        !AskBox(QStringLiteral("Suffix"), m_suffix, false))
        return;
    QString line;
    // Neither button is the default: Enter chooses nothing.
    while (m_io.ReadLine(QStringLiteral("OK/Cancel? "), line)) {
        const QString answer = Platform::LowerAscii(line.trimmed());
        if (answer == u"o" || answer == u"ok") {
            RenumberLines(m_table, prefix, number, m_suffix);
            PrintGrid();
            return;
        }
        if (answer == u"c" || answer == u"cancel")
            return;
        m_io.Print(QStringLiteral("Please answer OK or Cancel (or the first letter)."));
    }
}

void TConsoleLineSettings::PrintHelp()
{
    m_io.Print();
    m_io.PrintBold(QStringLiteral("Help"));
    for (const THelpParagraph &paragraph : HelpParagraphs()) {
        if (paragraph.Heading) {
            // Underlined as well, for output that is not a terminal.
            m_io.PrintBold(paragraph.Text);
            m_io.Print(QString(paragraph.Text.size(), u'-'));
        } else
            m_io.Print(Wrap(paragraph.Text, HelpWidth).join(u'\n'));
    }
    m_io.Print();
}
