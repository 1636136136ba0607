#pragma once

#include "dialogs/dialogtypes.h"

#include <QList>
#include <QString>

#include <optional>

// Every question the program asks has a fixed key: the terminal shows it in
// the prompt and --answer names the question by it. The windows ignore it.
enum class TQuestionKey {
    Intro,
    MissingFolder,
    MinFreeAuto,
    MinFreeLow,
    MinFreeTenPercent,
    RecordingsOnly,
    T1Isdn,
    Pots,
    CallAnalysis,
    SaveNew,
    SaveChanges,
    DiscardRow,
    Renumber,
};

struct TQuestionInfo
{
    TQuestionKey Key;
    QString Name;     // "pots", as typed after --answer
    TButtons Buttons; // the buttons the question offers
};

// Every key, in the order the program may ask them.
const QList<TQuestionInfo> &QuestionKeys();
const TQuestionInfo &QuestionInfo(TQuestionKey key);
std::optional<TQuestionKey> QuestionKeyNamed(const QString &name);

// A typed answer: a button's name or its first letter, in any letter case,
// blanks around ignored ("y", "Yes", "o", "cancel"); nullopt for anything else.
std::optional<TButton> AnswerButton(const QString &word);
