#pragma once

#include "app/lineeditor.h"
#include "app/questionkeys.h"
#include "dialogs/dialogtypes.h"

#include <QByteArray>
#include <QIODevice>
#include <QMap>
#include <QString>
#include <QTextStream>

#include <functional>
#include <optional>
#include <utility>

// The longest input line taken, in bytes; the rest of a longer line is read
// and dropped.
inline constexpr qsizetype MaxInputLineBytes = qsizetype(64) * 1024;

// Where the terminal's input comes from. A terminal is answered by a person:
// a line that fits no prompt gets a hint and the prompt again, and Ctrl-D
// answers only the prompt where it is pressed. A script (a file or a pipe)
// is echoed after each prompt, a line that fits no prompt ends the run, and
// its end is final.
enum class TInputSource { Terminal, Script };

// The width assumed when the terminal's is unknown.
inline constexpr int DefaultTerminalWidth = 80;

// A scripted input line that the prompt it met does not accept; ends the
// run with a usage error, before anything more is asked or saved.
class TScriptRejected
{
public:
    explicit TScriptRejected(QString message) : m_message(std::move(message)) {}
    const QString &Message() const { return m_message; }

private:
    QString m_message;
};

// Line-oriented terminal input and output. Every read first flushes what was
// printed. All text is printed through PrintableText.
class TConsoleIo
{
public:
    TConsoleIo(QIODevice &input, QTextStream &out, TInputSource source, bool styled,
               int width = DefaultTerminalWidth);

    // Prints text as lines: each "\n" starts a new line.
    void Print(const QString &text = QString());
    // One line of progress, shown only when the output is a terminal, each
    // in the place of the one before, until the next Print.
    void PrintProgress(const QString &text);
    // The same, each line broken at blanks to fit the width, its pieces
    // at its indent.
    void PrintWrapped(const QString &text);
    // A table of terms and descriptions ("  TERM  description", a line
    // indented to the description's column going on with it), each
    // description wrapped in its column; where that leaves one too little
    // room, each term stands on a line of its own with its description
    // under it.
    void PrintColumns(const QString &text);
    // The same as Print, bold when the output is a terminal.
    void PrintBold(const QString &text);
    // A message box with the single button OK: its type's title, the text,
    // then its OK. A terminal takes any line (or Ctrl-D) as the OK; a script
    // needs none, and a line "ok", "o" or empty is taken as the OK.
    void MessageBox(TDialogType type, const QString &text);
    // A question's prompt, "key: [Yes]/No? ", answered by --answer, or by a
    // line with a button's name or first letter (empty: the default).
    // Returns Cancel when the input gives none (the close box).
    TButton Choose(TQuestionKey key, TButtons buttons, TButton defaultButton);
    // Prints the prompt and reads one line (UTF-8, without its CR LF or LF);
    // false when there is none for this prompt: the end of a script, or
    // Ctrl-D on a terminal. A line longer than MaxInputLineBytes is cut
    // there, with one hint line. With a line editor, a terminal's Tab
    // completes from completer, and Enter on an empty line shows emptyEnter
    // (what the empty line chooses) before the line ends.
    bool ReadLine(const QString &prompt, QString &line, const TCompleter &completer = {},
                  const QString &emptyEnter = QString());
    // The line just read does not fit its prompt: on a terminal the hint is
    // printed (and the caller asks again); a script ends with TScriptRejected.
    void Refuse(const QString &hint);

    // Whether the output is a terminal, where progress may be shown.
    void SetLiveOutput(bool live) { m_live = live; }
    // A terminal is read through the editor from then on; nullptr: plainly.
    void SetLineEditor(TLineEditor *editor) { m_editor = editor; }
    // Questions answered without reading input, echoed like typed answers.
    void SetAnswers(const QMap<TQuestionKey, TButton> &answers) { m_answers = answers; }
    bool Scripted() const { return m_source == TInputSource::Script; }
    // A prompt wanted a line after the script had ended.
    bool InputRanOut() const { return m_ranOut; }
    // The first such prompt, without its trailing blanks.
    const QString &RanOutAt() const { return m_ranOutAt; }
    int Width() const { return m_widthSource ? m_widthSource() : m_width; }
    // The width asked anew for each text, so that a resized window is filled.
    void SetWidthSource(std::function<int()> source) { m_widthSource = std::move(source); }

private:
    struct TInputLine
    {
        QByteArray Bytes;
        bool Cut = false;
    };
    // The next line, at most MaxInputLineBytes; nullopt at the end of input.
    std::optional<TInputLine> ReadInputLine();
    // The next line without taking it; nullopt at the end of a script.
    const std::optional<TInputLine> &PeekLine();
    // Takes the line PeekLine returned, echoed after the prompt.
    QString TakeLine(const QString &prompt);
    // Takes the progress line off the screen.
    void ClearProgress();
    // ReadLine through the line editor.
    bool EditLine(const QString &prompt, QString &line, const TCompleter &completer,
                  const QString &emptyEnter);
    // A line longer than MaxInputLineBytes is cut there, between characters.
    static void KeepWithinLimit(TInputLine &input);

    QIODevice &m_in;
    QTextStream &m_out;
    TInputSource m_source;
    bool m_styled;
    int m_width;
    std::function<int()> m_widthSource;
    QMap<TQuestionKey, TButton> m_answers;
    TLineEditor *m_editor = nullptr;
    bool m_live = false;
    qsizetype m_progressWidth = 0; // of the progress line shown; 0: none
    std::optional<TInputLine> m_pending;
    bool m_peeked = false;
    bool m_ranOut = false;
    QString m_ranOutAt;
    int m_lineNumber = 0; // of the last line taken
    QString m_lastPrompt;
    QString m_lastLine;
};

// Runs a handler as the event loop would: an error it raises is shown in an
// error box and the window goes on. A rejected script line ends the run.
void Dispatch(TConsoleIo &io, const std::function<void()> &handler);
