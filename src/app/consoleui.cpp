/*
 * Runs the logger set-up program from a terminal or a script. TConsoleUi stands in for the
 * interface that TMainLogic calls: questions, notices and save-retry waits become printed text,
 * and answers are read through TConsoleIo. RunMainWindow is the main window's command loop. It
 * hands each typed command to a TMainLogic button handler until the logic or the UI closes, then
 * turns the way it ended into an exit status and an end report. RunConsole builds the pieces in
 * order: the settings module, the stdin and stdout devices, the io object with an optional line
 * editor, the UI, the logic, and the settings source that links the line settings window to the
 * logic.
 */
#include "app/consoleui.h"

#include "app/mainlogic.h"
#include "app/textutil.h"
#include "platform/asciicase.h"
#include "platform/winpath.h"
#include "settings/dmmain.h"
#include "settings/linetable.h"
#include "settings/loggersettings.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <memory>
#include <utility>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The main window's commands, for Tab.
QStringList MainCommands(const QStringList &before)
{
    // Completion is offered only for the first word; nothing is offered after a command.
    if (!before.isEmpty())
        return {};
    // Only the long names are offered; the one-letter aliases that RunMainWindow accepts are left
    // out of Tab.
    return {QStringLiteral("wizard"), QStringLiteral("lines"), QStringLiteral("save"),
            QStringLiteral("exit"),   QStringLiteral("quit"),  QStringLiteral("help")};
}

} // namespace

// The line settings window is built over the same io and line table, so it reads and prints
// through the same terminal as the main window.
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
    // The note is printed only when input is not scripted, and only for the two save questions.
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
    // An unchanged path means there is nothing to add; otherwise the resolved path follows the
    // question text on its own line, in parentheses.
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
    // Pauses are summed over one save's retries. The header line prints only on the first call,
    // while m_retries is still 0; each later call adds only a progress line.
    m_waitedMs += wait.PauseMs;
    if (m_retries++ == 0) {
        m_io.PrintWrapped(QStringLiteral("logger.ini refused the write: %1; trying again for up "
                                         "to %2 s")
                              .arg(wait.Reason)
                              .arg(wait.SecondsLeft()));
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
    // Clearing both counters lets the next save's first refusal print a fresh header. EndSaveWait
    // has to follow each run of ShowSaveWait calls for that to happen.
    m_retries = 0;
    m_waitedMs = 0;
}

void TConsoleUi::CloseMainWindow()
{
    // This only sets a flag, which RunMainWindow checks before each prompt, so the loop ends once
    // the current command returns.
    m_closed = true;
}

void TConsoleUi::ShowLineSettingsModal(int /*height*/)
{
    // The height is ignored, in line with ScreenHeight returning 0.
    m_lineSettings.Show();
}

int TConsoleUi::ScreenHeight()
{
    // A terminal has no screen in pixels; only window sizes depend on it.
    return 0;
}

void TConsoleUi::ProcessPendingEvents()
{
    // processEvents needs an application object, so without one nothing is processed.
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
    m_io.PrintColumns(
        QStringLiteral("  wizard, w  Run Wizard: reload logger.ini and ask the set-up questions\n"
                       "  lines, l   Rename Lines: open the line settings\n"
                       "  save, s    Save Changes: write the settings to logger.ini\n"
                       "  exit, x    Exit (asks \"Save Changes?\" after changes); also quit, q\n"
                       "  help, ?    this list\n"
                       "The end of input (Ctrl-D) closes the window without saving."));
}

int TConsoleUi::RunMainWindow(TMainLogic &logic)
{
    // The loop ends on either side's close: CloseMainWindow sets m_closed, and the logic can close
    // itself.
    const auto closed = [&] { return m_closed || logic.Closed(); };
    // Startup goes through Dispatch like each button. If it closes the window, the loop body never
    // runs.
    Dispatch(m_io, [&] { logic.WMStartup(); });
    bool showWindow = true;
    bool afterWizard = false;
    while (!closed()) {
        // The window is reprinted only after wizard and lines, not after save, exit, help or an
        // unknown command.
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
        // A false return means the input ended, which leaves the loop as the close box would,
        // without asking or saving.
        if (!m_io.ReadLine(QStringLiteral("Main> "), line, MainCommands))
            break; // the close box: nothing asked, nothing saved
        // Matching is on ASCII lower case, so "SAVE" and "Save" both run save, while a refusal
        // echoes the text as typed.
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
    // An exit code the logic set to something other than done takes precedence over everything
    // below.
    if (logic.ExitCode != DoneExitStatus)
        return logic.ExitCode;
    // The end of a script is taken as the close box or Cancel, but the
    // script is told that its set-up did not end as written; an unattended
    // run is there to save, so whatever ended it short of that is told too.
    const bool unattended = HasCommandLineSwitch(QStringLiteral("auto"));
    // With /auto, only a completed save counts as done. Otherwise the only failure is input that
    // ran out while changes were unsaved. A Ctrl-D at "Main> " with nothing changed still returns
    // DoneExitStatus.
    if (unattended ? logic.Saved() : !(m_io.InputRanOut() && logic.UnsavedChanges()))
        return DoneExitStatus;
    QStringList why;
    if (m_io.InputRanOut())
        why << QStringLiteral("the input ran out at the prompt \"%1\"")
                   .arg(PrintableText(m_io.RanOutAt()));
    if (!logic.CloseReason().isEmpty())
        why << PrintableText(logic.CloseReason());
    if (why.isEmpty())
        why << QStringLiteral("the main window was closed");
    // Reasons are joined with "; ". Input that ran out at "Main> " and carried no close reason
    // gives: the input ran out at the prompt "Main> ", with changes unsaved.
    m_endReport = unattended
                      ? QStringLiteral("the /auto run ended without saving: ") +
                            why.join(QStringLiteral("; "))
                      : why.join(QStringLiteral("; ")) + QStringLiteral(", with changes unsaved");
    // RunConsole prints m_endReport to stderr after the output has been flushed.
    return UnsavedExitStatus;
}

bool TerminalTypeCapable()
{
    // An unset TERM or "dumb" is treated as a terminal that takes neither bold nor the line
    // editor.
    const QString term = qEnvironmentVariable("TERM");
    return !term.isEmpty() && term != u"dumb";
}

bool TerminalTakesBold(bool outputIsTerminal)
{
    // Any non-empty NO_COLOR turns bold off, even on a capable terminal.
    return outputIsTerminal && TerminalTypeCapable() && qEnvironmentVariable("NO_COLOR").isEmpty();
}

int TerminalWidth()
{
    bool ok = false;
    // A positive COLUMNS takes precedence. Otherwise the terminal on stdout is asked, and
    // DefaultTerminalWidth is used when stdout is not a terminal or reports 0 columns.
    const int columns = qEnvironmentVariableIntValue("COLUMNS", &ok);
    if (ok && columns > 0)
        return columns;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return DefaultTerminalWidth;
}

void InstallTerminalLoadWait()
{
    SetLoadWaitObserver({[](const TRetryWait &wait) {
                             // Only the first attempt of each wait prints, so a long wait leaves
                             // one line on stderr instead of one per retry.
                             if (wait.Attempt != 1)
                                 return;
                             std::fprintf(stderr,
                                          "logger-wizard: %s is being written by another "
                                          "program; reading it again for up to %d s\n",
                                          qPrintable(wait.Unit), wait.SecondsLeft());
                             std::fflush(stderr);
                         },
                         {}});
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
        return IncompleteExitStatus;
    QTextStream out(&output);
    // Whether stdin is a terminal decides between interactive and script input, separately from
    // the stdout checks below.
    const TInputSource source =
        isatty(STDIN_FILENO) != 0 ? TInputSource::Terminal : TInputSource::Script;
    TConsoleIo io(input, out, source, TerminalTakesBold(isatty(STDOUT_FILENO) != 0),
                  TerminalWidth());
    io.SetAnswers(answers);
    io.SetLiveOutput(isatty(STDOUT_FILENO) != 0);
    // The io gets both a starting width and a function it can call to read the width again.
    io.SetWidthSource(&TerminalWidth);
    // The editor is owned here, and io holds only a raw pointer to it. It stays null for scripts,
    // pipes and incapable terminals.
    std::unique_ptr<TLineEditor> editor;
    // Its redrawing would fill a file or a pipe that the output goes to.
    if (source == TInputSource::Terminal && isatty(STDOUT_FILENO) != 0 && TerminalTypeCapable()) {
        editor = std::make_unique<TLineEditor>();
        io.SetLineEditor(editor.get());
    }

    TConsoleUi ui(io, DtmMain->MTblLines, arguments);
    TMainLogic logic(ui, DtmMain->MTblLines);
    // The lambda captures logic by reference and returns whatever Settings holds when it is
    // called, so the line window sees settings loaded after this point.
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
