#include "app/consoleui.h"

#include "app/mainlogic.h"
#include "platform/apperror.h"
#include "platform/asciicase.h"
#include "platform/winpath.h"
#include "settings/dmmain.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <array>
#include <exception>

#include <unistd.h>

namespace {

const QString BoldOn = QStringLiteral("\x1b[1m");
const QString BoldOff = QStringLiteral("\x1b[0m");

QString JoinAlternatives(const QStringList &names)
{
    if (names.size() < 2)
        return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") +
           names.last();
}

} // namespace

TConsoleIo::TConsoleIo(QIODevice &input, QTextStream &out, bool echoInput, bool styled)
    : m_in(input), m_out(out), m_echoInput(echoInput), m_styled(styled)
{
}

void TConsoleIo::Print(const QString &text)
{
    for (const QString &line : PrintableText(text).split(u'\n'))
        m_out << line << '\n';
    m_out.flush();
}

void TConsoleIo::PrintBold(const QString &text)
{
    if (!m_styled) {
        Print(text);
        return;
    }
    for (const QString &line : PrintableText(text).split(u'\n'))
        m_out << BoldOn << line << BoldOff << '\n';
    m_out.flush();
}

void TConsoleIo::MessageBox(TDialogType type, const QString &text)
{
    Print();
    PrintBold(DialogTitle(type));
    Print(text);
    QString line;
    ReadLine(QStringLiteral("[OK]? "), line);
}

std::optional<QByteArray> TConsoleIo::ReadInputLine(bool &cut)
{
    // Read in pieces, so that an endless line costs no more memory than
    // the part that is kept.
    std::array<char, 4096> piece{};
    QByteArray bytes;
    cut = false;
    bool anything = false;
    bool ended = false;
    while (!ended) {
        const qint64 read = m_in.readLine(piece.data(), qint64(piece.size()));
        if (read <= 0)
            break;
        anything = true;
        ended = piece[size_t(read - 1)] == '\n';
        const qint64 text = ended ? read - 1 : read;
        // One byte more than a line may hold: the CR of a CR LF.
        const qint64 room = MaxInputLineBytes + 1 - bytes.size();
        bytes.append(piece.data(), qsizetype(std::min(text, room)));
        cut = cut || text > room;
    }
    if (!anything)
        return std::nullopt;
    if (ended && !cut && bytes.endsWith('\r'))
        bytes.chop(1);
    if (bytes.size() > MaxInputLineBytes) {
        bytes.truncate(MaxInputLineBytes);
        cut = true;
    }
    if (cut) {
        // Not in the middle of a character: a sequence the cut left
        // incomplete is dropped whole.
        qsizetype lead = bytes.size() - 1;
        while (lead > 0 && bytes.size() - lead < 4 && (uchar(bytes[lead]) & 0xC0) == 0x80)
            --lead;
        const auto first = uchar(bytes[lead]);
        const qsizetype length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
        if (bytes.size() - lead < length)
            bytes.truncate(lead);
    }
    return bytes;
}

bool TConsoleIo::ReadLine(const QString &prompt, QString &line)
{
    m_out << PrintableText(prompt);
    m_out.flush();
    bool cut = false;
    const std::optional<QByteArray> bytes = m_ended ? std::nullopt : ReadInputLine(cut);
    if (bytes) {
        line = QString::fromUtf8(*bytes);
        // A terminal has echoed the line and its end already.
        if (m_echoInput)
            m_out << PrintableText(line) << '\n';
        if (cut)
            m_out << QStringLiteral("(The line was longer than %1 bytes: the rest of it was "
                                    "ignored.)")
                         .arg(MaxInputLineBytes)
                  << '\n';
        m_out.flush();
        return true;
    }
    // The prompt's line still wants its end.
    m_ended = true;
    line.clear();
    m_out << '\n';
    m_out.flush();
    return false;
}

TConsoleUi::TConsoleUi(TConsoleIo &io, TLineTable &lines, const QStringList &arguments)
    : m_io(io), m_arguments(arguments), m_lineSettings(io, lines)
{
}

void TConsoleUi::SetSettingsSource(std::function<const TLoggerSettings *()> source)
{
    m_lineSettings.SetSettingsSource(std::move(source));
}

TButton TConsoleUi::AskQuestion(const QString &text, TDialogType type, TButtons buttons,
                                TButton defaultButton)
{
    m_io.Print();
    m_io.PrintBold(DialogTitle(type));
    m_io.Print(text);

    QStringList shown;
    QStringList names;
    for (const TButton button : ButtonOrder) {
        if (!buttons.testFlag(button))
            continue;
        const QString name = ButtonName(button);
        names << name;
        shown << (button == defaultButton ? QLatin1Char('[') + name + QLatin1Char(']') : name);
    }
    const QString prompt = shown.join(u'/') + QStringLiteral("? ");
    const bool hasDefault = defaultButton != TButton::None && buttons.testFlag(defaultButton);

    QString line;
    while (m_io.ReadLine(prompt, line)) {
        const QString answer = Platform::LowerAscii(line.trimmed());
        if (answer.isEmpty() && hasDefault)
            return defaultButton;
        // A button's name or its first letter, in any letter case.
        for (const TButton button : ButtonOrder) {
            const QString name = Platform::LowerAscii(ButtonName(button));
            if (buttons.testFlag(button) && (answer == name || answer == name.left(1)))
                return button;
        }
        m_io.Print(QStringLiteral("Please answer ") + JoinAlternatives(names) +
                   QStringLiteral(" (or the first letter)."));
    }
    // The end of input closes the box.
    return TButton::Cancel;
}

TButton TConsoleUi::AskAboutFolder(const QString &text, TDialogType type, TButtons buttons,
                                   TButton defaultButton, const QString &folder)
{
    // The Windows path alone does not say where to look on this machine.
    const QString resolved = Platform::ResolveWindowsPath(folder);
    if (resolved == folder)
        return AskQuestion(text, type, buttons, defaultButton);
    return AskQuestion(text + QStringLiteral("\n(On this machine: ") + resolved + u')', type,
                       buttons, defaultButton);
}

void TConsoleUi::ShowNotice(const QString &text, TDialogType type)
{
    m_io.MessageBox(type, text);
}

void TConsoleUi::CloseMainWindow()
{
    m_closed = true;
}

void TConsoleUi::ShowLineSettingsModal(int /*height*/)
{
    m_lineSettings.Show();
}

int TConsoleUi::ScreenHeight()
{
    // A terminal has no screen in pixels; only window sizes depend on it.
    return 0;
}

void TConsoleUi::ProcessPendingEvents()
{
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::processEvents();
}

bool TConsoleUi::HasCommandLineSwitch(const QString &name)
{
    return HasSwitch(m_arguments, name);
}

void TConsoleUi::SetMainCaption(const QString &caption)
{
    m_caption = caption;
}

void TConsoleUi::ShowMainFields(const QString &appVersion, const QString &modelName,
                                const QString &recordingPath)
{
    m_appVersion = appVersion;
    m_modelName = modelName;
    m_recordingPath = recordingPath;
    // An unattended run never reaches the command loop: the window is shown
    // once here, before the wizard asks anything.
    if (!m_autoWindowShown && HasCommandLineSwitch(QStringLiteral("auto"))) {
        m_autoWindowShown = true;
        PrintMainFields();
    }
}

void TConsoleUi::PrintMainFields()
{
    m_io.Print();
    m_io.PrintBold(m_caption);
    m_io.Print(QStringLiteral("  Application Version: ") + m_appVersion);
    m_io.Print(QStringLiteral("  Logger Model:        ") + m_modelName);
    m_io.Print(QStringLiteral("  Recording Path:      ") + m_recordingPath);
}

void TConsoleUi::PrintMainWindow()
{
    PrintMainFields();
    m_io.Print(QStringLiteral("Commands: wizard (w), lines (l), save (s), exit (x), help"));
}

void TConsoleUi::PrintMainHelp()
{
    m_io.Print(
        QStringLiteral("  wizard, w  Run Wizard: reload logger.ini and ask the set-up questions\n"
                       "  lines, l   Rename Lines: open the line settings\n"
                       "  save, s    Save Changes: write the settings to logger.ini\n"
                       "  exit, x    Exit (asks \"Save Changes?\" after changes)\n"
                       "  help       this list\n"
                       "The end of input closes the window without saving."));
}

void Dispatch(TConsoleIo &io, const std::function<void()> &handler)
{
    QString message;
    try {
        handler();
        return;
    } catch (const EAppError &error) {
        message = error.Message();
    } catch (const std::exception &error) {
        message = QString::fromLocal8Bit(error.what());
    } catch (...) {
        message.clear();
    }
    io.MessageBox(TDialogType::Error, message);
}

int TConsoleUi::RunMainWindow(TMainLogic &logic)
{
    const auto closed = [&] { return m_closed || logic.Closed(); };
    Dispatch(m_io, [&] { logic.WMStartup(); });
    bool showWindow = true;
    while (!closed()) {
        if (showWindow)
            PrintMainWindow();
        showWindow = false;
        QString line;
        if (!m_io.ReadLine(QStringLiteral("Main> "), line))
            break; // the close box: nothing asked, nothing saved
        const QString command = Platform::LowerAscii(line.trimmed());
        if (command.isEmpty())
            continue;
        if (command == u"wizard" || command == u"w") {
            Dispatch(m_io, [&] { logic.BtnRunWizardClick(); });
            showWindow = true;
        } else if (command == u"lines" || command == u"l") {
            Dispatch(m_io, [&] { logic.BtnRenameLinesClick(); });
            showWindow = true;
        } else if (command == u"save" || command == u"s") {
            Dispatch(m_io, [&] { logic.BtnSaveChangesClick(); });
        } else if (command == u"exit" || command == u"x") {
            Dispatch(m_io, [&] { logic.BtnExitClick(); });
        } else if (command == u"help") {
            PrintMainHelp();
        } else {
            m_io.Print(QStringLiteral("Unknown command \"") + line.trimmed() +
                       QStringLiteral("\"; type help for the list of commands."));
        }
    }
    return logic.ExitCode;
}

bool TerminalTakesBold(bool outputIsTerminal)
{
    const QString term = qEnvironmentVariable("TERM");
    return outputIsTerminal && !term.isEmpty() && term != u"dumb" &&
           qEnvironmentVariable("NO_COLOR").isEmpty();
}

int RunConsole(const QStringList &arguments)
{
    if (DtmMain == nullptr)
        DtmMain = new TDtmMain(QCoreApplication::instance()); // lives until the program ends

    QFile input;
    QFile output;
    if (!input.open(stdin, QIODevice::ReadOnly) || !output.open(stdout, QIODevice::WriteOnly))
        return 1;
    QTextStream out(&output);
    TConsoleIo io(input, out, isatty(STDIN_FILENO) == 0,
                  TerminalTakesBold(isatty(STDOUT_FILENO) != 0));

    TConsoleUi ui(io, DtmMain->MTblLines, arguments);
    TMainLogic logic(ui, DtmMain->MTblLines);
    ui.SetSettingsSource([&logic] { return logic.Settings.get(); });
    return ui.RunMainWindow(logic);
}
