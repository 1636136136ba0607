#include "app/questionkeys.h"

#include "platform/asciicase.h"

#include <algorithm>

namespace {

const TButtons YesNo = TButton::Yes | TButton::No;

} // namespace

const QList<TQuestionInfo> &QuestionKeys()
{
    static const QList<TQuestionInfo> keys = {
        {TQuestionKey::Intro, QStringLiteral("intro"), YesNo},
        {TQuestionKey::MissingFolder, QStringLiteral("missing-folder"), YesNo},
        {TQuestionKey::MinFreeAuto, QStringLiteral("min-free-auto"), YesNo},
        {TQuestionKey::MinFreeLow, QStringLiteral("min-free-low"), YesNo},
        {TQuestionKey::MinFreeTenPercent, QStringLiteral("min-free-ten-percent"), YesNo},
        {TQuestionKey::RecordingsOnly, QStringLiteral("recordings-only"), YesNo},
        {TQuestionKey::T1Isdn, QStringLiteral("t1-isdn"), YesNo},
        {TQuestionKey::Pots, QStringLiteral("pots"), YesNo | TButton::Cancel},
        {TQuestionKey::CallAnalysis, QStringLiteral("call-analysis"), YesNo},
        {TQuestionKey::SaveNew, QStringLiteral("save-new"), YesNo},
        {TQuestionKey::SaveChanges, QStringLiteral("save-changes"), YesNo},
        {TQuestionKey::DiscardRow, QStringLiteral("discard-row"), YesNo},
        {TQuestionKey::Renumber, QStringLiteral("renumber"), TButton::Ok | TButton::Cancel},
    };
    return keys;
}

const TQuestionInfo &QuestionInfo(TQuestionKey key)
{
    const QList<TQuestionInfo> &keys = QuestionKeys();
    return *std::find_if(keys.begin(), keys.end(),
                         [key](const TQuestionInfo &info) { return info.Key == key; });
}

std::optional<TQuestionKey> QuestionKeyNamed(const QString &name)
{
    for (const TQuestionInfo &info : QuestionKeys()) {
        if (info.Name == name)
            return info.Key;
    }
    return std::nullopt;
}

std::optional<TButton> AnswerButton(const QString &word)
{
    const QString answer = Platform::LowerAscii(word.trimmed());
    if (answer.isEmpty())
        return std::nullopt;
    for (const TButton button : ButtonOrder) {
        const QString name = Platform::LowerAscii(ButtonName(button));
        if (answer == name || answer == name.left(1))
            return button;
    }
    return std::nullopt;
}
