// The terminal front-end's prompts and the line settings window's commands,
// on in-memory streams.

#include "app/consoleui.h"
#include "app/lineeditor.h"
#include "app/mainlogic.h"
#include "app/textutil.h"
#include "platform/apperror.h"
#include "platform/profilewriter.h"
#include "settings/linetable.h"
#include "settings/loggersettings.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// One console over input from a script (echoed, strict) or as a person
// types it at a terminal, with its output kept for inspection.
struct TConsole
{
    // Members are built in their declaration order, so InputBytes, In, OutputText and Out exist
    // before Io takes In and Out, and Table exists before Ui takes it. The input buffer is only
    // opened in the body, after Io has been built over it.
    explicit TConsole(const QString &input, TInputSource source = TInputSource::Script,
                      bool styled = false, int width = DefaultTerminalWidth)
        : InputBytes(input.toUtf8()), Out(&OutputText), Io(In, Out, source, styled, width),
          Ui(Io, Table, {})
    {
        // QBuffer reads the QByteArray it is given rather than a copy taken now, so assigning
        // InputBytes later (as inputLinesAreBounded does) changes what the next read sees.
        In.setBuffer(&InputBytes);
        In.open(QIODevice::ReadOnly);
        // The lambda reads Settings each time it is called, so it yields null until Load runs and
        // then the loaded settings. It captures this, so the console must stay where it was built
        // for as long as Ui can call it.
        Ui.SetSettingsSource([this] { return Settings.get(); });
    }

    // Loads a logger.ini fixture for the line settings window.
    void Load(const QString &fixture)
    {
        // The macro and the slash join as adjacent string literals into the data folder's path. A
        // second Load replaces the earlier settings, and both are built over the same Table.
        Settings = std::make_unique<TLoggerSettings>(Table, QStringLiteral(LW_TEST_DATA_DIR "/") +
                                                                fixture);
    }

    // Output that ends with a line break yields a last empty entry, which is why the expected
    // lists below end with QString() and the line counts add one.
    QStringList OutputLines() const { return OutputText.split(u'\n'); }

    // Held here so that In reads from it; it may be replaced or appended to before a read.
    QByteArray InputBytes;
    QBuffer In;
    QString OutputText;
    QTextStream Out;
    // Takes In and Out by reference, so both must outlive it, which the declaration order ensures.
    TConsoleIo Io;
    TLineTable Table;
    // Stays null until Load, and the settings source in the constructor hands out that null.
    std::unique_ptr<TLoggerSettings> Settings;
    // Declared last so that Io, Table and the settings source it depends on exist when it is
    // built.
    TConsoleUi Ui;
};

// Every shown value of every row, to prove that a command changed nothing.
QList<QVariant> Snapshot(const TLineTable &table)
{
    // Values are collected row by row, LineFieldCount per row, so with 24 rows the list holds 24 ×
    // LineFieldCount entries. Comparing two snapshots compares every field in the same order.
    QList<QVariant> values;
    for (int row = 0; row < table.RowCount(); ++row) {
        // The cast assumes the fields are numbered 0 to LineFieldCount − 1.
        for (int f = 0; f < LineFieldCount; ++f)
            values << table.Value(row, static_cast<TLineField>(f));
    }
    return values;
}

// Takes the row as the grid shows it, counting from 1. For example, Field(table, 3,
// TLineField::Mode) reads table row 2.
QVariant Field(const TLineTable &table, int row, TLineField field)
{
    return table.Value(row - 1, field);
}

// The first refusals writes are refused, each but the commit; a negative
// count refuses every write and the commit. Nothing reaches a file.
class TRefusingWriter : public Platform::TProfileWriter
{
public:
    // The count is the whole state. For example, 3 makes the first three WriteString calls throw
    // and later ones return, while −1 makes every write and the flush throw.
    explicit TRefusingWriter(int refusals) : m_refusals(refusals) {}
    // The section, key and value are ignored; only the count decides whether the call throws.
    void WriteString(const QString &, const QString &, const QString &) override
    {
        // Once the count reaches zero, writes pass and stay passing.
        if (m_refusals == 0)
            return;
        // A negative count is never decremented, so it keeps refusing every write.
        if (m_refusals > 0)
            --m_refusals;
        throw EAppError(QStringLiteral("write refused"));
    }
    // The flush passes unless the count is negative, so a positive count refuses only writes.
    void Flush() override
    {
        if (m_refusals < 0)
            throw EAppError(QStringLiteral("flush refused"));
    }

private:
    int m_refusals;
};

} // namespace

// Each slot with a _data companion is run once per row that the companion adds, fetching that
// row's columns by name.
class TestConsoleUi : public QObject
{
    Q_OBJECT

private slots:
    void askQuestion_data();
    void askQuestion();
    void questionShowsTitleAndTextLines();
    void questionTextWrapsAtTheWidth();
    void noticeInAScript_data();
    void noticeInAScript();
    void presetAnswers();
    void scriptLineThatFitsNoPromptEndsTheRun_data();
    void scriptLineThatFitsNoPromptEndsTheRun();
    void terminalInputIsNotEchoed();
    void handlerErrorShowsAnErrorBox();
    void boldOnlyOnATerminal_data();
    void boldOnlyOnATerminal();
    void terminalTakesBold_data();
    void terminalTakesBold();
    void folderQuestionSaysWhereTheFolderIs_data();
    void folderQuestionSaysWhereTheFolderIs();
    void printedTextShowsControlCharacters_data();
    void printedTextShowsControlCharacters();
    void printedTextNamesUnpairedSurrogates();
    void inputLinesAreBounded_data();
    void inputLinesAreBounded();
    void lineSettingsRefusals_data();
    void lineSettingsRefusals();
    void setAppliesRulesAndPrintsRow();
    void setNamesRowsAndFieldsAsShown_data();
    void setNamesRowsAndFieldsAsShown();
    void gridFitsTheWidth_data();
    void gridFitsTheWidth();
    void showPrintsRows_data();
    void showPrintsRows();
    void textsWrapAtBlanks();
    void completion_data();
    void completion();
    void lineSettingsCompletions_data();
    void lineSettingsCompletions();
    void saveThatWaitsSaysSo_data();
    void saveThatWaitsSaysSo();
    void t1GridHidesColumns_data();
    void t1GridHidesColumns();
    void renumber_data();
    void renumber();
    void renumberRemembersSuffixAfterCancel();
    void helpPrintsHeadingsAndWrappedText();
    void lineSettingsWindowArmsAndDisarms();
};

// Button sets and the expected answer travel as int because the QTest columns hold plain values;
// hints counts the refused lines, each of which repeats the prompt once more.
void TestConsoleUi::askQuestion_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<int>("hints");

    // The flag values are converted once so that rows can combine them with |.
    const int yes = int(TButton::Yes), no = int(TButton::No), ok = int(TButton::Ok),
              cancel = int(TButton::Cancel);
    // An empty line answers with the default, which the prompt marks with brackets.
    QTest::newRow("empty line is the default") << (yes | no) << yes << "\n"
                                               << yes << "[Yes]/No? " << 0;
    QTest::newRow("default No") << (yes | no) << no << "\n" << no << "Yes/[No]? " << 0;
    QTest::newRow("letter") << (yes | no) << no << "y\n" << yes << "Yes/[No]? " << 0;
    // Blanks around the answer are dropped and case is ignored, so "  CaNcEl " picks Cancel.
    QTest::newRow("word in any case, blanks around") << (yes | no | cancel) << no << "  CaNcEl \n"
                                                     << cancel << "Yes/[No]/Cancel? " << 0;
    // Buttons are listed as Yes, No, OK, Cancel whatever order the flags are combined in.
    QTest::newRow("order is fixed whatever the set") << (cancel | ok | no | yes) << ok << "o\n"
                                                     << ok << "Yes/No/[OK]/Cancel? " << 0;
    // Trace: "c" is refused because Cancel is not offered, "ok" is refused likewise, and "NO"
    // gives No. That is two hints and three prompts.
    QTest::newRow("button not offered asks again") << (yes | no) << yes << "c\nok\nNO\n"
                                                   << no << "[Yes]/No? " << 2;
    QTest::newRow("nonsense asks again") << (yes | no) << yes << "maybe\nyes please\nn\n"
                                         << no << "[Yes]/No? " << 2;
    // With no input the answer is Cancel even though Cancel is not among the offered buttons.
    QTest::newRow("end of input is the close box")
        << (yes | no) << yes << "" << cancel << "[Yes]/No? " << 0;
    // One refused line earns one hint; the end of input that follows then answers Cancel.
    QTest::newRow("end of input after a refusal") << (yes | no) << yes << "x\n"
                                                  << cancel << "[Yes]/No? " << 1;
}

void TestConsoleUi::askQuestion()
{
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    QFETCH(QString, input);
    QFETCH(int, expected);
    QFETCH(QString, prompt);
    QFETCH(int, hints);

    // Terminal input, so a refused line earns a hint and a new prompt instead of ending the run,
    // and the typed answer is not echoed into the output.
    TConsole console(input, TInputSource::Terminal);
    const TButton answer = console.Ui.AskQuestion(
        TQuestionKey::Pots, QStringLiteral("Proceed?"), TDialogType::Confirmation,
        TButtons::fromInt(buttons), TButton(defaultButton));
    // The button comes back as a flag value, so comparing its int with the column checks the exact
    // button.
    QCOMPARE(int(answer), expected);
    // Each refused line repeats the prompt once, so the prompt appears 1 + hints times.
    QCOMPARE(console.OutputText.count(prompt), 1 + hints);
    QCOMPARE(console.OutputText.count(QStringLiteral("Please answer")), hints);
}

void TestConsoleUi::questionShowsTitleAndTextLines()
{
    // A script's empty line, which picks the default and is echoed as an empty answer.
    TConsole console(QStringLiteral("\n"));
    // The dialog type's name is printed as a title after a blank line, the text keeps its empty
    // middle line, and the prompt is prefixed with the question key's name.
    console.Ui.AskQuestion(TQuestionKey::Intro, QStringLiteral("First line\n\nThird line"),
                           TDialogType::Error, TButton::Yes | TButton::No, TButton::Yes);
    // The echoed answer ends the prompt's line.
    QCOMPARE(console.OutputLines(),
             QStringList({QString(), QStringLiteral("Error"), QStringLiteral("First line"),
                          QString(), QStringLiteral("Third line"),
                          QStringLiteral("intro: [Yes]/No? "), QString()}));
}

void TestConsoleUi::questionTextWrapsAtTheWidth()
{
    // Width 30 forces the long question to wrap.
    TConsole console(QStringLiteral("y\n"), TInputSource::Script, false, 30);
    const QString text = QStringLiteral("Do you want to attempt automatic decoding caller ID and "
                                        "DTMF (touch tones)?\nShort line");
    // Script input, so the answer "y" is echoed after the prompt.
    console.Ui.AskQuestion(TQuestionKey::CallAnalysis, text, TDialogType::Confirmation,
                           TButton::Yes | TButton::No, TButton::No);
    // Two lines are skipped: the blank line and the title. Trace: "Do you want to attempt" is 22
    // characters, and adding " automatic" would make 32, which is over 30; "automatic decoding
    // caller ID" is 28, and adding " and" would make 32.
    QCOMPARE(console.OutputLines().mid(2, 5),
             QStringList({QStringLiteral("Do you want to attempt"),
                          QStringLiteral("automatic decoding caller ID"),
                          QStringLiteral("and DTMF (touch tones)?"), QStringLiteral("Short line"),
                          QStringLiteral("call-analysis: Yes/[No]? y")}));
}

// A notice needs no line from a script, whose questions then do not shift
// with the notices that the file and the disk bring; a line that
// acknowledges it is taken. A person answers it with any line.
void TestConsoleUi::noticeInAScript_data()
{
    // source is the int value of a TInputSource; shown is what is expected after the notice's
    // text.
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("shown");
    // The answer expected from the question asked after the notice.
    QTest::addColumn<int>("answer"); // of the question that follows

    const int script = int(TInputSource::Script);
    const int terminal = int(TInputSource::Terminal);
    // "ok" acknowledges the notice and is echoed after "[OK]? ", leaving "n" for the question.
    QTest::newRow("script: ok taken") << script << "ok\nn\n"
                                      << "[OK]? ok\n"
                                      << int(TButton::No);
    // The single letter in any case, with blanks around, is taken and echoed as it was typed.
    QTest::newRow("script: o in any case taken") << script << " O \nn\n"
                                                 << "[OK]?  O \n"
                                                 << int(TButton::No);
    QTest::newRow("script: empty line taken") << script << "\nn\n"
                                              << "[OK]? \n"
                                              << int(TButton::No);
    // "y" does not acknowledge the notice, so the notice prints "[OK]" with no "? ", reads
    // nothing, and the question gets "y".
    QTest::newRow("script: an answer is left to the question") << script << "y\nn\n"
                                                               << "[OK]\n"
                                                               << int(TButton::Yes);
    // With no input the notice still only prints "[OK]", and the question then answers Cancel.
    QTest::newRow("script: end of input") << script << ""
                                          << "[OK]\n"
                                          << int(TButton::Cancel);
    // A person's line is read whatever it says, so "y" is spent on the notice and the question
    // gets "n".
    QTest::newRow("terminal: any line") << terminal << "y\nn\n"
                                        << "[OK]? " << int(TButton::No);
}

void TestConsoleUi::noticeInAScript()
{
    QFETCH(int, source);
    QFETCH(QString, input);
    QFETCH(QString, shown);
    QFETCH(int, answer);

    // The int column is cast back to the enum.
    TConsole console(input, TInputSource(source));
    console.Ui.ShowNotice(QStringLiteral("Be careful."), TDialogType::Warning);
    // The whole output is printed on failure so that a mismatch can be seen.
    QVERIFY2(console.OutputText.endsWith(QStringLiteral("Warning\nBe careful.\n") + shown),
             qPrintable(console.OutputText));
    // A notice never counts as input that ran out.
    QVERIFY(!console.Io.InputRanOut());
    // The question after the notice shows which line the notice left unread, if any.
    QCOMPARE(int(console.Ui.AskQuestion(TQuestionKey::SaveNew, QStringLiteral("Sure?"),
                                        TDialogType::Confirmation, TButton::Yes | TButton::No,
                                        TButton::Yes)),
             answer);
    // Input counts as run out exactly when the question met the end of input and so answered
    // Cancel.
    QCOMPARE(console.Io.InputRanOut(), answer == int(TButton::Cancel));
}

// --answer answers by key, without reading, echoed as if typed; questions
// without one read input as usual.
void TestConsoleUi::presetAnswers()
{
    // The only line, "n", is meant for the one question that has no preset answer.
    TConsole console(QStringLiteral("n\n"));
    // Presets are matched by question key; the Renumber entry is never asked here and so has no
    // effect.
    console.Io.SetAnswers(
        {{TQuestionKey::Pots, TButton::Cancel}, {TQuestionKey::Renumber, TButton::Ok}});
    const TButtons yesNoCancel = TButton::Yes | TButton::No | TButton::Cancel;
    // The preset Cancel is returned without reading, even though the default is No.
    QCOMPARE(console.Ui.AskQuestion(TQuestionKey::Pots, QStringLiteral("POTS?"),
                                    TDialogType::Confirmation, yesNoCancel, TButton::No),
             TButton::Cancel);
    // With no preset for this key, the script's "n" is read.
    QCOMPARE(console.Ui.AskQuestion(TQuestionKey::CallAnalysis, QStringLiteral("Decode?"),
                                    TDialogType::Confirmation, TButton::Yes | TButton::No,
                                    TButton::Yes),
             TButton::No);
    // Asked again, answered again.
    QCOMPARE(console.Ui.AskQuestion(TQuestionKey::Pots, QStringLiteral("POTS?"),
                                    TDialogType::Confirmation, yesNoCancel, TButton::No),
             TButton::Cancel);
    // A preset answer is echoed in lower case after the prompt, as a typed answer is, once for
    // each of the two askings.
    QCOMPARE(console.OutputText.count(QStringLiteral("pots: Yes/[No]/Cancel? cancel\n")), 2);
    QVERIFY(console.OutputText.contains(QStringLiteral("call-analysis: [Yes]/No? n\n")));
    // Only one line was read and it was there, so the input never ran out.
    QVERIFY(!console.Io.InputRanOut());
}

// A script's line that the prompt it meets does not take ends the run with
// its number, the prompt and the line; a person gets a hint instead.
void TestConsoleUi::scriptLineThatFitsNoPromptEndsTheRun_data()
{
    // kind chooses what meets the script: a question, a notice and then a question, or the line
    // settings window. message is the text of the exception that ends the run.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");

    QTest::newRow("answer not offered")
        << "question"
        << "ok\n"
        << "input line 1 does not fit the prompt \"pots: Yes/[No]/Cancel?\": \"ok\" (Please "
           "answer Yes, No or Cancel (or the first letter).)";
    QTest::newRow("after a notice's OK")
        << "notice, question"
        << "ok\nmaybe\n"
        << "input line 2 does not fit the prompt \"pots: Yes/[No]/Cancel?\": \"maybe\" (Please "
           "answer Yes, No or Cancel (or the first letter).)";
    QTest::newRow("unknown command in the grid")
        << "lines"
        << "show\ndelete 3\n"
        << "input line 2 does not fit the prompt \"Lines>\": \"delete 3\" (Unknown command "
           "\"delete\"; commands: set ROW FIELD VALUE, renumber, help, show [FROM-TO], ok.)";
    QTest::newRow("set refused")
        << "lines"
        << "set 2 Mode disable\nset 99 Mode VOX\nok\n"
        << "input line 2 does not fit the prompt \"Lines>\": \"set 99 Mode VOX\" (Row \"99\" "
           "does not exist: rows are 1 to 24.)";
    QTest::newRow("renumber box refused")
        << "lines"
        << "renumber\nCh\n12a\n"
        << "input line 3 does not fit the prompt \"Number [01]:\": \"12a\" (The number is up to "
           "five digits (0-9); \"-\" leaves it empty.)";
    QTest::newRow("renumber without an answer")
        << "lines"
        << "renumber\n\n\n\n\n"
        << "input line 5 does not fit the prompt \"renumber: OK/Cancel?\": \"\" (Please answer "
           "OK or Cancel (or the first letter).)";
}

void TestConsoleUi::scriptLineThatFitsNoPromptEndsTheRun()
{
    QFETCH(QString, kind);
    QFETCH(QString, input);
    QFETCH(QString, message);

    // Script input, so a line that no prompt takes throws TScriptRejected.
    TConsole console(input);
    // The window's cases need loaded settings; the others do not use them.
    console.Load(QStringLiteral("rku9a.ini"));
    QString caught;
    try {
        if (kind == u"lines") {
            console.Ui.ShowLineSettingsModal(465);
        } else {
            if (kind.startsWith(u"notice"))
                console.Ui.ShowNotice(QStringLiteral("Note."), TDialogType::Warning);
            console.Ui.AskQuestion(TQuestionKey::Pots, QStringLiteral("POTS?"),
                                   TDialogType::Confirmation,
                                   TButton::Yes | TButton::No | TButton::Cancel, TButton::No);
        }
    } catch (const TScriptRejected &rejected) {
        caught = rejected.Message();
    }
    QCOMPARE(caught, message);
}

void TestConsoleUi::terminalInputIsNotEchoed()
{
    // A terminal echoes what is typed, its line end included; only the end
    // of input, which echoes nothing, gets a line end from the program.
    QByteArray input("n\n");
    // The buffer reads this QByteArray in place, so the bytes appended below become readable.
    QBuffer device(&input);
    device.open(QIODevice::ReadOnly);
    QString output;
    QTextStream out(&output);
    // Terminal source without styling; the width is left at its default.
    TConsoleIo io(device, out, TInputSource::Terminal, false);
    QString line;
    // The prompt is printed, and the typed line, with its end, is not added to the output.
    QVERIFY(io.ReadLine(QStringLiteral("A? "), line));
    QCOMPARE(line, QStringLiteral("n"));
    // At the end of input the read fails, and the program prints the line end that nothing was
    // echoed for.
    QVERIFY(!io.ReadLine(QStringLiteral("B? "), line));
    // Only the two prompts and that one line end appear.
    QCOMPARE(output, QStringLiteral("A? B? \n"));
    // Ctrl-D answered that prompt only: what is typed next is read.
    input.append("y\n");
    QVERIFY(io.ReadLine(QStringLiteral("C? "), line));
    QCOMPARE(line, QStringLiteral("y"));
    // On a terminal, the failed read earlier does not leave the input marked as run out.
    QVERIFY(!io.InputRanOut());
}

void TestConsoleUi::handlerErrorShowsAnErrorBox()
{
    // The first line answers the error box; the "y" is left for the question after it.
    TConsole console(QStringLiteral("\ny\n"));
    // Dispatch runs the handler and turns the EAppError it throws into an error box in the
    // console.
    Dispatch(console.Io, [] { throw EAppError(QStringLiteral("The table is not open.")); });
    // The box is shown as a notice would be: a blank line, the title, the message, and "[OK]? "
    // with the echoed empty line.
    QCOMPARE(console.OutputText, QStringLiteral("\nError\nThe table is not open.\n[OK]? \n"));
    // The box took one line; the next question gets the next.
    QCOMPARE(console.Ui.AskQuestion(TQuestionKey::SaveChanges, QStringLiteral("Again?"),
                                    TDialogType::Confirmation, TButton::Yes | TButton::No,
                                    TButton::No),
             TButton::Yes);
}

// title is the expected start of the output: plain, or the title wrapped in the terminal's bold-on
// and reset sequences.
void TestConsoleUi::boldOnlyOnATerminal_data()
{
    QTest::addColumn<bool>("styled");
    QTest::addColumn<QString>("title");
    QTest::newRow("file or pipe") << false << "\nInformation\nHello\n";
    QTest::newRow("terminal") << true << "\n\x1b[1mInformation\x1b[0m\nHello\n";
}

void TestConsoleUi::boldOnlyOnATerminal()
{
    QFETCH(bool, styled);
    QFETCH(QString, title);
    // The styled flag alone decides bold here; the input is a script.
    TConsole console(QStringLiteral("\n"), TInputSource::Script, styled);
    console.Ui.ShowNotice(QStringLiteral("Hello"), TDialogType::Information);
    QVERIFY(console.OutputText.startsWith(title));
    // Two escape characters: one to turn bold on and one to reset it, and none when unstyled.
    QCOMPARE(console.OutputText.count(u'\x1b'), styled ? 2 : 0);
}

// "unset" stands for a variable that is not in the environment at all.
void TestConsoleUi::terminalTakesBold_data()
{
    // terminal is the flag passed in; term and noColor are the values the environment gets for the
    // call; bold is the expected result.
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("noColor");
    QTest::addColumn<bool>("bold");

    QTest::newRow("terminal") << true << "xterm-256color"
                              << "unset" << true;
    QTest::newRow("file or pipe") << false << "xterm"
                                  << "unset" << false;
    QTest::newRow("dumb terminal") << true << "dumb"
                                   << "unset" << false;
    // TERM missing or empty gives no bold, as "dumb" does.
    QTest::newRow("TERM unset") << true << "unset"
                                << "unset" << false;
    QTest::newRow("TERM empty") << true << ""
                                << "unset" << false;
    // Any non-empty NO_COLOR turns bold off, while an empty one leaves it on.
    QTest::newRow("NO_COLOR set") << true << "xterm"
                                  << "1" << false;
    QTest::newRow("NO_COLOR empty") << true << "xterm"
                                    << "" << true;
}

void TestConsoleUi::terminalTakesBold()
{
    QFETCH(bool, terminal);
    QFETCH(QString, term);
    QFETCH(QString, noColor);
    QFETCH(bool, bold);

    // Both whether each variable was set and its value are kept, so that the environment can be
    // put back exactly.
    const QByteArray oldTerm = qgetenv("TERM");
    const QByteArray oldNoColor = qgetenv("NO_COLOR");
    const bool hadTerm = qEnvironmentVariableIsSet("TERM");
    const bool hadNoColor = qEnvironmentVariableIsSet("NO_COLOR");
    // The sentinel "unset" removes the variable; any other value, the empty one included, is set.
    const auto put = [](const char *name, const QString &value) {
        if (value == u"unset")
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    };
    put("TERM", term);
    put("NO_COLOR", noColor);
    // The result is taken while the test's values are in place and checked only after the old
    // environment is back, since a failing QCOMPARE returns early and would skip the restore.
    const bool actual = TerminalTakesBold(terminal);
    if (hadTerm)
        qputenv("TERM", oldTerm);
    else
        qunsetenv("TERM");
    if (hadNoColor)
        qputenv("NO_COLOR", oldNoColor);
    else
        qunsetenv("NO_COLOR");
    QCOMPARE(actual, bold);
}

// A Windows path gets a line with its place on this machine after the fixed
// text; a native path or an empty one is where it says already.
void TestConsoleUi::folderQuestionSaysWhereTheFolderIs_data()
{
    // folder is the path in the question; place is the expected path under the scratch prefix, or
    // empty when no extra line is expected.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("place"); // below the prefix; empty: no extra line

    // A drive letter is put in lower case under "dosdevices", and the rest of the path follows
    // with forward slashes.
    QTest::newRow("Windows path") << "D:\\Recordings"
                                  << "/dosdevices/d:/Recordings";
    QTest::newRow("bare drive") << "e:"
                                << "/dosdevices/e:";
    // A native path and an empty one get no extra line.
    QTest::newRow("native path") << "/srv/recordings"
                                 << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestConsoleUi::folderQuestionSaysWhereTheFolderIs()
{
    QFETCH(QString, folder);
    QFETCH(QString, place);

    // The expected extra line starts with this prefix's path, so it must be valid for the
    // expectation to mean anything.
    const TScratchPrefix prefix;
    QVERIFY(prefix.IsValid());
    // Wide enough for the temporary folder's path on one line.
    TConsole console(QStringLiteral("n\n"), TInputSource::Script, false, 1000);
    const QString text = QStringLiteral("Missing:\n") + folder + QStringLiteral("\nExit?");
    // The folder is passed separately from the text, which already contains it.
    QCOMPARE(console.Ui.AskAboutFolder(TQuestionKey::MissingFolder, text, TDialogType::Error,
                                       TButton::Yes | TButton::No, TButton::Yes, folder),
             TButton::No);
    // The title, the question's text, then the extra line only when a place is expected.
    QString expected = QStringLiteral("\nError\n") + text + u'\n';
    if (!place.isEmpty())
        expected +=
            QStringLiteral("(On this machine: ") + prefix.Path() + place + QStringLiteral(")\n");
    QCOMPARE(console.OutputText, expected + QStringLiteral("missing-folder: [Yes]/No? n\n"));
}

void TestConsoleUi::printedTextShowsControlCharacters_data()
{
    // printed is the expected form of text, both from PrintableText and in the console's output.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("printed");
    // Printable text, including multi-byte characters, is left as it is.
    QTest::newRow("plain") << QString::fromUtf8("Caf\xC3\xA9 \xF0\x9F\x98\x80")
                           << QString::fromUtf8("Caf\xC3\xA9 \xF0\x9F\x98\x80");
    // C0 controls and DEL are shown in caret notation, so ESC becomes "^[" and BEL "^G", and the
    // sequence cannot act on the terminal.
    QTest::newRow("window title") << "5.2\x1b]0;owned\x07"
                                  << "5.2^[]0;owned^G";
    QTest::newRow("clear screen") << "\x1b[2J\x1b[H"
                                  << "^[[2J^[[H";
    // The explicit size of 8 keeps the NUL from ending the string early. CR, tab, NUL and DEL
    // become ^M, ^I, ^@ and ^?.
    QTest::newRow("CR, tab, NUL, DEL") << QString::fromUtf8("a\rb\tc\0d\x7f", 8) << "a^Mb^Ic^@d^?";
    // C1 controls are written as a backslash, x and two hex digits.
    QTest::newRow("C1 controls") << QString::fromUtf8("\xC2\x9B"
                                                      "2J\xC2\x85")
                                 << "\\x9B2J\\x85";
    // U+FEFF is named with its code, while the no-break space is printable and kept.
    QTest::newRow("U+FEFF") << QStringLiteral("a\uFEFFb\u00A0")
                            << QStringLiteral("a\\uFEFFb\u00A0");
}

// File text and echoed input reach the terminal only in printable form.
void TestConsoleUi::printedTextShowsControlCharacters()
{
    QFETCH(QString, text);
    QFETCH(QString, printed);
    QCOMPARE(PrintableText(text), printed);

    // The text is also the input line, so that the read returns it and it is echoed.
    TConsole console(text + u'\n');
    // Print, PrintBold (unstyled here, so without escapes), the prompt, and the echoed line each
    // show only the printable form.
    console.Io.Print(text);
    console.Io.PrintBold(text);
    QString line;
    QVERIFY(console.Io.ReadLine(text + u'>', line));
    // Escaping affects only what is printed; the line returned keeps the original characters.
    QCOMPARE(line, text);
    QCOMPARE(console.OutputText,
             printed + u'\n' + printed + u'\n' + printed + u'>' + printed + u'\n');
}

// Text from a UTF-16 file may hold half a character, which no terminal
// could show: it is named instead.
void TestConsoleUi::printedTextNamesUnpairedSurrogates()
{
    // A low surrogate followed by a high one pairs neither, so both are named by their codes,
    // while the proper pair at the end is printed as it is.
    QCOMPARE(PrintableText(QStringLiteral("a") + QChar(0xDC00) + QChar(0xD800) +
                           QString::fromUtf8("\xF0\x9F\x98\x80")),
             QString::fromUtf8("a\\uDC00\\uD800\xF0\x9F\x98\x80"));
}

void TestConsoleUi::inputLinesAreBounded_data()
{
    // first is what the first read returns; hint says whether the over-long notice is printed.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("first"); // the first line as read
    QTest::addColumn<bool>("hint");

    // The limit counts bytes of input, not characters.
    const qsizetype limit = MaxInputLineBytes;
    QTest::newRow("exactly the limit") << QByteArray(limit, 'a') + "\nnext\n"
                                       << QString(limit, u'a') << false;
    // The CR before the LF is not counted against the limit, so this line is still not over it.
    QTest::newRow("exactly the limit, CR LF") << QByteArray(limit, 'a') + "\r\nnext\n"
                                              << QString(limit, u'a') << false;
    QTest::newRow("one byte over") << QByteArray(limit + 1, 'a') + "\nnext\n"
                                   << QString(limit, u'a') << true;
    // 3 << 20 is 3,145,728 bytes; only the first limit bytes are kept and the rest is skipped up
    // to the line break.
    QTest::newRow("megabytes over") << QByteArray(3 << 20, 'a') + "\nnext\n"
                                    << QString(limit, u'a') << true;
    // With no line break after the cut, the second read meets the end of input.
    QTest::newRow("over, without a last line break")
        << QByteArray(limit + 5, 'a') << QString(limit, u'a') << true;
    // A character the cut would split is dropped whole.
    QTest::newRow("cut inside a character")
        << QByteArray(limit - 2, 'a') + "\xF0\x9F\x98\x80\nnext\n"
        << QString(limit - 2, u'a') << true;
    // Only a CR directly before the LF is dropped.
    QTest::newRow("lone CR kept inside a line") << QByteArray("a\rb\r\nnext\n") << "a\rb" << false;
}

// The rest of an over-long line is read and dropped, with one hint line, and
// the next line is read as usual.
void TestConsoleUi::inputLinesAreBounded()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, first);
    QFETCH(bool, hint);

    // Built on empty input and then given the row's bytes, which the buffer reads in place.
    TConsole console(QString{});
    console.InputBytes = input;
    QString line;
    QVERIFY(console.Io.ReadLine(QStringLiteral("> "), line));
    QCOMPARE(line, first);
    // The hint is matched by its ending, since the part before it is not checked here.
    QCOMPARE(console.OutputText.count(QStringLiteral("bytes: the rest of it was ignored.)")),
             hint ? 1 : 0);
    // Rows without a following "next" line have nothing left after the over-long one.
    const bool more = input.endsWith("next\n");
    // On end of input the read fails and the line is left empty.
    QCOMPARE(console.Io.ReadLine(QStringLiteral("> "), line), more);
    QCOMPARE(line, more ? QStringLiteral("next") : QString());
}

void TestConsoleUi::lineSettingsRefusals_data()
{
    // fixture chooses the logger, since the T1 hides columns and offers fewer modes. error is the
    // whole expected output of the refused command.
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("error");

    const QString rku = QStringLiteral("rku9a.ini");
    const QString t1 = QStringLiteral("t1.ini");
    // 0, a number past 24, and a word that is not a label all earn the same message with the valid
    // range.
    QTest::newRow("row 0") << rku << "set 0 Mode VOX"
                           << "Row \"0\" does not exist: rows are 1 to 24.";
    QTest::newRow("row past the end") << rku << "set 25 Mode VOX"
                                      << "Row \"25\" does not exist: rows are 1 to 24.";
    QTest::newRow("row not a number") << rku << "set two Mode VOX"
                                      << "Row \"two\" does not exist: rows are 1 to 24.";
    QTest::newRow("unknown field") << rku << "set 1 Colour red"
                                   << "Unknown field \"Colour\"; fields: LineName, Type, Mode, "
                                      "Timeout, EnableCallAnalysis, PotsLine, NotUsed.";
    // The "Line" column holds the labels and cannot be set, so it is reported as an unknown field.
    QTest::newRow("label column is not editable")
        << rku << "set 1 Line X"
        << "Unknown field \"Line\"; fields: LineName, Type, Mode, Timeout, EnableCallAnalysis, "
           "PotsLine, NotUsed.";
    // On the T1 fixture Complex is a known mode but not one offered, so the message lists only the
    // offered modes.
    QTest::newRow("mode not offered by the model")
        << t1 << "set 1 Mode Complex"
        << "Mode does not accept \"Complex\": VOX, Disable.";
    // The field name "mode" is matched in any case.
    QTest::newRow("mode unknown") << rku << "set 1 mode Loud"
                                  << "Mode does not accept \"Loud\": VOX, Disable, LoopStart, "
                                     "Complex, External.";
    QTest::newRow("type") << rku << "set 1 Type Fax"
                          << "Type does not accept \"Fax\": Phone or Radio.";
    QTest::newRow("timeout text")
        << rku << "set 1 Timeout abc"
        << "Timeout does not accept \"abc\": a whole number from 0 to 99.";
    QTest::newRow("check box") << rku << "set 1 NotUsed maybe"
                               << "NotUsed does not accept \"maybe\": on, off, yes or no.";
    // A check box's value lists its accepted words.
    QTest::newRow("check box without value") << rku << "set 1 PotsLine"
                                             << "PotsLine needs a value: on, off, yes or no.";
    // Only a name may be empty: the hint for a choice lists the choices.
    QTest::newRow("mode without value")
        << rku << "set 1 Mode"
        << "Mode needs a value: VOX, Disable, LoopStart, Complex, External.";
    // A value of blanks only counts as missing.
    QTest::newRow("type without value") << rku << "set 1 Type \t"
                                        << "Type needs a value: Phone or Radio.";
    // The row named by its label is repeated in the example exactly as it was typed.
    QTest::newRow("name without value")
        << rku << "set Line02 LineName  "
        << "LineName needs a value; write \"\" for an empty one: set Line02 LineName \"\"";
    // The example reuses the row and field as typed and shows a quoted value with blanks.
    QTest::newRow("quoted value without its closing quote")
        << rku << "set 2 LineName \"  Front desk"
        << "A value in double quotes ends with a double quote, for example: set 2 LineName \"  "
           "Front desk  \"";
    // QStringLiteral keeps the U+FEFF inside the value.
    QTest::newRow("U+FEFF in a name")
        << rku << QStringLiteral("set 1 LineName Desk\uFEFF1")
        << "LineName does not accept this text: The invisible character U+FEFF cannot be used "
           "in text: logger.ini's readers take it for a byte-order mark and drop it.";
    // A column that the T1 hides is refused with its own message, not as an unknown field.
    QTest::newRow("hidden type on a T1") << t1 << "set 1 Type Radio"
                                         << "The column Type is not shown for this logger.";
    // Command and field are matched in any case before the hidden-column check refuses the field.
    QTest::newRow("hidden POTS on a T1") << t1 << "SET 1 potsline on"
                                         << "The column PotsLine is not shown for this logger.";
    QTest::newRow("missing arguments") << rku << "set 1"
                                       << "Usage: set ROW FIELD VALUE, for example: set 3 Mode VOX";
    // Each \r in the name is a control character; the message names the first one found.
    QTest::newRow("line break in a name")
        << rku << "set 1 LineName A\r[Zz]\rB"
        << "LineName does not accept this text: The control character U+000D cannot be used "
           "in text.";
    QTest::newRow("escape sequence in a name")
        << rku << "set 1 LineName \x1b]0;x\x07"
        << "LineName does not accept this text: The control character U+001B cannot be used "
           "in text.";
    // The two C1 bytes form one character in UTF-8, named by its code in the message.
    QTest::newRow("C1 control in a name")
        << rku
        << QString::fromUtf8("set 1 LineName a\xC2\x9B"
                             "2J")
        << "LineName does not accept this text: The control character U+009B cannot be used "
           "in text.";
    // A character outside the file's code page is named, and quoted, in the message.
    QTest::newRow("letter outside the code page")
        << rku
        << QString::fromUtf8("set 1 LineName \xC5\x81\xC3\xB3"
                             "d\xC5\xBA")
        << QString::fromUtf8("LineName does not accept this text: The character \"\xC5\x81\" "
                             "(U+0141) cannot be stored in logger.ini, which is in Windows-1252.");
    QTest::newRow("emoji outside the code page")
        << rku << QString::fromUtf8("set 1 LineName Desk \xF0\x9F\x98\x80")
        << QString::fromUtf8("LineName does not accept this text: The character "
                             "\"\xF0\x9F\x98\x80\" (U+1F600) cannot be stored in logger.ini, "
                             "which is in Windows-1252.");
    // show checks its range the way set checks a row.
    QTest::newRow("show, row past the end") << rku << "show 5-30"
                                            << "Row \"30\" does not exist: rows are 1 to 24.";
    QTest::newRow("show, rows the wrong way round")
        << rku << "show 9-3"
        << "Row 9 comes after row 3: show FROM-TO, for example show 1-12.";
    // The command word is matched first; an unknown one lists the commands.
    QTest::newRow("unknown command") << rku << "delete 3"
                                     << "Unknown command \"delete\"; commands: set ROW FIELD "
                                        "VALUE, renumber, help, show [FROM-TO], ok.";
}

void TestConsoleUi::lineSettingsRefusals()
{
    QFETCH(QString, fixture);
    QFETCH(QString, command);
    QFETCH(QString, error);

    // Wide enough for every message on one line.
    TConsole console(QString{}, TInputSource::Terminal, false, 1000);
    console.Load(fixture);
    // Execute is called without ShowLineSettingsModal here, so the test arms the rules itself
    // before sending commands.
    console.Ui.LineSettings().Rules().Arm(*console.Settings);
    // The snapshot and the current row are taken before the command, so the test can show the
    // refusal changed neither.
    const QList<QVariant> before = Snapshot(console.Table);
    const int current = console.Table.RecNo();

    // Execute returns true for a refused command too.
    QVERIFY(console.Ui.LineSettings().Execute(command));
    // The message is the only output; nothing else is printed before or after it.
    QCOMPARE(console.OutputText, error + u'\n');
    QCOMPARE(Snapshot(console.Table), before);
    // A refused set does not move the current row.
    QCOMPARE(console.Table.RecNo(), current);
}

void TestConsoleUi::setAppliesRulesAndPrintsRow()
{
    TConsole console(QString{});
    console.Load(QStringLiteral("rku9a.ini"));
    TConsoleLineSettings &window = console.Ui.LineSettings();
    // Armed so that editing one field sets off the rules that change the others.
    window.Rules().Arm(*console.Settings);

    // Ticking Not Used sets off the Not Used rule, which writes Mode, which
    // sets off the Mode rule.
    QVERIFY(window.Execute(QStringLiteral("set 3 notused ON")));
    // The set moves the current row to the row it changed: shown row 3 is table row 2.
    QCOMPARE(console.Table.RecNo(), 2);
    QCOMPARE(Field(console.Table, 3, TLineField::Mode).toString(), QStringLiteral("Disable"));
    QCOMPARE(Field(console.Table, 3, TLineField::NotUsed).toBool(), true);
    // The chained rules also clear analysis on the line that is no longer used.
    QCOMPARE(Field(console.Table, 3, TLineField::EnableCallAnalysis).toBool(), false);
    // The grid's two header lines, then the row.
    QCOMPARE(console.OutputLines().mid(0, 3),
             QStringList({QStringLiteral("              Line      Line                       "
                                         "Enable    POTS  Not"),
                          QStringLiteral("   #  Line    Name      Type   Mode       Timeout  "
                                         "Analysis  Line  Used"),
                          QStringLiteral(">  3  Line03  Trunk 03  Phone  Disable    20       [ ]  "
                                         "     [ ]   [x]")}));

    // Unticking it on a capable logger with POTS ticked makes a Complex line.
    QVERIFY(window.Execute(QStringLiteral("set 3 PotsLine yes")));
    QVERIFY(window.Execute(QStringLiteral("set 3 NotUsed off")));
    // The rules write a Complex line's mode, timeout and trigger level together.
    QCOMPARE(Field(console.Table, 3, TLineField::Mode).toString(), QStringLiteral("Complex"));
    QCOMPARE(Field(console.Table, 3, TLineField::Timeout).toInt(), 4);
    QCOMPARE(Field(console.Table, 3, TLineField::TriggerLevel).toInt(), -15);

    // Values as the editors take them: clamped (and saying so), completed,
    // text with blanks.
    console.OutputText.clear();
    // A timeout above 99 is stored as 99, and the output says so first.
    QVERIFY(window.Execute(QStringLiteral("set 4 Timeout 150")));
    QCOMPARE(Field(console.Table, 4, TLineField::Timeout).toInt(), 99);
    QVERIFY(console.OutputText.startsWith(QStringLiteral("Timeout 150 is above 99: set to 99\n")));
    // A negative timeout is stored as 0.
    QVERIFY(window.Execute(QStringLiteral("set 4 Timeout -7")));
    QCOMPARE(Field(console.Table, 4, TLineField::Timeout).toInt(), 0);
    QVERIFY(console.OutputText.contains(QStringLiteral("\nTimeout -7 is below 0: set to 0\n")));
    // "r" is completed to Radio, and the change of type also writes a new timeout.
    QVERIFY(window.Execute(QStringLiteral("set 4 Type r")));
    QCOMPARE(Field(console.Table, 4, TLineField::Type).toString(), QStringLiteral("Radio"));
    QCOMPARE(Field(console.Table, 4, TLineField::Timeout).toInt(), 10);
    // An unquoted value loses its blanks at both ends but keeps the comma and the blank inside.
    QVERIFY(window.Execute(QStringLiteral("set 5 LineName   Front desk, east  ")));
    QCOMPARE(Field(console.Table, 5, TLineField::LineName).toString(),
             QStringLiteral("Front desk, east"));
    // The last set was to shown row 5, so that is the current row.
    QCOMPARE(console.Table.RecNo(), 4);
}

// ROW as its label, FIELD as its name or its column title in any case and
// spacing, quoted or not.
void TestConsoleUi::setNamesRowsAndFieldsAsShown_data()
{
    // row counts from 1, as the grid shows it; field is a TLineField as int; value is what the
    // table holds afterwards.
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("field");
    QTest::addColumn<QVariant>("value");

    // Converts a field to the int that the column holds.
    const auto f = [](TLineField field) { return int(field); };
    QTest::newRow("label") << "set Line05 NotUsed on" << 5 << f(TLineField::NotUsed)
                           << QVariant(true);
    // The label is matched in any case, and a two-word title may be quoted.
    QTest::newRow("label in any case, quoted title")
        << "set line07 \"Not Used\" on" << 7 << f(TLineField::NotUsed) << QVariant(true);
    QTest::newRow("title in lower case")
        << "set 3 not used on" << 3 << f(TLineField::NotUsed) << QVariant(true);
    // Runs of blanks inside a title count as one.
    QTest::newRow("title with extra blanks")
        << "set 3 POTS   line   yes" << 3 << f(TLineField::PotsLine) << QVariant(true);
    // The field is matched on its two-word title, and the rest of the line is the value.
    QTest::newRow("two-word title, value with blanks")
        << "set 3 Line Name Front desk" << 3 << f(TLineField::LineName)
        << QVariant(QStringLiteral("Front desk"));
    // "LineName" already names the field, so "Name Two" is taken whole as the value and not read
    // as part of a title.
    QTest::newRow("value that begins like a title")
        << "set 4 LineName Name Two" << 4 << f(TLineField::LineName)
        << QVariant(QStringLiteral("Name Two"));
    QTest::newRow("Line Type") << "set 6 line type radio" << 6 << f(TLineField::Type)
                               << QVariant(QStringLiteral("Radio"));
    // Single quotes also group a title's words.
    QTest::newRow("Enable Analysis") << "set 2 'Enable Analysis' off" << 2
                                     << f(TLineField::EnableCallAnalysis) << QVariant(false);
    // A value in double quotes is taken as it stands between them; one
    // without is the rest of the line, its blanks at the ends dropped.
    const auto name = [](const QString &text) { return QVariant(text); };
    QTest::newRow("quoted value keeps its blanks")
        << "set 2 LineName \"  a  \"" << 2 << f(TLineField::LineName) << name("  a  ");
    QTest::newRow("quoted value loses its quotes")
        << "set 3 LineName \"b\"" << 3 << f(TLineField::LineName) << name("b");
    // Empty quotes leave the name null, not an empty string.
    QTest::newRow("empty quotes empty the name")
        << "set 3 LineName \"\"" << 3 << f(TLineField::LineName) << QVariant();
    // Only the outermost quotes are removed, so the inner ones are kept.
    QTest::newRow("quotes inside quoted value")
        << "set 3 Line Name \"\"Desk\" 5\"" << 3 << f(TLineField::LineName) << name("\"Desk\" 5");
    QTest::newRow("quoted title, quoted value")
        << "set 3 \"Line Name\" \" x\"" << 3 << f(TLineField::LineName) << name(" x");
    // Tabs are dropped at the value's ends as blanks are.
    QTest::newRow("unquoted value: tabs and blanks at its ends dropped")
        << "set 3 LineName \t Front  desk \t" << 3 << f(TLineField::LineName)
        << name("Front  desk");
    // Tabs part the words as blanks do.
    QTest::newRow("tabs between the words")
        << "set\t3\tLineName\tFront desk" << 3 << f(TLineField::LineName) << name("Front desk");
    // An unquoted value keeps a quote that does not start it.
    QTest::newRow("unquoted value: quote inside kept")
        << "set 3 LineName 5\" Desk" << 3 << f(TLineField::LineName) << name("5\" Desk");
    // A no-break space is not trimmed as a blank.
    QTest::newRow("no-break space is no blank")
        << QStringLiteral("set 3 LineName \u00A0x\u00A0") << 3 << f(TLineField::LineName)
        << name(QStringLiteral("\u00A0x\u00A0"));
    // A choice may be quoted too.
    QTest::newRow("quoted mode") << "set 3 Mode \"Disable\"" << 3 << f(TLineField::Mode)
                                 << name("Disable");
}

void TestConsoleUi::setNamesRowsAndFieldsAsShown()
{
    QFETCH(QString, command);
    QFETCH(int, row);
    QFETCH(int, field);
    QFETCH(QVariant, value);

    TConsole console(QString{});
    console.Load(QStringLiteral("rku9a.ini"));
    console.Ui.LineSettings().Rules().Arm(*console.Settings);
    // Each row's command must be accepted before the table is checked.
    QVERIFY(console.Ui.LineSettings().Execute(command));
    // The row the command named becomes the current row.
    QCOMPARE(console.Table.RecNo(), row - 1);
    QCOMPARE(Field(console.Table, row, TLineField(field)), value);
}

// The grid fits the terminal: the titles go on two lines, then the name
// column narrows, then the titles are shortened (and explained above them),
// the check boxes take one character and single blanks part the columns; a
// longer name is cut with an ellipsis, and every row stays one line.
void TestConsoleUi::gridFitsTheWidth_data()
{
    // width is the terminal width; header is the titles' last line; firstRow is the row printed
    // right after it.
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("header"); // the titles' last line
    QTest::addColumn<QString>("firstRow");

    // At 132 columns the titles fit on one line and the whole name fits.
    QTest::newRow("wide") << 132
                          << "   #  Line    Line Name                       Line Type  Mode       "
                             "Timeout  Enable Analysis  POTS Line  Not Used"
                          << ">  1  Line01  Reception and front desk, east  Phone      VOX        "
                             "20       [ ]              [ ]        [ ]";
    // At 80 columns the titles take two lines, the last of which is checked, and the name column
    // narrows, so the name is cut with an ellipsis.
    QTest::newRow("80 columns")
        << 80 << "   #  Line    Name               Type   Mode       Timeout  Analysis  Line  Used"
        << QString::fromUtf8(">  1  Line01  Reception and fr\xE2\x80\xA6  "
                             "Phone  VOX        20       [ ]       [ ]   [ ]");
    // At 66 columns the titles shrink to letters, single blanks part the columns, and a check box
    // is shown as one character.
    QTest::newRow("too narrow for the two-line titles")
        << 66 << "  # Line   Name                           Type  Mode      T  A P N"
        << "> 1 Line01 Reception and front desk, east Phone VOX       20 - - -";
    // At 40 columns the name column shrinks further, to three letters and the ellipsis.
    QTest::newRow("40 columns") << 40 << "  # Line   Name Type  Mode      T  A P N"
                                << QString::fromUtf8(
                                       "> 1 Line01 Rec\xE2\x80\xA6 Phone VOX       20 - - -");
}

void TestConsoleUi::gridFitsTheWidth()
{
    QFETCH(int, width);
    QFETCH(QString, header);
    QFETCH(QString, firstRow);

    TConsole console(QString{}, TInputSource::Script, false, width);
    console.Load(QStringLiteral("rku9a.ini"));
    console.Ui.LineSettings().Rules().Arm(*console.Settings);
    // ApplyEdit changes the current row, so row 1 is made current first.
    console.Table.MoveTo(0);
    // The long name is the one that each width has to fit or cut.
    console.Ui.LineSettings().Rules().ApplyEdit(TLineField::LineName,
                                                QStringLiteral("Reception and front desk, east"));
    console.Ui.LineSettings().PrintGrid();
    const QStringList lines = console.OutputLines();
    // Any title and explanation lines come before the header and are not counted.
    const qsizetype at = lines.indexOf(header);
    QVERIFY2(at >= 0, qPrintable(console.OutputText));
    QCOMPARE(lines.at(at + 1), firstRow);
    // After the header come the 24 rows and the empty entry left by the final line break, so the
    // output ends with the grid.
    QCOMPARE(lines.size(), at + 1 + 24 + 1);
    // Every line of the output, the explanations above the titles included, fits the width.
    for (const QString &line : lines)
        QVERIFY2(line.size() <= width, qPrintable(line));
}

// show N and show FROM-TO print those rows under the titles, rows named as
// set names them.
void TestConsoleUi::showPrintsRows_data()
{
    // first and last are the shown row numbers that the command should print.
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");

    QTest::newRow("the whole grid") << "show" << 1 << 24;
    QTest::newRow("one row") << "show 5" << 5 << 5;
    QTest::newRow("a range") << "show 3-6" << 3 << 6;
    // Blanks around the dash are allowed.
    QTest::newRow("blanks around the dash") << "show 20 - 24" << 20 << 24;
    // A label may start the range, in any case, and a missing end runs to the last row.
    QTest::newRow("from a label to the end") << "SHOW line22-" << 22 << 24;
    // A missing start begins at row 1.
    QTest::newRow("from the start") << "show -2" << 1 << 2;
}

void TestConsoleUi::showPrintsRows()
{
    QFETCH(QString, command);
    QFETCH(int, first);
    QFETCH(int, last);

    TConsole console(QString{});
    console.Load(QStringLiteral("rku9a.ini"));
    // Without Load being followed by Arm, show still prints, since it changes nothing.
    QVERIFY(console.Ui.LineSettings().Execute(command));
    const QStringList lines = console.OutputLines();
    // The second title line starts with the row number, label and name titles.
    QVERIFY(lines.at(1).startsWith(QStringLiteral("   #  Line    Name")));
    // Two title lines, the requested rows, and the empty entry after the last line break.
    QCOMPARE(lines.size(), 2 + (last - first + 1) + 1);
    // Each row's expected start is built like this: row 5 gives "   5  Line05", and row 1 gives "
    // 1  Line01" with its first character replaced by ">" because row 1 is still the current row.
    for (int row = first; row <= last; ++row)
        QVERIFY2(lines.at(2 + row - first)
                     .startsWith(QStringLiteral("%1  Line%2")
                                     .arg(row, 4)
                                     .arg(row, 2, 10, QLatin1Char('0'))
                                     .replace(0, 1, row == 1 ? u'>' : u' ')),
                 qPrintable(console.OutputText));
}

// Refusals and the help break at blanks to fit the width, never inside a
// word nor inside a quoted value that fits a line, and change no other blank;
// an indented line keeps its indent. The help's tables keep their columns
// where there is room, and stack each term above its description where not.
void TestConsoleUi::textsWrapAtBlanks()
{
    // Width 30, with terminal input so that refusals are printed.
    TConsole console(QString{}, TInputSource::Terminal, false, 30);
    console.Load(QStringLiteral("rku9a.ini"));
    QVERIFY(console.Ui.LineSettings().Execute(QStringLiteral("set 1 Mode Loud")));
    const QString refusal = QStringLiteral(
        "Mode does not accept \"Loud\": VOX, Disable, LoopStart, Complex, External.");
    // The message breaks at blanks into three lines, none of which is longer than 30.
    QCOMPARE(console.OutputLines(), QStringList({QStringLiteral("Mode does not accept \"Loud\":"),
                                                 QStringLiteral("VOX, Disable, LoopStart,"),
                                                 QStringLiteral("Complex, External."), QString()}));
    // Joining the lines back gives the message unchanged, so only the blanks where lines broke
    // were changed.
    QCOMPARE(console.OutputText.simplified(), refusal);

    console.OutputText.clear();
    QVERIFY(console.Ui.LineSettings().Execute(QStringLiteral("help")));
    for (const QString &line : console.OutputLines()) {
        // Longer only when it is one word.
        QVERIFY2(line.size() <= 30 || !line.trimmed().contains(u' '), qPrintable(line));
    }
    // At this width the term goes on its own line, indented by two, and its description follows
    // below it, indented by six.
    QVERIFY2(console.OutputText.contains(QStringLiteral("\n  set ROW FIELD VALUE\n"
                                                        "      change a field; ROW: a\n"
                                                        "      row number or label\n"
                                                        "      (Line05);\n"
                                                        "      FIELD: a name or column\n")),
             qPrintable(console.OutputText));
    QVERIFY(
        console.OutputText.contains(QStringLiteral("\n  Mode\n      VOX, Disable, LoopStart,\n")));

    console.OutputText.clear();
    // An unfinished quoted value earns the example message.
    QVERIFY(console.Ui.LineSettings().Execute(QStringLiteral("set 1 LineName \"abc")));
    // The quoted example fits a line, so it moves whole to the next line instead of breaking
    // inside its quotes.
    QCOMPARE(console.OutputLines().mid(2, 2),
             QStringList({QStringLiteral("example: set 1 LineName"),
                          QStringLiteral("\"  Front desk  \"")}));
    console.OutputText.clear();
    // The blanks inside the quoted value are printed as they are.
    QVERIFY(console.Ui.LineSettings().Execute(QStringLiteral("set 1 Mode \"a  b\"")));
    QCOMPARE(console.OutputLines().first(), QStringLiteral("Mode does not accept \"a  b\":"));

    // Wide enough for two columns: a description goes on in its column.
    TConsole wider(QString{}, TInputSource::Terminal, false, 60);
    wider.Load(QStringLiteral("rku9a.ini"));
    QVERIFY(wider.Ui.LineSettings().Execute(QStringLiteral("help")));
    QVERIFY2(wider.OutputText.contains(
                 QStringLiteral("\n                       (\"  Front desk  \" keeps its blanks,\n"
                                "                       \"\" is empty)\n")),
             qPrintable(wider.OutputText));
}

void TestConsoleUi::completion_data()
{
    // replacement is what the typed word becomes; choices are listed only when the word cannot
    // grow.
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QStringList>("choices");

    const QStringList commands = {"set", "renumber", "help", "show", "ok"};
    const QStringList modes = {"VOX", "Disable", "LoopStart", "Complex", "External"};
    // A single match is completed and followed by a blank, ready for the next word.
    QTest::newRow("one match, and a blank after it")
        << "re" << commands << "renumber " << QStringList();
    // Matching ignores case, and the candidate's own case is used.
    QTest::newRow("letter case aside") << "loo" << modes << "LoopStart " << QStringList();
    // Trace: "l" matches all three labels, whose common start is "Line", so the word grows to
    // "Line" without a blank and nothing is listed.
    QTest::newRow("the part several share")
        << "l" << QStringList{"Line10", "Line11", "Line02"} << "Line" << QStringList();
    // "set" and "show" share only "s", which is already typed, so nothing is replaced and both are
    // listed.
    QTest::newRow("nothing more shared: listed")
        << "s" << commands << "" << QStringList{"set", "show"};
    // An empty word matches every candidate, and they share nothing, so all are listed in their
    // order.
    QTest::newRow("an empty word lists all") << "" << modes << "" << modes;
    QTest::newRow("no match") << "x" << commands << "" << QStringList();
}

void TestConsoleUi::completion()
{
    QFETCH(QString, word);
    QFETCH(QStringList, candidates);
    QFETCH(QString, replacement);
    QFETCH(QStringList, choices);

    // CompleteWord works on the word and list alone, with no console involved.
    const TCompletion completion = CompleteWord(word, candidates);
    QCOMPARE(completion.Replacement, replacement);
    QCOMPARE(completion.Choices, choices);
}

// What Tab offers at "Lines> " after the words typed before it.
void TestConsoleUi::lineSettingsCompletions_data()
{
    // before holds the words already typed ahead of the word being completed; expected is what Tab
    // offers for it.
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("expected");

    const QString rku = QStringLiteral("rku9a.ini");
    QTest::newRow("commands") << rku << QStringList()
                              << QStringList{"set", "renumber", "help", "show", "ok"};
    // The T1 hides Type and PotsLine, so they are not offered as fields.
    QTest::newRow("fields of a T1")
        << "t1.ini" << QStringList{"set", "3"}
        << QStringList{"LineName", "Mode", "Timeout", "EnableCallAnalysis", "NotUsed"};
    // Modes are offered after a row given by its label and the field name in lower case.
    QTest::newRow("modes of the model")
        << rku << QStringList{"set", "Line03", "mode"}
        << QStringList{"VOX", "Disable", "LoopStart", "Complex", "External"};
    // The two-word title "not used" names the check box, whose words offered are on and off.
    QTest::newRow("check box by its title")
        << rku << QStringList{"set", "3", "not", "used"} << QStringList{"on", "off"};
    // The command word is matched in any case.
    QTest::newRow("type") << rku << QStringList{"SET", "3", "Type"}
                          << QStringList{"Phone", "Radio"};
    // Nothing is offered for a number field, or after show.
    QTest::newRow("no choices for a number")
        << rku << QStringList{"set", "3", "Timeout"} << QStringList();
    QTest::newRow("nothing after show") << rku << QStringList{"show"} << QStringList();
}

void TestConsoleUi::lineSettingsCompletions()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, before);
    QFETCH(QStringList, expected);

    TConsole console(QString{});
    console.Load(fixture);
    QCOMPARE(console.Ui.LineSettings().Completions(before), expected);
    // The rows by their labels.
    const QStringList labels = console.Ui.LineSettings().Completions({QStringLiteral("set")});
    QCOMPARE(labels.size(), 24);
    QCOMPARE(labels.first(), QStringLiteral("Line01"));
}

// A save that waits says so at once and once more when it ends; only a
// terminal shows the attempts in between, on one line that is taken away.
void TestConsoleUi::saveThatWaitsSaysSo_data()
{
    // refusals goes to TRefusingWriter; live chooses whether output is shown as on a terminal;
    // expected is the start of the output.
    QTest::addColumn<int>("refusals"); // negative: every write
    QTest::addColumn<bool>("live");
    QTest::addColumn<QString>("expected");

    // The first refusal is reported at once with the writer's message; the 37 s and the counts
    // below are those the save prints.
    const QString waits = QStringLiteral(
        "logger.ini refused the write: write refused; trying again for up to 37 s\n");
    const QString saved = QStringLiteral("Saved logger.ini (backup logger.000).\n");
    // Three refusals, written at the fourth attempt: the wait ends after 3 retries and the save
    // reports success with its backup.
    QTest::newRow("pipe, written at the fourth attempt")
        << 3 << false << waits + "logger.ini: the wait is over after 3 retries (1 s).\n" + saved;
    // Each attempt on a terminal rewrites one line, starting with a carriage return.
    const QString attempt = QStringLiteral("\r  System: attempt %1 of 150 refused: write refused");
    // After attempts 1 and 2, the line is cleared with a carriage return, blanks as long as the
    // attempt text without its leading \r, and another carriage return, and the closing message
    // follows.
    QTest::newRow("terminal, written at the third attempt")
        << 2 << true
        << waits + attempt.arg(1) + attempt.arg(2) + u'\r' +
               QString(attempt.arg(1).size() - 1, u' ') + u'\r' +
               "logger.ini: the wait is over after 2 retries (1 s).\n" + saved;
    // A writer that refuses everything, the flush included, wears out the retries, and an error
    // box follows.
    QTest::newRow("pipe, given up")
        << -1 << false
        << waits + "logger.ini: the wait is over after 149 retries (37 s).\n" +
               "\nError\nThe settings could not be completely saved to logger.ini.\n";
    // With no refusal nothing waits, so only the saved line is printed.
    QTest::newRow("pipe, no wait") << 0 << false << saved;
}

void TestConsoleUi::saveThatWaitsSaysSo()
{
    QFETCH(int, refusals);
    QFETCH(bool, live);
    QFETCH(QString, expected);

    // The save writes a copy in a temporary folder, which is removed with the test.
    const QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("logger.ini"));
    // The fixture is copied in so that the save starts from a real file.
    QVERIFY(WriteBytes(ini, Fixture(QStringLiteral("rku9a.ini"))));
    TConsole console(QString{});
    // Live output turns on the per-attempt line.
    console.Io.SetLiveOutput(live);
    TMainLogic logic(console.Ui, console.Table);
    // The logic's file name and settings both point at the copy.
    logic.IniFileName = ini;
    logic.Settings = std::make_unique<TLoggerSettings>(console.Table, ini);
    // Each writer the settings ask for is a new TRefusingWriter built with the row's count.
    logic.Settings->WriterFactory = [refusals](const QString &) {
        return std::make_unique<TRefusingWriter>(refusals);
    };
    // Kept alive for the whole save.
    const TPauseRecorder pauses;
    logic.BtnSaveChangesClick();
    // Only the start is compared, since further output is not part of the row.
    QVERIFY2(console.OutputText.startsWith(expected), qPrintable(console.OutputText));
}

void TestConsoleUi::t1GridHidesColumns_data()
{
    // isdnPri is written into the loaded settings before the grid is printed.
    QTest::addColumn<int>("isdnPri");
    QTest::addColumn<QString>("header");
    QTest::newRow("standard T1")
        << 0 << "   #  Line    Line Name  Mode     Timeout  Enable Analysis  Not Used";
    // On an ISDN PRI T1 the analysis column is hidden as well.
    QTest::newRow("ISDN PRI T1") << 1 << "   #  Line    Line Name  Mode     Timeout  Not Used";
}

void TestConsoleUi::t1GridHidesColumns()
{
    QFETCH(int, isdnPri);
    QFETCH(QString, header);

    TConsole console(QString{});
    console.Load(QStringLiteral("t1.ini"));
    // Set after Load, so it overrides what the fixture gave.
    console.Settings->IsdnPri = isdnPri;
    console.Ui.LineSettings().PrintGrid();
    const QStringList lines = console.OutputLines();
    // On the T1 the titles fit one line at the default width.
    QCOMPARE(lines.first(), header);
    // One title line, 24 rows, and the empty entry after the last line break.
    QCOMPARE(lines.size(), 1 + 24 + 1); // header, rows, the end of the last line
    QVERIFY(lines.at(1).startsWith(QStringLiteral(">  1  Line01  Trunk 01   VOX")));
    // Row 5 shows Disable in the fixture, and only row 1 carries the current-row mark.
    QVERIFY(lines.at(5).startsWith(QStringLiteral("   5  Line05  Trunk 05   Disable")));
}

void TestConsoleUi::renumber_data()
{
    // input answers the prefix, number and suffix boxes and then OK/Cancel; first and last are the
    // names of rows 1 and 24 afterwards; suffix is what the window keeps.
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("suffix");

    // Three empty lines take the offered Line, 01 and an empty suffix, and "o" answers OK.
    QTest::newRow("offered values") << "\n\n\no\n"
                                    << "Line01"
                                    << "Line24"
                                    << "";
    // Trace: starting at 007 with three digits, row 24 gets 7 + 23 = 30, so "Ch030-A".
    QTest::newRow("typed values") << "Ch\n007\n-A\nOK\n"
                                  << "Ch007-A"
                                  << "Ch030-A"
                                  << "-A";
    // Trace: the empty prefix takes Line, "123456" and "12a" are refused, "1" is taken, "X" is the
    // suffix, and the empty line and "yes" are refused at OK/Cancel before "ok". Numbering from 1
    // gives 1 to 24 unpadded.
    QTest::newRow("number refused until valid, no default button")
        << "\n123456\n12a\n1\nX\n\nyes\nok\n"
        << "Line1X"
        << "Line24X"
        << "X";
    // "-" empties the prefix and the number, yet the rows are still numbered 1 to 24.
    QTest::newRow("dash empties a box") << "-\n-\n\no\n"
                                        << "1"
                                        << "24"
                                        << "";
    // Blanks at the ends of prefix and suffix are kept, unlike in set's unquoted values.
    QTest::newRow("blanks kept in the text boxes") << "Ch \n007\n -A\no\n"
                                                   << "Ch 007 -A"
                                                   << "Ch 030 -A"
                                                   << " -A";
    // The 26-letter prefix is cut to its first twenty.
    QTest::newRow("prefix cut to twenty characters") << "ABCDEFGHIJKLMNOPQRSTUVWXYZ\n\n\no\n"
                                                     << "ABCDEFGHIJKLMNOPQRST01"
                                                     << "ABCDEFGHIJKLMNOPQRST24"
                                                     << "";
    // Each refusal is one line; the box keeps its value and asks again.
    QTest::newRow("control and foreign characters refused")
        << QString::fromUtf8("A\rB\nCh\n\n\xCE\xA9\n\xC3\xA9\no\n")
        << QString::fromUtf8("Ch01\xC3\xA9") << QString::fromUtf8("Ch24\xC3\xA9")
        << QString::fromUtf8("\xC3\xA9");
    // Cancel leaves the names as loaded but keeps the typed suffix.
    QTest::newRow("cancel") << "Ch\n5\nS\nc\n"
                            << "Trunk 01"
                            << "Trunk 24"
                            << "S";
    // Input ends in the number box, so nothing is renamed and the suffix box was never reached.
    QTest::newRow("end of input in a box") << "Ch\n"
                                           << "Trunk 01"
                                           << "Trunk 24"
                                           << "";
    // Input ends at OK/Cancel after the suffix was taken, so nothing is renamed but the suffix is
    // kept.
    QTest::newRow("end of input at OK/Cancel") << "Ch\n\nS\n"
                                               << "Trunk 01"
                                               << "Trunk 24"
                                               << "S";
}

void TestConsoleUi::renumber()
{
    QFETCH(QString, input);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, suffix);

    // Typed at a terminal, so that a refused box asks again.
    TConsole console(input, TInputSource::Terminal);
    console.Load(QStringLiteral("rku9a.ini"));
    QVERIFY(console.Ui.LineSettings().Execute(QStringLiteral("renumber")));
    // Rows 1 and 24 show both ends of the numbering.
    QCOMPARE(Field(console.Table, 1, TLineField::LineName).toString(), first);
    QCOMPARE(Field(console.Table, 24, TLineField::LineName).toString(), last);
    QCOMPARE(console.Ui.LineSettings().Suffix(), suffix);
}

void TestConsoleUi::renumberRemembersSuffixAfterCancel()
{
    // The script cancels the first showing after P, 9 and _x, then answers the second with three
    // empty lines and "o".
    TConsole console(QStringLiteral("P\n9\n_x\nc\n\n\n\no\n"));
    console.Load(QStringLiteral("rku9a.ini"));
    TConsoleLineSettings &window = console.Ui.LineSettings();
    // A cancelled renumber is still an accepted command.
    QVERIFY(window.Execute(QStringLiteral("renumber")));
    // The command word is matched in any case.
    QVERIFY(window.Execute(QStringLiteral("Renumber")));
    // The second showing offers the defaults again, and the kept suffix.
    QCOMPARE(console.OutputText.count(QStringLiteral("Prefix [Line]: ")), 2);
    QCOMPARE(console.OutputText.count(QStringLiteral("Number [01]: ")), 2);
    // The empty line echoed after the prompt shows that the kept suffix was taken as the default.
    QVERIFY(console.OutputText.contains(QStringLiteral("Suffix [_x]: \n")));
    // Row 2 numbered from 01 with the kept suffix.
    QCOMPARE(Field(console.Table, 2, TLineField::LineName).toString(), QStringLiteral("Line02_x"));
}

void TestConsoleUi::helpPrintsHeadingsAndWrappedText()
{
    // No Load: help prints without settings.
    TConsole console(QString{});
    QVERIFY(console.Ui.LineSettings().Execute(QStringLiteral("HELP")));
    const QStringList lines = console.OutputLines();
    // Each heading is followed by a line of dashes as long as the heading.
    for (const char *heading : {"Enable Call Analysis", "Audio Source Type", "Channel Mode",
                                "Audio Timeout", "POTS Line", "Audio Source Present?"}) {
        const qsizetype at = lines.indexOf(QLatin1String(heading));
        // The heading must exist with a line after it before that line is read.
        QVERIFY2(at >= 0 && at + 1 < lines.size(), heading);
        QCOMPARE(lines[at + 1], QString(qsizetype(qstrlen(heading)), u'-'));
    }
    QVERIFY(lines.contains(QStringLiteral("VOX = Record whenever audio is heard.")));
    QVERIFY(console.OutputText.contains(QStringLiteral("\"Plain Old Telephone Line\"")));
    // Every help line fits 76 characters at the default width.
    for (const QString &line : lines)
        QVERIFY2(line.size() <= 76, qPrintable(line));
}

void TestConsoleUi::lineSettingsWindowArmsAndDisarms()
{
    // The end of input closes the window as Ok does.
    TConsole console(QStringLiteral("show\nset 2 Mode disable\n"));
    // Loaded but not armed: the modal window arms the rules itself.
    console.Load(QStringLiteral("rku9a.ini"));
    TConsoleLineSettings &window = console.Ui.LineSettings();
    // The script's two commands run, and the end of input then closes the window.
    console.Ui.ShowLineSettingsModal(465);
    // Closing the window disarms the rules it armed.
    QVERIFY(!window.Rules().RulesActive);
    // Arming recorded that this logger supports the Complex mode, and closing keeps that.
    QVERIFY(window.Rules().SupportsComplexMode);
    // Setting Mode to Disable ticked Not Used, so the rules were active while the window was open.
    QCOMPARE(Field(console.Table, 2, TLineField::NotUsed).toBool(), true);
    // show and set each print under the titles, as showPrintsRows and setAppliesRulesAndPrintsRow
    // show, so the third set of titles comes from the window itself.
    QCOMPARE(console.OutputText.count(QStringLiteral("   #  Line    Name")), 3);
    // The last prompt met the end of input, which gets its own line end.
    QVERIFY(console.OutputText.endsWith(QStringLiteral("Lines> \n")));
}

// Runs the tests without a GUI application; the moc include supplies the Q_OBJECT code for a class
// declared in this .cpp.
QTEST_GUILESS_MAIN(TestConsoleUi)
#include "tst_consoleui.moc"
