/*
 * Turns the wizard's argument list into a TCommandLine: the mode, the apply file and flags, the
 * scripted answers, or an error text that ends with a pointer to --help. ParseCommandLine first
 * removes the recorder's slash switches, then hands the rest to QCommandLineParser and checks what
 * is set against two tables. ModeRules picks the mode by priority and says which options each mode
 * takes. OptionRules fixes the order in which a misplaced option is reported and how its message
 * is worded. MisplacedText builds that message from the same tables, and UsageText prints the help
 * with the answer words and every question key.
 */
#include "app/commandline.h"

#include "app/textutil.h"

#include <QCommandLineParser>

#include <algorithm>
#include <array>
#include <initializer_list>

namespace {

// The switches the recorder's own start-up passes.
const QStringList RecorderSwitches = {QStringLiteral("auto"), QStringLiteral("ShowIntro")};

// The size test allows exactly one leading character before the name: "/auto" (5 characters
// against 4) can match, while "--auto" (6) is left to the option parser and fails there as
// unknown.
bool IsRecorderSwitch(const QString &argument)
{
    return std::any_of(RecorderSwitches.begin(), RecorderSwitches.end(), [&](const QString &name) {
        return argument.size() == name.size() + 1 && HasSwitch({argument}, name);
    });
}

// The command line's options, in the order in which a misplaced one is
// reported. Switch stands for the recorder's switches ("/auto").
enum class TOption { Help, Version, DryRun, Json, Show, Apply, Console, Answer, Switch };
using TOptionSet = unsigned;
// Each option becomes the bit at its enum position, so Set({TOption::Show, TOption::Json}) is 16 |
// 8 = 24. TOption must therefore stay below the width of unsigned.
constexpr TOptionSet Set(std::initializer_list<TOption> options)
{
    TOptionSet set = 0;
    for (const TOption option : options)
        set |= 1U << static_cast<unsigned>(option);
    return set;
}

// How a misplaced option is told: an option that only modifies a command
// names the commands that take it ("--json is used only with --show or
// --apply"); any other names the command it clashes with ("--show cannot be
// used with --apply").
enum class TMisplaced { UsedOnlyWith, CannotBeUsedWith };

struct TOptionRule
{
    TOption Option;
    const char *Name; // as a message names it
    TMisplaced Misplaced;
};

// The rows follow the TOption order. Both loops below walk this array, so the first misplaced
// option reported and the order of names in "--show or --apply" come from it.
constexpr std::array OptionRules = {
    TOptionRule{TOption::Help, "--help", TMisplaced::CannotBeUsedWith},
    TOptionRule{TOption::Version, "--version", TMisplaced::CannotBeUsedWith},
    TOptionRule{TOption::DryRun, "--dry-run", TMisplaced::UsedOnlyWith},
    TOptionRule{TOption::Json, "--json", TMisplaced::UsedOnlyWith},
    TOptionRule{TOption::Show, "--show", TMisplaced::CannotBeUsedWith},
    TOptionRule{TOption::Apply, "--apply", TMisplaced::CannotBeUsedWith},
    TOptionRule{TOption::Console, "--console", TMisplaced::CannotBeUsedWith},
    TOptionRule{TOption::Answer, "--answer", TMisplaced::CannotBeUsedWith},
    TOptionRule{TOption::Switch, "a switch such as /auto", TMisplaced::CannotBeUsedWith},
};

// The modes, first the one that wins when the options choose several: a mode
// is chosen by any of its choosing options; the last, the window, when none
// is given. Each takes the options in its set; --help and --version take any.
struct TModeRule
{
    TCommandLine::TMode Mode;
    TOptionSet ChosenBy;
    TOptionSet Takes;
    bool TakesAnyOption = false;
};

// Order is priority: with --show --apply, Apply comes first and wins, and --show is then reported
// as misplaced because Apply does not take it. The window row is chosen by nothing and serves as
// the fallback in ChosenMode.
constexpr std::array ModeRules = {
    TModeRule{TCommandLine::TMode::Help, Set({TOption::Help}), 0, true},
    TModeRule{TCommandLine::TMode::Version, Set({TOption::Version}), 0, true},
    TModeRule{TCommandLine::TMode::Apply, Set({TOption::Apply}),
              Set({TOption::Apply, TOption::DryRun, TOption::Json})},
    TModeRule{TCommandLine::TMode::Show, Set({TOption::Show}), Set({TOption::Show, TOption::Json})},
    // Answers are given to the terminal's questions: they choose it.
    TModeRule{TCommandLine::TMode::Console, Set({TOption::Console, TOption::Answer}),
              Set({TOption::Console, TOption::Answer, TOption::Switch})},
    // The terminal, too, when no window can open.
    TModeRule{TCommandLine::TMode::Window, 0, Set({TOption::Switch})},
};

// Help and Version take every option, so "--help --show" ends in Help with no error.
bool Takes(const TModeRule &mode, TOption option)
{
    return mode.TakesAnyOption || (mode.Takes & Set({option})) != 0;
}

// Walks the modes in priority order and returns the first one that any given option chooses. When
// none is chosen, it returns the last row, the window.
template <typename TGiven> const TModeRule &ChosenMode(const TGiven &given)
{
    for (const TModeRule &mode : ModeRules) {
        for (const TOptionRule &rule : OptionRules) {
            if ((mode.ChosenBy & Set({rule.Option})) != 0 && given(rule.Option))
                return mode;
        }
    }
    return ModeRules.back();
}

// "--json is used only with --show or --apply", "--show cannot be used with
// --apply": the options that choose the modes taking a modifier, or the
// given option that chose the mode.
template <typename TGiven>
QString MisplacedText(const TOptionRule &misplaced, const TModeRule &mode, const TGiven &given)
{
    const QString name = QString::fromLatin1(misplaced.Name);
    QStringList names;
    for (const TOptionRule &rule : OptionRules) {
        const auto chooses = [&](const TModeRule &other) {
            return (other.ChosenBy & Set({rule.Option})) != 0;
        };
        // For a clashing option, the message names the given option that chose the mode, e.g.
        // "--show cannot be used with --apply".
        if (misplaced.Misplaced == TMisplaced::CannotBeUsedWith) {
            if (chooses(mode) && given(rule.Option))
                return QStringLiteral("%1 cannot be used with %2")
                    .arg(name, QString::fromLatin1(rule.Name));
        } else if (std::any_of(ModeRules.begin(), ModeRules.end(), [&](const TModeRule &other) {
                       return chooses(other) && !other.TakesAnyOption &&
                              Takes(other, misplaced.Option);
                   })) {
            names << QString::fromLatin1(rule.Name);
        }
    }
    return QStringLiteral("%1 is used only with %2").arg(name, names.join(QStringLiteral(" or ")));
}

QString AnswerWords()
{
    return QStringLiteral("y/yes, n/no, o/ok or c/cancel");
}

// "pots=yes" into the map; the error text when it names no question or an
// answer the question does not offer.
QString AddAnswer(const QString &assignment, QMap<TQuestionKey, TButton> &answers)
{
    // Only the first '=' splits, so the answer part keeps any later '='. The key is checked before
    // the missing answer, so "bogus" reports an unknown key rather than a missing answer.
    const qsizetype equals = assignment.indexOf(u'=');
    const QString name = equals < 0 ? assignment : assignment.left(equals);
    const std::optional<TQuestionKey> key = QuestionKeyNamed(name);
    if (!key)
        return QStringLiteral("--answer %1: no question has the key \"%2\"").arg(assignment, name);
    if (equals < 0)
        return QStringLiteral("--answer %1: the answer is missing (KEY=ANSWER, ANSWER one of %2)")
            .arg(assignment, AnswerWords());
    const std::optional<TButton> button = AnswerButton(assignment.mid(equals + 1));
    const TButtons offered = QuestionInfo(*key).Buttons;
    // An unknown word and an answer the question does not offer get the same message, which lists
    // the offered buttons in ButtonOrder order joined by '/'.
    if (!button || !offered.testFlag(*button)) {
        QStringList names;
        for (const TButton b : ButtonOrder) {
            if (offered.testFlag(b))
                names << ButtonName(b);
        }
        return QStringLiteral("--answer %1: the question %2 offers %3")
            .arg(assignment, name, names.join(u'/'));
    }
    // QMap::insert replaces an existing key, so when a key is repeated the last --answer for it
    // wins. An empty return means success; the caller relies on that.
    answers.insert(*key, *button);
    return {};
}

} // namespace

// Returns at the first fault, in this order: parse failure, positional argument, misplaced option,
// bad answer. Line.Arguments keeps the full list, switches included, whatever the outcome.
TCommandLine ParseCommandLine(const QStringList &arguments, bool displayAvailable)
{
    TCommandLine line;
    line.Arguments = arguments;

    QCommandLineParser parser;
    // This makes "-show" read as "--show" instead of the letters -s -h -o -w.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption console(QStringLiteral("console"));
    const QCommandLineOption show(QStringLiteral("show"));
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption apply(QStringLiteral("apply"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"));
    const QCommandLineOption answer(QStringLiteral("answer"), QString(),
                                    QStringLiteral("KEY=ANSWER"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOptions({console, show, json, apply, dryRun, answer, help, version});

    // The recorder's switches would read as unknown options: they are taken
    // out first and left to HasSwitch.
    QStringList options = {QStringLiteral("logger-wizard")};
    // parse() treats the first element as the program name, which is why "logger-wizard" leads the
    // list. A bare "auto" without a prefix stays in and is later rejected as a positional
    // argument.
    for (const QString &argument : arguments) {
        if (!IsRecorderSwitch(argument))
            options << argument;
    }
    const QString hint = QStringLiteral("; see --help");
    if (!parser.parse(options)) {
        const QStringList unknown = parser.unknownOptionNames();
        QString text = parser.errorText();
        // Qt's error text ends with a period, and the hint is appended after it, so the period is
        // removed first.
        if (text.endsWith(u'.'))
            text.chop(1);
        if (!unknown.isEmpty()) {
            // Named as it was typed, with its dashes.
            const auto typed = std::find_if(options.begin(), options.end(), [&](QString option) {
                // Compares without "=value" and leading dashes, so "--bogus=3" is reported as
                // "--bogus". If no argument matches, the bare name from the parser is used
                // instead.
                option = option.section(u'=', 0, 0);
                while (option.startsWith(u'-'))
                    option.remove(0, 1);
                return option == unknown.first();
            });
            text = QStringLiteral("unknown option \"%1\"")
                       .arg(typed != options.end() ? typed->section(u'=', 0, 0) : unknown.first());
        }
        line.Error = text + hint;
        return line;
    }
    if (!parser.positionalArguments().isEmpty()) {
        line.Error =
            QStringLiteral("unknown argument \"%1\"").arg(parser.positionalArguments().first()) +
            hint;
        return line;
    }
    // Answers "was this option set" for the table code. The table templates call it instead of
    // touching the parser directly.
    const auto given = [&](TOption option) {
        switch (option) {
        case TOption::Help:
            return parser.isSet(help);
        case TOption::Version:
            return parser.isSet(version);
        case TOption::DryRun:
            return parser.isSet(dryRun);
        case TOption::Json:
            return parser.isSet(json);
        case TOption::Show:
            return parser.isSet(show);
        case TOption::Apply:
            return parser.isSet(apply);
        case TOption::Console:
            return parser.isSet(console);
        case TOption::Answer:
            return parser.isSet(answer);
        case TOption::Switch:
            // Switches were removed earlier, so the list is shorter than the arguments exactly
            // when one was given. For example, {"/auto", "--console"} gives options of size 2, and
            // 2 - 1 < 2 is true.
            return options.size() - 1 < arguments.size();
        }
        return false;
    };
    // One loop over the tables: the mode the options choose, then the first
    // option given that the mode does not take.
    const TModeRule &mode = ChosenMode(given);
    // Runs after the mode is fixed, so with no choosing option a lone --dry-run lands in the
    // window mode and gets "--dry-run is used only with --apply".
    for (const TOptionRule &rule : OptionRules) {
        if (given(rule.Option) && !Takes(mode, rule.Option)) {
            line.Error = MisplacedText(rule, mode, given) + hint;
            return line;
        }
    }
    line.Mode = mode.Mode;
    switch (line.Mode) {
    case TCommandLine::TMode::Apply:
        line.ApplyFile = parser.value(apply);
        line.DryRun = parser.isSet(dryRun);
        line.Json = parser.isSet(json);
        break;
    case TCommandLine::TMode::Show:
        line.Json = parser.isSet(json);
        break;
    case TCommandLine::TMode::Console:
    case TCommandLine::TMode::Window:
        // --answer chooses the console mode, so answers reach this loop only there. The first bad
        // assignment stops parsing, and any answers already added stay in line.Answers.
        for (const QString &assignment : parser.values(answer)) {
            line.Error = AddAnswer(assignment, line.Answers);
            if (!line.Error.isEmpty()) {
                line.Error += hint;
                return line;
            }
        }
        // The fallback to the terminal comes after the option check, which is valid because the
        // console mode takes everything the window takes.
        if (line.Mode == TCommandLine::TMode::Window && !displayAvailable)
            line.Mode = TCommandLine::TMode::Console;
        break;
    case TCommandLine::TMode::Help:
    case TCommandLine::TMode::Version:
        break;
    }
    return line;
}

// The question keys are joined, passed to WrapText with 58, and its pieces are joined with a
// newline and 22 spaces. That indents each continuation to the column right after "KEY: " in the
// help text.
QString UsageText()
{
    QStringList keys;
    for (const TQuestionInfo &info : QuestionKeys())
        keys << info.Name;
    return QStringLiteral(
               "Usage: logger-wizard [options] [/auto] [/ShowIntro]\n"
               "\n"
               "Configuration wizard for the multi-channel call recorder. It reads the\n"
               "recorder's configuration file C:\\windows\\logger.ini (on Linux inside the\n"
               "Wine prefix named by WINEPREFIX, ~/.wine by default).\n"
               "\n"
               "Switches (as the recorder passes them; \"-\" for \"/\", any letter case):\n"
               "  /auto          run the wizard at once, offer to save, then end\n"
               "  /ShowIntro     start the wizard with an introduction question\n"
               "\n"
               "Options:\n"
               "  --console      run in the terminal (also without DISPLAY and WAYLAND_DISPLAY,\n"
               "                 or when no window can be opened on them)\n"
               "  --answer KEY=ANSWER\n"
               "                 run in the terminal, repeatable: answer the question KEY\n"
               "                 whenever it is asked, without reading input.\n"
               "                 ANSWER: %1\n"
               "                 KEY: %2\n"
               "  --show         print the settings as loaded at start and exit\n"
               "  --show --json  the same as one JSON object, with every channel\n"
               "  --apply FILE   apply the lines, the minimum free space and a T1's type\n"
               "                 from a JSON file in the shape --show --json prints (- for\n"
               "                 standard input) and save when anything changed\n"
               "  --dry-run      with --apply: print the changes, write nothing\n"
               "  --apply FILE --json\n"
               "                 report as one JSON object: changed, saved, backup, the\n"
               "                 changes key by key, conflicts, errors\n"
               "  --help         print this help and exit\n"
               "  --version      print the version and exit\n"
               "\n"
               "Exit status:\n"
               "  0  the run ended as asked (saved, or nothing was asked to be saved)\n"
               "  1  a save was incomplete\n"
               "  2  usage error, or a scripted input line that fits no prompt (nothing saved)\n"
               "  3  terminal only: an /auto run ended without saving, whatever ended it\n"
               "     (No to save-new, Cancel at pots, Yes at missing-folder, No to intro,\n"
               "     an unknown device, no logger), or scripted input ran out and the run\n"
               "     ended with changes unsaved; one line on standard error says why and\n"
               "     at which prompt the input ran out\n")
        .arg(AnswerWords(), WrapText(keys.join(QStringLiteral(", ")), 58)
                                .join(QStringLiteral("\n                      ")));
}
