#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

// What Tab does to the word being typed, given the words that may stand
// there: the one that begins with it (letter case aside) replaces it,
// followed by a blank; several replace it by the part they share, or, when
// that adds nothing, are listed. Neither: nothing matches.
struct TCompletion
{
    QString Replacement;
    QStringList Choices;
};
TCompletion CompleteWord(const QString &word, const QStringList &candidates);

// The words that may follow the complete words typed before them on a line.
using TCompleter = std::function<QStringList(const QStringList &before)>;

// Line editing at a terminal: the arrow keys, Home and End, Ctrl-L, a history
// of the lines read in this run, and completion with Tab. Reads standard
// input, writes standard output; only for a terminal.
class TLineEditor
{
public:
    TLineEditor();
    ~TLineEditor();
    TLineEditor(const TLineEditor &) = delete;
    TLineEditor &operator=(const TLineEditor &) = delete;

    // Shows the prompt and reads one line (UTF-8, without its end); nullopt
    // for Ctrl-D on an empty line. Enter on an empty line first puts
    // emptyEnter into it, so the terminal shows what the empty line chose.
    std::optional<QByteArray> ReadLine(const QString &prompt, const TCompleter &completer = {},
                                       const QString &emptyEnter = QString());

    struct TState;

private:
    std::unique_ptr<TState> m_state;
};
