#pragma once

#include "dialogs/dialogtypes.h"

#include <QString>

#include <array>
#include <cstddef>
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
    // Not a question: the number of keys, which the table of questions is
    // checked against when it is compiled.
    Count,
};
inline constexpr std::size_t QuestionKeyCount = static_cast<std::size_t>(TQuestionKey::Count);

// A question as it is asked: everything but the answer.
struct TQuestionInfo
{
    TQuestionKey Key;
    QString Name; // "pots", as typed after --answer
    TDialogType Type;
    // The question. In missing-folder "%1" stands for the folder. Empty for
    // the questions the line settings windows ask themselves (discard-row,
    // and renumber, whose text is the dialog).
    QString Text;
    TButtons Buttons; // the buttons the question offers
    // The default button (None: Enter chooses nothing); nullopt for a
    // question about a setting, whose default keeps the setting as it is.
    std::optional<TButton> Default;
};

// Every question, in the order of the keys, which the program may ask them in.
const std::array<TQuestionInfo, QuestionKeyCount> &QuestionKeys();
const TQuestionInfo &QuestionInfo(TQuestionKey key);
std::optional<TQuestionKey> QuestionKeyNamed(const QString &name);
// The question's default button; settingOn: for a question about a setting,
// whether that setting is on now (its default is then Yes, otherwise No).
TButton DefaultAnswer(TQuestionKey key, bool settingOn = false);

// A typed answer: a button's name or its first letter, in any letter case,
// blanks around ignored ("y", "Yes", "o", "cancel"); nullopt for anything else.
std::optional<TButton> AnswerButton(const QString &word);
