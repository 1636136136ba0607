#pragma once

#include "app/consoleio.h"
#include "app/consolelines.h"
#include "app/exitstatus.h"
#include "app/lineeditor.h"
#include "app/userinterface.h"

#include <QIODevice>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <optional>
#include <utility>

class TLineTable;
class TLoggerSettings;
class TMainLogic;

// The user-interface operations over a plain terminal: questions and notices
// as prompts, the main window as a command loop, the line settings window as
// a printed grid with its own commands.
class TConsoleUi : public TUserInterface
{
public:
    TConsoleUi(TConsoleIo &io, TLineTable &lines, const QStringList &arguments);

    // Where the line settings window finds the loaded settings.
    void SetSettingsSource(std::function<const TLoggerSettings *()> source);

    TButton AskQuestion(TQuestionKey key, const QString &text, TDialogType type, TButtons buttons,
                        TButton defaultButton) override;
    // The question, then a line with the folder's place on this machine.
    TButton AskAboutFolder(TQuestionKey key, const QString &text, TDialogType type,
                           TButtons buttons, TButton defaultButton, const QString &folder) override;
    void ShowNotice(const QString &text, TDialogType type) override;
    void ShowStatus(const QString &text) override;
    // The first wait of a save says so at once; a terminal then counts the
    // attempts on one line; the end of a save that waited says how long it
    // did, and the save's report follows.
    void ShowSaveWait(const TRetryWait &wait) override;
    void EndSaveWait() override;
    void CloseMainWindow() override;
    void ShowLineSettingsModal(int height) override;
    int ScreenHeight() override;
    void ProcessPendingEvents() override;
    bool HasCommandLineSwitch(const QString &name) override;
    void SetMainCaption(const QString &caption) override;
    void ShowMainFields(const QString &appVersion, const QString &modelName,
                        const QString &recordingPath) override;

    // Start-up, then the main window's commands until the window is closed
    // or the input ends (the close box). Returns the program's exit status:
    // the logic's; or 3 when an /auto run ended without saving, or a script
    // ran out and changes were left unsaved (EndReport then says why). A
    // rejected script line is raised as TScriptRejected.
    int RunMainWindow(TMainLogic &logic);
    // Why the run ended with status 3, one line for standard error; empty
    // otherwise.
    const QString &EndReport() const { return m_endReport; }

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
    int m_retries = 0;     // of the running save
    qint64 m_waitedMs = 0; // in its pauses
    QString m_endReport;
};

// Whether TERM names a terminal that takes cursor movement and bold text,
// which line editing and bold need: one that is set and not "dumb".
bool TerminalTypeCapable();

// Whether bold text is wanted: only on a terminal that is not "dumb" (TERM
// unset counts as dumb), and never while NO_COLOR is set to anything but "".
bool TerminalTakesBold(bool outputIsTerminal);

// The terminal's width in columns: COLUMNS when it holds one, else the size
// of the terminal on standard output, else DefaultTerminalWidth.
int TerminalWidth();

// Lets every load that must wait for another program to finish writing
// logger.ini say so at once, in one line on standard error: the terminal,
// --show and --apply (the window program shows a window instead).
void InstallTerminalLoadWait();

// The terminal front-end on standard input and output: creates DtmMain when
// it does not exist yet, runs start-up and the main window, returns the exit
// status (a rejected script line: 2, reported on standard error). arguments
// are the command-line arguments (switches "auto", "ShowIntro"); answers
// answer questions without reading input. Needs a QCoreApplication, no
// display.
int RunConsole(const QStringList &arguments, const QMap<TQuestionKey, TButton> &answers = {});
