#include "app/lineeditor.h"

#include "platform/asciicase.h"

#include <histedit.h>
#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <string>

struct TLineEditor::TState
{
    EditLine *Editor = nullptr;
    History *Lines = nullptr;
    std::wstring Prompt;
    TCompleter Completer;
    QString EmptyEnter;
};

namespace {

using TState = TLineEditor::TState;

constexpr int HistorySize = 1000;
// A key sequence no terminal sends, bound to the library's end of line.
const char *const LineEnd = "\033[9999~";

TState &StateOf(EditLine *editor)
{
    void *state = nullptr;
    el_get(editor, EL_CLIENTDATA, &state);
    return *static_cast<TState *>(state);
}

wchar_t *PromptOf(EditLine *editor)
{
    return StateOf(editor).Prompt.data();
}

// The choices in columns two blanks apart, as many to a line as fit.
QString ChoiceLines(const QStringList &choices, int width)
{
    QString lines;
    qsizetype used = 0;
    for (const QString &choice : choices) {
        if (used > 0 && used + 2 + choice.size() > width) {
            lines += u'\n';
            used = 0;
        }
        if (used > 0) {
            lines += QStringLiteral("  ");
            used += 2;
        }
        lines += choice;
        used += choice.size();
    }
    return lines;
}

unsigned char Complete(EditLine *editor, int /*key*/)
{
    const TState &state = StateOf(editor);
    if (!state.Completer)
        return CC_REFRESH_BEEP;
    const LineInfoW *line = el_wline(editor);
    const QString before =
        QString::fromWCharArray(line->buffer, qsizetype(line->cursor - line->buffer));
    QStringList words = before.split(u' ', Qt::SkipEmptyParts);
    QString word;
    if (!before.isEmpty() && !before.endsWith(u' '))
        word = words.takeLast();
    const TCompletion completion = CompleteWord(word, state.Completer(words));
    if (!completion.Replacement.isEmpty()) {
        el_deletestr(editor, int(word.toStdWString().size()));
        el_winsertstr(editor, completion.Replacement.toStdWString().c_str());
        return CC_REFRESH;
    }
    if (completion.Choices.isEmpty())
        return CC_REFRESH_BEEP;
    int columns = 0;
    el_get(editor, EL_GETTC, "co", &columns);
    FILE *out = nullptr;
    el_get(editor, EL_GETFP, 1, &out);
    const QByteArray list =
        ChoiceLines(completion.Choices, columns > 1 ? columns - 1 : 79).toUtf8();
    std::fprintf(out, "\n%s\n", list.constData());
    return CC_REDISPLAY;
}

unsigned char Enter(EditLine *editor, int /*key*/)
{
    const TState &state = StateOf(editor);
    const LineInfoW *line = el_wline(editor);
    if (line->lastchar == line->buffer && !state.EmptyEnter.isEmpty())
        el_winsertstr(editor, state.EmptyEnter.toStdWString().c_str());
    // The library's own end of line ends it, once the inserted text is shown.
    el_push(editor, LineEnd);
    return CC_REFRESH;
}

} // namespace

TCompletion CompleteWord(const QString &word, const QStringList &candidates)
{
    const QString typed = Platform::LowerAscii(word);
    QStringList matches;
    for (const QString &candidate : candidates) {
        if (Platform::LowerAscii(candidate).startsWith(typed) && !matches.contains(candidate))
            matches << candidate;
    }
    if (matches.isEmpty())
        return {};
    if (matches.size() == 1)
        return {matches.first() + u' ', {}};
    // The part that all share, letter case aside, spelt as the first one.
    qsizetype shared = matches.first().size();
    for (const QString &match : matches) {
        qsizetype same = 0;
        while (same < shared && same < match.size() &&
               Platform::EqualsIgnoringAsciiCase(QStringView(match).mid(same, 1),
                                                 QStringView(matches.first()).mid(same, 1)))
            ++same;
        shared = same;
    }
    if (shared > word.size())
        return {matches.first().left(shared), {}};
    return {QString(), matches};
}

TLineEditor::TLineEditor() : m_state(std::make_unique<TState>())
{
    // The terminal's lines are read and written as UTF-8 whatever the locale
    // says. In a locale of another character set (the C locale, where LANG is
    // unset) the library would drop every character beyond ASCII as typed.
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
    TState &state = *m_state;
    state.Editor = el_init("logger-wizard", stdin, stdout, stderr);
    state.Lines = history_init();
    HistEvent event{};
    history(state.Lines, &event, H_SETSIZE, HistorySize);
    history(state.Lines, &event, H_SETUNIQUE, 1);

    EditLine *editor = state.Editor;
    el_set(editor, EL_CLIENTDATA, &state);
    el_set(editor, EL_EDITOR, "emacs");
    // Ctrl-C and a resized window find the terminal as they expect.
    el_set(editor, EL_SIGNAL, 1);
    el_set(editor, EL_HIST, history, state.Lines);
    el_wset(editor, EL_PROMPT, &PromptOf);
    el_set(editor, EL_ADDFN, "lw-complete", "complete a command, field or value", &Complete);
    el_set(editor, EL_ADDFN, "lw-enter", "end the line; an empty one shows its default", &Enter);
    el_set(editor, EL_BIND, "^I", "lw-complete", nullptr);
    el_set(editor, EL_BIND, "^M", "lw-enter", nullptr);
    el_set(editor, EL_BIND, "^J", "lw-enter", nullptr);
    el_set(editor, EL_BIND, LineEnd, "ed-newline", nullptr);
    // Home, End and Delete as the common terminals send them.
    for (const char *home : {"\033[H", "\033OH", "\033[1~", "\033[7~"})
        el_set(editor, EL_BIND, home, "ed-move-to-beg", nullptr);
    for (const char *end : {"\033[F", "\033OF", "\033[4~", "\033[8~"})
        el_set(editor, EL_BIND, end, "ed-move-to-end", nullptr);
    el_set(editor, EL_BIND, "\033[3~", "ed-delete-next-char", nullptr);
    // A C1 control (U+0080 to U+009F, pasted) is a character for the text
    // rule to refuse by name, not the Meta key the library takes it for
    // (U+009F would copy the word before it).
    for (wchar_t c = 0x80; c < 0xA0; ++c) {
        const wchar_t key[] = {c, L'\0'};
        el_wset(editor, EL_BIND, key, L"ed-insert", nullptr);
    }
    // The user's own key bindings (~/.editrc), as every program on libedit.
    el_source(editor, nullptr);
}

TLineEditor::~TLineEditor()
{
    el_end(m_state->Editor);
    history_end(m_state->Lines);
}

std::optional<QByteArray> TLineEditor::ReadLine(const QString &prompt, const TCompleter &completer,
                                                const QString &emptyEnter)
{
    TState &state = *m_state;
    state.Prompt = prompt.toStdWString();
    state.Completer = completer;
    state.EmptyEnter = emptyEnter;
    // Keys typed once the prompt shows reach the editor, not the terminal's
    // own line editing: the terminal is set up before the prompt is out.
    el_set(state.Editor, EL_PREP_TERM, 1);
    int count = 0;
    const char *read = el_gets(state.Editor, &count);
    if (read == nullptr || count <= 0)
        return std::nullopt;
    QByteArray line(read, qsizetype(std::strlen(read)));
    if (line.endsWith('\n'))
        line.chop(1);
    if (!line.trimmed().isEmpty()) {
        HistEvent event{};
        history(state.Lines, &event, H_ENTER, line.constData());
    }
    return line;
}
