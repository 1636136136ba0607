/*
 * Holds the fixed table of questions the program asks and the lookups over it. The rows are
 * compile-time constants whose count and order are checked against TQuestionKey by static
 * assertions, so a key cast to a number indexes its row directly. QuestionKeys converts the rows
 * into QString form once, on first use, and the other lookups read that converted array.
 * AnswerButton turns a typed word into a button, for answers given on the terminal or after
 * --answer.
 */
#include "app/questionkeys.h"

#include "platform/asciicase.h"

namespace {

constexpr TButtons YesNo = TButton::Yes | TButton::No;

// One question in compile-time form; QuestionKeys turns Name and Text into QStrings.
struct TQuestionRow
{
    TQuestionKey Key;
    const char *Name;
    TDialogType Type;
    const char16_t *Text;
    TButtons Buttons;
    // An empty optional marks a question about a setting, whose default DefaultAnswer derives from
    // the setting.
    std::optional<TButton> Default;
};

// A question about a setting: its default keeps the setting.
constexpr std::optional<TButton> AsSet = std::nullopt;

constexpr std::array QuestionRows = {
    TQuestionRow{TQuestionKey::Intro, "intro", TDialogType::Information,
                 u"This utility will aid in the initial configuration of your Tavrin logger. "
                 u"Shall we continue?",
                 YesNo, TButton::Yes},
    TQuestionRow{TQuestionKey::MissingFolder, "missing-folder", TDialogType::Error,
                 u"The recording path does not exist!\nPlease verify that the logger can record "
                 u"to the path:\n%1\nExit the wizard?",
                 YesNo, TButton::Yes},
    TQuestionRow{TQuestionKey::MinFreeAuto, "min-free-auto", TDialogType::Confirmation,
                 u"Shall I set the minimum disk free to automatic mode?", YesNo, TButton::Yes},
    TQuestionRow{TQuestionKey::MinFreeLow, "min-free-low", TDialogType::Confirmation,
                 u"The minimum disk free space is below 10% of the disk size. Shall I set this "
                 u"to automatic mode?",
                 YesNo, TButton::Yes},
    TQuestionRow{TQuestionKey::MinFreeTenPercent, "min-free-ten-percent", TDialogType::Confirmation,
                 u"Shall I set it to 10% of the disk size?", YesNo, TButton::Yes},
    TQuestionRow{TQuestionKey::RecordingsOnly, "recordings-only", TDialogType::Information,
                 u"Is this disk used ONLY for recordings?", YesNo, TButton::Yes},
    TQuestionRow{TQuestionKey::T1Isdn, "t1-isdn", TDialogType::Confirmation,
                 u"Is your T1 a PRI-ISDN T1? This type of T1 uses channel 24 for the data "
                 u"channel (d_channel).",
                 YesNo, AsSet},
    TQuestionRow{TQuestionKey::Pots, "pots", TDialogType::Confirmation,
                 u"Are these POTS Lines?\n\nPlain Old Telephone Service lines come directly from "
                 u"the TELCO and carry 48VDC.\nIn these cases, detection of when a phone is in "
                 u"use, can be determined by the voltage on the line.",
                 YesNo | TButton::Cancel, AsSet},
    TQuestionRow{TQuestionKey::CallAnalysis, "call-analysis", TDialogType::Confirmation,
                 u"Do you want to attempt automatic decoding caller ID and DTMF (touch tones)?",
                 YesNo, AsSet},
    TQuestionRow{TQuestionKey::SaveNew, "save-new", TDialogType::Confirmation,
                 u"Save new settings?", YesNo, TButton::Yes},
    TQuestionRow{TQuestionKey::SaveChanges, "save-changes", TDialogType::Confirmation,
                 u"Save Changes?", YesNo, TButton::Yes},
    // A lost edit costs more than one more key press: No is the default.
    TQuestionRow{TQuestionKey::DiscardRow, "discard-row", TDialogType::Confirmation, u"", YesNo,
                 TButton::No},
    TQuestionRow{TQuestionKey::Renumber, "renumber", TDialogType::Confirmation, u"",
                 TButton::Ok | TButton::Cancel, TButton::None},
};

// Indexed by the key: a row for every key, in the order of the keys.
static_assert(QuestionRows.size() == QuestionKeyCount, "every question key needs its row");
// Checked at compile time: a row out of place would make QuestionInfo return another question's
// row for a key.
constexpr bool RowsInKeyOrder()
{
    for (std::size_t i = 0; i < QuestionRows.size(); ++i) {
        if (static_cast<std::size_t>(QuestionRows[i].Key) != i)
            return false;
    }
    return true;
}
static_assert(RowsInKeyOrder(), "the question rows must stand in the order of the keys");

} // namespace

const std::array<TQuestionInfo, QuestionKeyCount> &QuestionKeys()
{
    // A function-local static is built once, on the first call, and C++ makes that initialisation
    // thread-safe; later calls return the same array.
    static const std::array<TQuestionInfo, QuestionKeyCount> questions = [] {
        std::array<TQuestionInfo, QuestionKeyCount> built{};
        for (std::size_t i = 0; i < QuestionRows.size(); ++i) {
            const TQuestionRow &row = QuestionRows[i];
            built[i] = {row.Key,     QString::fromLatin1(row.Name),
                        row.Type,    QString::fromUtf16(row.Text),
                        row.Buttons, row.Default};
        }
        return built;
    }();
    return questions;
}

const TQuestionInfo &QuestionInfo(TQuestionKey key)
{
    // Count names no question and would index one past the end; the assertion only fires in debug
    // builds.
    Q_ASSERT(key != TQuestionKey::Count);
    return QuestionKeys()[static_cast<std::size_t>(key)];
}

TButton DefaultAnswer(TQuestionKey key, bool settingOn)
{
    // A fixed default wins; otherwise the setting's state decides, e.g. pots asked with settingOn
    // false gives No, with true gives Yes.
    return QuestionInfo(key).Default.value_or(settingOn ? TButton::Yes : TButton::No);
}

std::optional<TQuestionKey> QuestionKeyNamed(const QString &name)
{
    for (const TQuestionInfo &info : QuestionKeys()) {
        // Compared exactly, letter case included, unlike typed answers; an unknown name gives
        // nullopt.
        if (info.Name == name)
            return info.Key;
    }
    return std::nullopt;
}

std::optional<TButton> AnswerButton(const QString &word)
{
    // Blanks are trimmed and ASCII letters lowered first, so " Yes " and "y" match alike; an empty
    // or blank word matches nothing.
    const QString answer = Platform::LowerAscii(word.trimmed());
    if (answer.isEmpty())
        return std::nullopt;
    for (const TButton button : ButtonOrder) {
        const QString name = Platform::LowerAscii(ButtonName(button));
        // A first letter shared by two buttons goes to whichever comes earlier in ButtonOrder,
        // since the first match returns.
        if (answer == name || answer == name.left(1))
            return button;
    }
    return std::nullopt;
}
