#pragma once

#include "app/consolelines.h"
#include "app/userinterface.h"

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <optional>

class TLineTable;
class TLoggerSettings;
class TMainLogic;

// The longest input line taken, in bytes; the rest of a longer line is read
// and dropped.
inline constexpr qsizetype MaxInputLineBytes = qsizetype(64) * 1024;

// Line-oriented terminal input and output. Every read first flushes what was
// printed; the end of input is final. Input read from a file or a pipe is
// echoed after its prompt so that the output reads like a session. All text
// is printed through PrintableText.
class TConsoleIo
{
public:
    TConsoleIo(QIODevice &input, QTextStream &out, bool echoInput, bool styled);

    // Prints text as lines: each "\n" starts a new line.
    void Print(const QString &text = QString());
    // The same, bold when the output is a terminal.
    void PrintBold(const QString &text);
    // A message box with the single button OK: its type's title, the text,
    // then one line (or the end of input) as its OK.
    void MessageBox(TDialogType type, const QString &text);
    // Prints the prompt and reads one line (UTF-8, without its CR LF or LF);
    // false at the end of input. A line longer than MaxInputLineBytes is
    // cut there, with one hint line.
    bool ReadLine(const QString &prompt, QString &line);
    bool AtEnd() const { return m_ended; }

private:
    // The next line's bytes, at most MaxInputLineBytes; nullopt at the end
    // of input. cut tells whether the line was longer.
    std::optional<QByteArray> ReadInputLine(bool &cut);

    QIODevice &m_in;
    QTextStream &m_out;
    bool m_echoInput;
    bool m_styled;
    bool m_ended = false;
};

// Runs a handler as the event loop would: an error it raises is shown in an
// error box and the window goes on.
void Dispatch(TConsoleIo &io, const std::function<void()> &handler);

// The user-interface operations over a plain terminal: questions and notices
// as prompts, the main window as a command loop, the line settings window as
// a printed grid with its own commands.
class TConsoleUi : public TUserInterface
{
public:
    TConsoleUi(TConsoleIo &io, TLineTable &lines, const QStringList &arguments);

    // Where the line settings window finds the loaded settings.
    void SetSettingsSource(std::function<const TLoggerSettings *()> source);

    TButton AskQuestion(const QString &text, TDialogType type, TButtons buttons,
                        TButton defaultButton) override;
    // The question, then a line with the folder's place on this machine.
    TButton AskAboutFolder(const QString &text, TDialogType type, TButtons buttons,
                           TButton defaultButton, const QString &folder) override;
    void ShowNotice(const QString &text, TDialogType type) override;
    void CloseMainWindow() override;
    void ShowLineSettingsModal(int height) override;
    int ScreenHeight() override;
    void ProcessPendingEvents() override;
    bool HasCommandLineSwitch(const QString &name) override;
    void SetMainCaption(const QString &caption) override;
    void ShowMainFields(const QString &appVersion, const QString &modelName,
                        const QString &recordingPath) override;

    // Start-up, then the main window's commands until the window is closed
    // or the input ends (the close box). Returns the program's exit status.
    int RunMainWindow(TMainLogic &logic);

    TConsoleLineSettings &LineSettings() { return m_lineSettings; }

private:
    void PrintMainFields();
    void PrintMainWindow();
    void PrintMainHelp();

    TConsoleIo &m_io;
    QStringList m_arguments;
    TConsoleLineSettings m_lineSettings;
    QString m_caption = QStringLiteral("Tavrin Voxenta");
    QString m_appVersion;
    QString m_modelName;
    QString m_recordingPath;
    bool m_closed = false;
    bool m_autoWindowShown = false;
};

// Whether bold text is wanted: only on a terminal that is not "dumb" (TERM
// unset counts as dumb), and never while NO_COLOR is set to anything but "".
bool TerminalTakesBold(bool outputIsTerminal);

// The terminal front-end on standard input and output: creates DtmMain when
// it does not exist yet, runs start-up and the main window, returns the exit
// status. arguments are the command-line arguments (switches "auto",
// "ShowIntro"). Needs a QCoreApplication, no display.
int RunConsole(const QStringList &arguments);
