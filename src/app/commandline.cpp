#include "app/commandline.h"

#include "app/textutil.h"

#include <QCommandLineParser>

#include <algorithm>

namespace {

// The switches the recorder's own start-up passes.
const QStringList RecorderSwitches = {QStringLiteral("auto"), QStringLiteral("ShowIntro")};

bool IsRecorderSwitch(const QString &argument)
{
    return std::any_of(RecorderSwitches.begin(), RecorderSwitches.end(), [&](const QString &name) {
        return argument.size() == name.size() + 1 && HasSwitch({argument}, name);
    });
}

QString AnswerWords()
{
    return QStringLiteral("y/yes, n/no, o/ok or c/cancel");
}

// "pots=yes" into the map; the error text when it names no question or an
// answer the question does not offer.
QString AddAnswer(const QString &assignment, QMap<TQuestionKey, TButton> &answers)
{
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
    if (!button || !offered.testFlag(*button)) {
        QStringList names;
        for (const TButton b : ButtonOrder) {
            if (offered.testFlag(b))
                names << ButtonName(b);
        }
        return QStringLiteral("--answer %1: the question %2 offers %3")
            .arg(assignment, name, names.join(u'/'));
    }
    answers.insert(*key, *button);
    return {};
}

} // namespace

TCommandLine ParseCommandLine(const QStringList &arguments, bool displayAvailable)
{
    TCommandLine line;
    line.Arguments = arguments;

    QCommandLineParser parser;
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
    for (const QString &argument : arguments) {
        if (!IsRecorderSwitch(argument))
            options << argument;
    }
    const QString hint = QStringLiteral("; see --help");
    if (!parser.parse(options)) {
        const QStringList unknown = parser.unknownOptionNames();
        QString text = parser.errorText();
        if (text.endsWith(u'.'))
            text.chop(1);
        if (!unknown.isEmpty()) {
            // Named as it was typed, with its dashes.
            const auto typed = std::find_if(options.begin(), options.end(), [&](QString option) {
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
    if (parser.isSet(help)) {
        line.Mode = TCommandLine::TMode::Help;
        return line;
    }
    if (parser.isSet(version)) {
        line.Mode = TCommandLine::TMode::Version;
        return line;
    }

    const bool recorderSwitches = options.size() - 1 < arguments.size();
    const auto misplaced = [&](const QString &what, const QString &where) {
        line.Error = QStringLiteral("%1 is used only with %2").arg(what, where) + hint;
    };
    if (parser.isSet(apply)) {
        const QString other = parser.isSet(show)      ? QStringLiteral("--show")
                              : parser.isSet(console) ? QStringLiteral("--console")
                              : parser.isSet(answer)  ? QStringLiteral("--answer")
                              : recorderSwitches      ? QStringLiteral("a switch such as /auto")
                                                      : QString();
        if (!other.isEmpty()) {
            line.Error = QStringLiteral("%1 cannot be used with --apply").arg(other) + hint;
            return line;
        }
        line.Mode = TCommandLine::TMode::Apply;
        line.ApplyFile = parser.value(apply);
        line.DryRun = parser.isSet(dryRun);
        line.Json = parser.isSet(json);
        return line;
    }
    if (parser.isSet(dryRun)) {
        misplaced(QStringLiteral("--dry-run"), QStringLiteral("--apply"));
        return line;
    }
    if (parser.isSet(show)) {
        const QString other = parser.isSet(console)  ? QStringLiteral("--console")
                              : parser.isSet(answer) ? QStringLiteral("--answer")
                              : recorderSwitches     ? QStringLiteral("a switch such as /auto")
                                                     : QString();
        if (!other.isEmpty()) {
            line.Error = QStringLiteral("%1 cannot be used with --show").arg(other) + hint;
            return line;
        }
        line.Mode = TCommandLine::TMode::Show;
        line.Json = parser.isSet(json);
        return line;
    }
    if (parser.isSet(json)) {
        misplaced(QStringLiteral("--json"), QStringLiteral("--show or --apply"));
        return line;
    }
    // Answers are given to the terminal's questions: they choose it.
    const bool terminal = parser.isSet(console) || parser.isSet(answer) || !displayAvailable;
    for (const QString &assignment : parser.values(answer)) {
        line.Error = AddAnswer(assignment, line.Answers);
        if (!line.Error.isEmpty()) {
            line.Error += hint;
            return line;
        }
    }
    line.Mode = terminal ? TCommandLine::TMode::Console : TCommandLine::TMode::Window;
    return line;
}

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
