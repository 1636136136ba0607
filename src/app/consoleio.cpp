#include "app/consoleio.h"

#include "app/textutil.h"
#include "platform/apperror.h"
#include "platform/asciicase.h"

#include <algorithm>
#include <exception>

namespace {

const QString BoldOn = QStringLiteral("\x1b[1m");
const QString BoldOff = QStringLiteral("\x1b[0m");
// The least room a table's descriptions keep their column for.
constexpr int MinWrappedColumn = 20;
// How much further in than its term a description under it starts.
constexpr qsizetype StackedDescriptionIndent = 4;

QString JoinAlternatives(const QStringList &names)
{
    if (names.size() < 2)
        return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") +
           names.last();
}

// "ok", "o" or nothing: a script's line that is a notice's OK.
bool AcknowledgesNotice(const QByteArray &line)
{
    const QString answer = Platform::LowerAscii(QString::fromUtf8(line).trimmed());
    return answer.isEmpty() || answer == u"ok" || answer == u"o";
}

qsizetype IndentOf(const QString &line)
{
    qsizetype indent = 0;
    while (indent < line.size() && line[indent] == u' ')
        ++indent;
    return indent;
}

// Where a table line's description begins: after the first run of two or
// more blanks past its indent; -1 when it has none.
qsizetype DescriptionColumn(const QString &line, qsizetype indent)
{
    qsizetype column = line.indexOf(QStringLiteral("  "), indent);
    if (column < 0)
        return -1;
    while (column < line.size() && line[column] == u' ')
        ++column;
    return column < line.size() ? column : -1;
}

// The text wrapped to the width at that indent; the first piece after
// first, which is as wide as the indent, the others after blanks.
QStringList Indented(const QString &text, qsizetype indent, int width,
                     const QString &first = QString())
{
    QStringList lines = WrapText(text, std::max(1, width - int(indent)));
    for (qsizetype i = 0; i < lines.size(); ++i)
        lines[i].prepend(i == 0 && !first.isEmpty() ? first : QString(indent, u' '));
    return lines;
}

} // namespace

TConsoleIo::TConsoleIo(QIODevice &input, QTextStream &out, TInputSource source, bool styled,
                       int width)
    : m_in(input), m_out(out), m_source(source), m_styled(styled), m_width(width)
{
}

void TConsoleIo::Print(const QString &text)
{
    ClearProgress();
    for (const QString &line : PrintableText(text).split(u'\n'))
        m_out << line << '\n';
    m_out.flush();
}

void TConsoleIo::PrintWrapped(const QString &text)
{
    QStringList lines;
    const int width = Width();
    for (const QString &line : text.split(u'\n')) {
        const qsizetype indent = IndentOf(line);
        lines << (line.size() <= width ? QStringList{line}
                                       : Indented(line.mid(indent), indent, width));
    }
    Print(lines.join(u'\n'));
}

void TConsoleIo::PrintColumns(const QString &text)
{
    struct TRow
    {
        QString Line;
        qsizetype Indent = 0;
        qsizetype Column = -1;  // of the description; -1: none
        bool Continued = false; // the description of the row above goes on
    };
    const int width = Width();
    QList<TRow> rows;
    // Beside their terms where every description keeps some room there;
    // otherwise each term on a line of its own, its description under it.
    bool stacked = false;
    qsizetype lastColumn = -1;
    for (const QString &line : text.split(u'\n')) {
        TRow row{line, IndentOf(line)};
        row.Continued = lastColumn > 0 && row.Indent == lastColumn;
        if (!row.Continued)
            lastColumn = row.Column = DescriptionColumn(line, row.Indent);
        const qsizetype at = row.Column > 0 ? row.Column : row.Indent;
        stacked = stacked || (line.size() > width && width - at < MinWrappedColumn);
        rows << row;
    }
    QStringList lines;
    qsizetype hang = 0;
    for (const TRow &row : std::as_const(rows)) {
        if (stacked && row.Column > 0) {
            const QString term = row.Line.left(row.Column).trimmed();
            lines << Indented(term, row.Indent, width);
            hang = row.Indent + StackedDescriptionIndent;
            lines << Indented(row.Line.mid(row.Column), hang, width);
        } else if (stacked && row.Continued) {
            lines << Indented(row.Line.mid(row.Indent), hang, width);
        } else if (row.Line.size() <= width) {
            lines << row.Line;
        } else if (row.Column > 0) {
            lines << Indented(row.Line.mid(row.Column), row.Column, width,
                              row.Line.left(row.Column));
        } else {
            lines << Indented(row.Line.mid(row.Indent), row.Indent, width);
        }
    }
    Print(lines.join(u'\n'));
}

void TConsoleIo::PrintProgress(const QString &text)
{
    if (!m_live)
        return;
    // Shorter than the width, so that the terminal never wraps it.
    const QString line = PrintableText(text).left(std::max(1, Width() - 1));
    m_out << '\r' << line.leftJustified(m_progressWidth);
    m_out.flush();
    m_progressWidth = line.size();
}

void TConsoleIo::ClearProgress()
{
    if (m_progressWidth == 0)
        return;
    m_out << '\r' << QString(m_progressWidth, u' ') << '\r';
    m_progressWidth = 0;
}

void TConsoleIo::PrintBold(const QString &text)
{
    if (!m_styled) {
        Print(text);
        return;
    }
    ClearProgress();
    for (const QString &line : PrintableText(text).split(u'\n'))
        m_out << BoldOn << line << BoldOff << '\n';
    m_out.flush();
}

void TConsoleIo::MessageBox(TDialogType type, const QString &text)
{
    Print();
    PrintBold(DialogTitle(type));
    PrintWrapped(text);
    const QString prompt = QStringLiteral("[OK]? ");
    if (!Scripted()) {
        QString line;
        ReadLine(prompt, line, {}, ButtonName(TButton::Ok));
        return;
    }
    // A script need not answer a notice, which comes or not with the state
    // of the file and the disk; a line that acknowledges it is taken.
    const std::optional<TInputLine> &next = PeekLine();
    if (next && AcknowledgesNotice(next->Bytes)) {
        m_out << PrintableText(prompt);
        TakeLine(prompt);
        return;
    }
    m_out << PrintableText(QStringLiteral("[OK]")) << '\n';
    m_out.flush();
}

TButton TConsoleIo::Choose(TQuestionKey key, TButtons buttons, TButton defaultButton)
{
    QStringList shown;
    QStringList names;
    for (const TButton button : ButtonOrder) {
        if (!buttons.testFlag(button))
            continue;
        const QString name = ButtonName(button);
        names << name;
        shown << (button == defaultButton ? QLatin1Char('[') + name + QLatin1Char(']') : name);
    }
    const QString prompt =
        QuestionInfo(key).Name + QStringLiteral(": ") + shown.join(u'/') + QStringLiteral("? ");

    const auto preset = m_answers.constFind(key);
    if (preset != m_answers.constEnd()) {
        ClearProgress();
        m_out << PrintableText(prompt) << Platform::LowerAscii(ButtonName(*preset)) << '\n';
        m_out.flush();
        return *preset;
    }

    const bool hasDefault = defaultButton != TButton::None && buttons.testFlag(defaultButton);
    const TCompleter offered = [names](const QStringList &before) {
        return before.isEmpty() ? names : QStringList();
    };
    QString line;
    while (ReadLine(prompt, line, offered, hasDefault ? ButtonName(defaultButton) : QString())) {
        if (line.trimmed().isEmpty() && hasDefault)
            return defaultButton;
        const std::optional<TButton> button = AnswerButton(line);
        if (button && buttons.testFlag(*button))
            return *button;
        Refuse(QStringLiteral("Please answer ") + JoinAlternatives(names) +
               QStringLiteral(" (or the first letter)."));
    }
    // No line for this prompt: the close box.
    return TButton::Cancel;
}

std::optional<TConsoleIo::TInputLine> TConsoleIo::ReadInputLine()
{
    // Read in pieces, so that an endless line costs no more memory than
    // the part that is kept.
    std::array<char, 4096> piece{};
    TInputLine input;
    QByteArray &bytes = input.Bytes;
    bool &cut = input.Cut;
    bool anything = false;
    bool ended = false;
    while (!ended) {
        const qint64 read = m_in.readLine(piece.data(), qint64(piece.size()));
        if (read <= 0)
            break;
        anything = true;
        ended = piece[size_t(read - 1)] == '\n';
        const qint64 text = ended ? read - 1 : read;
        // One byte more than a line may hold: the CR of a CR LF.
        const qint64 room = MaxInputLineBytes + 1 - bytes.size();
        bytes.append(piece.data(), qsizetype(std::min(text, room)));
        cut = cut || text > room;
    }
    if (!anything)
        return std::nullopt;
    if (ended && !cut && bytes.endsWith('\r'))
        bytes.chop(1);
    KeepWithinLimit(input);
    return input;
}

void TConsoleIo::KeepWithinLimit(TInputLine &input)
{
    QByteArray &bytes = input.Bytes;
    if (bytes.size() > MaxInputLineBytes) {
        bytes.truncate(MaxInputLineBytes);
        input.Cut = true;
    }
    if (!input.Cut)
        return;
    // Not in the middle of a character: a sequence the cut left incomplete
    // is dropped whole.
    qsizetype lead = bytes.size() - 1;
    while (lead > 0 && bytes.size() - lead < 4 && (uchar(bytes[lead]) & 0xC0) == 0x80)
        --lead;
    const auto first = uchar(bytes[lead]);
    const qsizetype length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    if (bytes.size() - lead < length)
        bytes.truncate(lead);
}

const std::optional<TConsoleIo::TInputLine> &TConsoleIo::PeekLine()
{
    if (!m_peeked) {
        m_pending = ReadInputLine();
        m_peeked = true;
    }
    return m_pending;
}

QString TConsoleIo::TakeLine(const QString &prompt)
{
    const TInputLine input = *m_pending;
    m_peeked = false;
    m_pending.reset();
    ++m_lineNumber;
    m_lastPrompt = prompt;
    m_lastLine = QString::fromUtf8(input.Bytes);
    // A terminal has echoed the line and its end already.
    if (Scripted())
        m_out << PrintableText(m_lastLine) << '\n';
    if (input.Cut)
        m_out << QStringLiteral("(The line was longer than %1 bytes: the rest of it was "
                                "ignored.)")
                     .arg(MaxInputLineBytes)
              << '\n';
    m_out.flush();
    return m_lastLine;
}

bool TConsoleIo::ReadLine(const QString &prompt, QString &line, const TCompleter &completer,
                          const QString &emptyEnter)
{
    ClearProgress();
    if (m_editor != nullptr && !Scripted())
        return EditLine(prompt, line, completer, emptyEnter);
    // The prompt is out before the read waits.
    m_out << PrintableText(prompt);
    m_out.flush();
    if (!PeekLine()) {
        // The end of a script is final; on a terminal the next prompt reads
        // afresh, so a Ctrl-D answers this prompt only.
        if (Scripted()) {
            if (!m_ranOut)
                m_ranOutAt = prompt.trimmed();
            m_ranOut = true;
        } else
            m_peeked = false;
        line.clear();
        // The prompt's line still wants its end.
        m_out << '\n';
        m_out.flush();
        return false;
    }
    line = TakeLine(prompt);
    return true;
}

bool TConsoleIo::EditLine(const QString &prompt, QString &line, const TCompleter &completer,
                          const QString &emptyEnter)
{
    m_out.flush();
    std::optional<QByteArray> typed =
        m_editor->ReadLine(PrintableText(prompt), completer, emptyEnter);
    if (!typed) {
        line.clear();
        m_out << '\n';
        m_out.flush();
        return false;
    }
    TInputLine input{*typed, false};
    KeepWithinLimit(input);
    m_pending = input;
    m_peeked = true;
    line = TakeLine(prompt);
    return true;
}

void TConsoleIo::Refuse(const QString &hint)
{
    if (!Scripted()) {
        PrintWrapped(hint);
        return;
    }
    QString prompt = m_lastPrompt;
    while (prompt.endsWith(u' '))
        prompt.chop(1);
    throw TScriptRejected(
        QStringLiteral("input line %1 does not fit the prompt \"%2\": \"%3\" (%4)")
            .arg(m_lineNumber)
            .arg(PrintableText(prompt), PrintableText(m_lastLine), PrintableText(hint)));
}

void Dispatch(TConsoleIo &io, const std::function<void()> &handler)
{
    QString message;
    try {
        handler();
        return;
    } catch (const TScriptRejected &) {
        throw;
    } catch (const EAppError &error) {
        message = error.Message();
    } catch (const std::exception &error) {
        message = QString::fromLocal8Bit(error.what());
    } catch (...) {
        message.clear();
    }
    io.MessageBox(TDialogType::Error, message);
}
