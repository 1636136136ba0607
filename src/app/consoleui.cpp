#include "app/consoleui.h"

#include "app/commandline.h"
#include "app/mainlogic.h"
#include "app/textutil.h"
#include "platform/apperror.h"
#include "platform/asciicase.h"
#include "platform/winpath.h"
#include "settings/dmmain.h"
#include "settings/linetable.h"
#include "settings/loggersettings.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <memory>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

const QString BoldOn = QStringLiteral("\x1b[1m");
const QString BoldOff = QStringLiteral("\x1b[0m");
// The least room a wrapped line's second column keeps its place for.
constexpr int MinWrappedColumn = 20;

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

// The main window's commands, for Tab.
QStringList MainCommands(const QStringList &before)
{
    if (!before.isEmpty())
        return {};
    return {QStringLiteral("wizard"), QStringLiteral("lines"), QStringLiteral("save"),
            QStringLiteral("exit"),   QStringLiteral("quit"),  QStringLiteral("help")};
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
        if (line.size() <= width) {
            lines << line;
            continue;
        }
        // The line's indent stays in front of each of its pieces; a line in
        // two columns (a run of blanks after its first words) keeps the
        // second one's place while that leaves room for some words.
        qsizetype indent = 0;
        while (indent < line.size() && line[indent] == u' ')
            ++indent;
        qsizetype column = line.indexOf(QStringLiteral("  "), indent);
        while (column > 0 && column < line.size() && line[column] == u' ')
            ++column;
        const bool twoColumns = column > 0 && width - column >= MinWrappedColumn;
        const qsizetype start = twoColumns ? column : indent;
        const QStringList pieces = WrapText(line.mid(start), std::max(1, width - int(start)));
        for (qsizetype i = 0; i < pieces.size(); ++i)
            lines << (i == 0 ? line.left(start) : QString(start, u' ')) + pieces[i];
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
            .arg(PrintableText(prompt), PrintableText(m_lastLine), hint));
}

TConsoleUi::TConsoleUi(TConsoleIo &io, TLineTable &lines, const QStringList &arguments)
    : m_io(io), m_arguments(arguments), m_lineSettings(io, lines)
{
}

void TConsoleUi::SetSettingsSource(std::function<const TLoggerSettings *()> source)
{
    m_lineSettings.SetSettingsSource(std::move(source));
}

TButton TConsoleUi::AskQuestion(TQuestionKey key, const QString &text, TDialogType type,
                                TButtons buttons, TButton defaultButton)
{
    m_io.Print();
    m_io.PrintBold(DialogTitle(type));
    m_io.PrintWrapped(text);
    const TButton answer = m_io.Choose(key, buttons, defaultButton);
    // Ctrl-D closed a question that offers no Cancel: say what it left.
    const bool closed = answer == TButton::Cancel && !buttons.testFlag(TButton::Cancel);
    if (closed && !m_io.Scripted() &&
        (key == TQuestionKey::SaveChanges || key == TQuestionKey::SaveNew))
        m_io.Print(QStringLiteral("logger.ini was not saved."));
    return answer;
}

TButton TConsoleUi::AskAboutFolder(TQuestionKey key, const QString &text, TDialogType type,
                                   TButtons buttons, TButton defaultButton, const QString &folder)
{
    // The Windows path alone does not say where to look on this machine.
    const QString resolved = Platform::ResolveWindowsPath(folder);
    if (resolved == folder)
        return AskQuestion(key, text, type, buttons, defaultButton);
    return AskQuestion(key, text + QStringLiteral("\n(On this machine: ") + resolved + u')', type,
                       buttons, defaultButton);
}

void TConsoleUi::ShowNotice(const QString &text, TDialogType type)
{
    m_io.MessageBox(type, text);
}

void TConsoleUi::ShowStatus(const QString &text)
{
    m_io.PrintWrapped(text);
}

void TConsoleUi::ShowSaveWait(const TRetryWait &wait)
{
    m_waitedMs += wait.PauseMs;
    if (m_retries++ == 0) {
        const int seconds = ((wait.MaxAttempts - wait.Attempt) * wait.PauseMs + 500) / 1000;
        m_io.PrintWrapped(QStringLiteral("logger.ini refused the write: %1; trying again for up "
                                         "to %2 s")
                              .arg(wait.Reason)
                              .arg(seconds));
    }
    m_io.PrintProgress(QStringLiteral("  %1: attempt %2 of %3 refused: %4")
                           .arg(wait.Unit)
                           .arg(wait.Attempt)
                           .arg(wait.MaxAttempts)
                           .arg(wait.Reason));
}

void TConsoleUi::EndSaveWait()
{
    if (m_retries == 0)
        return;
    const QString retries =
        m_retries == 1 ? QStringLiteral("1 retry") : QStringLiteral("%1 retries").arg(m_retries);
    m_io.PrintWrapped(QStringLiteral("logger.ini: the wait is over after %1 (%2 s).")
                          .arg(retries)
                          .arg((m_waitedMs + 500) / 1000));
    m_retries = 0;
    m_waitedMs = 0;
}

void TConsoleUi::CloseMainWindow()
{
    m_closed = true;
}

void TConsoleUi::ShowLineSettingsModal(int /*height*/)
{
    m_lineSettings.Show();
}

int TConsoleUi::ScreenHeight()
{
    // A terminal has no screen in pixels; only window sizes depend on it.
    return 0;
}

void TConsoleUi::ProcessPendingEvents()
{
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::processEvents();
}

bool TConsoleUi::HasCommandLineSwitch(const QString &name)
{
    return HasSwitch(m_arguments, name);
}

void TConsoleUi::SetMainCaption(const QString &caption)
{
    m_caption = caption;
}

void TConsoleUi::ShowMainFields(const QString &appVersion, const QString &modelName,
                                const QString &recordingPath)
{
    m_appVersion = appVersion;
    m_modelName = modelName;
    m_recordingPath = recordingPath;
    // An unattended run never reaches the command loop: the window is shown
    // once here, before the wizard asks anything.
    if (!m_autoWindowShown && HasCommandLineSwitch(QStringLiteral("auto"))) {
        m_autoWindowShown = true;
        PrintMainFields();
    }
}

void TConsoleUi::PrintMainFields()
{
    m_io.Print();
    m_io.PrintBold(m_caption);
    m_io.Print(QStringLiteral("  Application Version: ") + m_appVersion);
    m_io.Print(QStringLiteral("  Logger Model:        ") + m_modelName);
    m_io.Print(QStringLiteral("  Recording Path:      ") + m_recordingPath);
}

void TConsoleUi::PrintMainWindow()
{
    PrintMainFields();
    m_io.PrintWrapped(
        QStringLiteral("Commands: wizard (w), lines (l), save (s), exit (x), help (?)"));
}

void TConsoleUi::PrintMainHelp()
{
    m_io.PrintWrapped(
        QStringLiteral("  wizard, w  Run Wizard: reload logger.ini and ask the set-up questions\n"
                       "  lines, l   Rename Lines: open the line settings\n"
                       "  save, s    Save Changes: write the settings to logger.ini\n"
                       "  exit, x    Exit (asks \"Save Changes?\" after changes); also quit, q\n"
                       "  help, ?    this list\n"
                       "The end of input (Ctrl-D) closes the window without saving."));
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

int TConsoleUi::RunMainWindow(TMainLogic &logic)
{
    const auto closed = [&] { return m_closed || logic.Closed(); };
    Dispatch(m_io, [&] { logic.WMStartup(); });
    bool showWindow = true;
    bool afterWizard = false;
    while (!closed()) {
        if (showWindow)
            PrintMainWindow();
        // A wizard without the line settings window (the T1's) ends without
        // a word: say that its changes are only in memory.
        if (afterWizard && logic.UnsavedChanges())
            m_io.PrintWrapped(QStringLiteral("The wizard's changes are not saved yet: save (s) "
                                             "writes them to logger.ini."));
        showWindow = false;
        afterWizard = false;
        QString line;
        if (!m_io.ReadLine(QStringLiteral("Main> "), line, MainCommands))
            break; // the close box: nothing asked, nothing saved
        const QString command = Platform::LowerAscii(line.trimmed());
        if (command.isEmpty())
            continue;
        if (command == u"wizard" || command == u"w") {
            Dispatch(m_io, [&] { logic.BtnRunWizardClick(); });
            showWindow = true;
            afterWizard = true;
        } else if (command == u"lines" || command == u"l") {
            Dispatch(m_io, [&] { logic.BtnRenameLinesClick(); });
            showWindow = true;
        } else if (command == u"save" || command == u"s") {
            Dispatch(m_io, [&] { logic.BtnSaveChangesClick(); });
        } else if (command == u"exit" || command == u"x" || command == u"quit" || command == u"q") {
            Dispatch(m_io, [&] { logic.BtnExitClick(); });
        } else if (command == u"help" || command == u"?") {
            PrintMainHelp();
        } else {
            m_io.Refuse(QStringLiteral("Unknown command \"") + line.trimmed() +
                        QStringLiteral("\"; type help for the list of commands."));
        }
    }
    if (logic.ExitCode != 0)
        return logic.ExitCode;
    // The end of a script is taken as the close box or Cancel, but the
    // script is told that its set-up did not end as written; an unattended
    // run is there to save, so whatever ended it short of that is told too.
    const bool unattended = HasCommandLineSwitch(QStringLiteral("auto"));
    if (unattended ? logic.Saved() : !(m_io.InputRanOut() && logic.UnsavedChanges()))
        return 0;
    QStringList why;
    if (m_io.InputRanOut())
        why << QStringLiteral("the input ran out at the prompt \"%1\"")
                   .arg(PrintableText(m_io.RanOutAt()));
    if (!logic.CloseReason().isEmpty())
        why << PrintableText(logic.CloseReason());
    if (why.isEmpty())
        why << QStringLiteral("the main window was closed");
    m_endReport = unattended
                      ? QStringLiteral("the /auto run ended without saving: ") +
                            why.join(QStringLiteral("; "))
                      : why.join(QStringLiteral("; ")) + QStringLiteral(", with changes unsaved");
    return InputRanOutExitStatus;
}

bool TerminalTypeCapable()
{
    const QString term = qEnvironmentVariable("TERM");
    return !term.isEmpty() && term != u"dumb";
}

bool TerminalTakesBold(bool outputIsTerminal)
{
    return outputIsTerminal && TerminalTypeCapable() && qEnvironmentVariable("NO_COLOR").isEmpty();
}

int TerminalWidth()
{
    bool ok = false;
    const int columns = qEnvironmentVariableIntValue("COLUMNS", &ok);
    if (ok && columns > 0)
        return columns;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return DefaultTerminalWidth;
}

int RunConsole(const QStringList &arguments, const QMap<TQuestionKey, TButton> &answers)
{
    if (DtmMain == nullptr)
        DtmMain = new TDtmMain(QCoreApplication::instance()); // lives until the program ends

    QFile input;
    QFile output;
    // Unbuffered reads of the descriptor: after a Ctrl-D a terminal is read
    // again, and no stream remembers the end.
    if (!input.open(STDIN_FILENO, QIODevice::ReadOnly | QIODevice::Unbuffered) ||
        !output.open(stdout, QIODevice::WriteOnly))
        return 1;
    QTextStream out(&output);
    const TInputSource source =
        isatty(STDIN_FILENO) != 0 ? TInputSource::Terminal : TInputSource::Script;
    TConsoleIo io(input, out, source, TerminalTakesBold(isatty(STDOUT_FILENO) != 0),
                  TerminalWidth());
    io.SetAnswers(answers);
    io.SetLiveOutput(isatty(STDOUT_FILENO) != 0);
    io.SetWidthSource(&TerminalWidth);
    std::unique_ptr<TLineEditor> editor;
    // Its redrawing would fill a file or a pipe that the output goes to.
    if (source == TInputSource::Terminal && isatty(STDOUT_FILENO) != 0 && TerminalTypeCapable()) {
        editor = std::make_unique<TLineEditor>();
        io.SetLineEditor(editor.get());
    }

    TConsoleUi ui(io, DtmMain->MTblLines, arguments);
    TMainLogic logic(ui, DtmMain->MTblLines);
    ui.SetSettingsSource([&logic] { return logic.Settings.get(); });
    try {
        const int status = ui.RunMainWindow(logic);
        out.flush();
        if (!ui.EndReport().isEmpty())
            std::fprintf(stderr, "logger-wizard: %s\n", qPrintable(ui.EndReport()));
        return status;
    } catch (const TScriptRejected &rejected) {
        out.flush();
        std::fprintf(stderr, "logger-wizard: %s\n", qPrintable(rejected.Message()));
        return UsageExitStatus;
    }
}
