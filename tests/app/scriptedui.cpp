/*
 * Builds the steps a scripted operator expects and matches each real interaction against them. The
 * builder functions fill a TScriptStep, and Describe turns a step into one line of text; Take
 * decides a match by comparing those lines, so any field Describe leaves out is never checked.
 * Each TUserInterface override builds a step from what the program did and hands it to Take, which
 * advances Consumed on a match and records a failure otherwise. Expect starts over, and Report
 * lists the failures and then every step not reached.
 */
#include "scriptedui.h"

namespace {

QString TypeName(TDialogType type)
{
    return DialogTitle(type);
}

// A question without a default reads "default none".
QString DefaultName(TButton button)
{
    return button == TButton::None ? QStringLiteral("none") : ButtonName(button);
}

QString ButtonsName(TButtons buttons)
{
    QStringList names;
    // Walking ButtonOrder makes the list read in that fixed order whatever the flag bits are; a
    // button missing from ButtonOrder is never named.
    for (const TButton button : ButtonOrder) {
        if (buttons.testFlag(button))
            names << ButtonName(button);
    }
    return names.join(u',');
}

} // namespace

QString TScriptStep::Describe() const
{
    switch (Kind) {
    case TKind::Question:
        // Answer is left out, so a real question, built with Answer None, matches an expected one
        // whatever answer it scripts.
        return QStringLiteral("question %1 [%2; %3; default %4] \"%5\"")
            .arg(QuestionInfo(Key).Name, TypeName(Type), ButtonsName(Buttons), DefaultName(Default),
                 Text);
    case TKind::Notice:
        return QStringLiteral("notice [%1] \"%2\"").arg(TypeName(Type), Text);
    case TKind::Close:
        return QStringLiteral("close main window");
    case TKind::LineWindow:
        return QStringLiteral("line settings window, height %1").arg(Height);
    }
    // Reached only when Kind holds a value outside the enum.
    return QString();
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the order reads as the dialog does
TScriptStep Question(TQuestionKey key, const QString &text, TDialogType type, TButtons buttons,
                     TButton defaultButton, TButton answer)
{
    TScriptStep step;
    step.Kind = TScriptStep::TKind::Question;
    step.Key = key;
    step.Text = text;
    step.Type = type;
    step.Buttons = buttons;
    step.Default = defaultButton;
    step.Answer = answer;
    return step;
}

TScriptStep Notice(const QString &text, TDialogType type)
{
    TScriptStep step;
    step.Kind = TScriptStep::TKind::Notice;
    step.Text = text;
    step.Type = type;
    return step;
}

TScriptStep NoticeStartingWith(const QString &text, TDialogType type)
{
    TScriptStep step = Notice(text, type);
    step.TextIsPrefix = true;
    return step;
}

TScriptStep CloseWindow()
{
    // A default step already has Kind Close, and every other field stays at its default.
    return TScriptStep();
}

TScriptStep LineWindow(int height)
{
    TScriptStep step;
    step.Kind = TScriptStep::TKind::LineWindow;
    step.Height = height;
    return step;
}

void TScriptedUi::Expect(const TScript &script)
{
    Script = script;
    Consumed = 0;
    Failures.clear();
}

QString TScriptedUi::Report() const
{
    QStringList lines = Failures;
    // Every step from Consumed onward was never reached.
    for (qsizetype i = Consumed; i < Script.size(); ++i)
        lines << QStringLiteral("never came: ") + Script[i].Describe();
    return lines.join(u'\n');
}

const TScriptStep *TScriptedUi::Take(const TScriptStep &actual)
{
    // After the first failure nothing else is matched: each later interaction is only logged, and
    // the script stops advancing.
    if (!Failures.isEmpty()) {
        Failures << QStringLiteral("and then: ") + actual.Describe();
        return nullptr;
    }
    if (Consumed >= Script.size()) {
        Failures << QStringLiteral("unexpected: ") + actual.Describe();
        return nullptr;
    }
    const TScriptStep &expected = Script[Consumed];
    TScriptStep compared = actual;
    // For a prefix step the actual text is cut to the expected text, so the comparison passes; a
    // mismatch still reports the full actual text.
    if (expected.TextIsPrefix && actual.Text.startsWith(expected.Text))
        compared.Text = expected.Text;
    if (compared.Describe() != expected.Describe()) {
        // Consumed is 0-based, so the report counts steps from 1.
        Failures << QStringLiteral("step %1: expected %2\n        got %3")
                        .arg(Consumed + 1)
                        .arg(expected.Describe(), actual.Describe());
        return nullptr;
    }
    ++Consumed;
    return &expected;
}

TButton TScriptedUi::AskQuestion(TQuestionKey key, const QString &text, TDialogType type,
                                 TButtons buttons, TButton defaultButton)
{
    const TScriptStep *step =
        Take(Question(key, text, type, buttons, defaultButton, TButton::None));
    // When the step does not match, the program gets Cancel as the answer.
    return step ? step->Answer : TButton::Cancel;
}

void TScriptedUi::ShowNotice(const QString &text, TDialogType type)
{
    Take(Notice(text, type));
}

void TScriptedUi::CloseMainWindow()
{
    Take(CloseWindow());
}

void TScriptedUi::ShowLineSettingsModal(int height)
{
    // The window-open action runs only when this step matched.
    if (Take(LineWindow(height)) && WhileLineWindowOpen)
        WhileLineWindowOpen();
}
