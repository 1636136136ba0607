#include "app/startup.h"

#include "app/exitstatus.h"
#include "app/frmmain.h"
#include "app/textutil.h"
#include "dialogs/messagedialog.h"
#include "dialogs/savewaitdialog.h"
#include "lines/fmhelp.h"
#include "lines/fmlines.h"
#include "lines/fmrenumber.h"
#include "platform/apperror.h"
#include "platform/systemcalls.h"
#include "settings/dmmain.h"
#include "settings/hourglass.h"
#include "settings/linetable.h"
#include "settings/retryrule.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace {

void ShowError(const QString &message)
{
    ShowMessageDialog(nullptr, message, TDialogType::Error, TButton::Ok, TButton::Ok);
}

// Resets a process-wide pointer when the object it names goes.
template <typename T> struct TGlobalReset
{
    T *&Global;
    ~TGlobalReset() { Global = nullptr; }
};

// A platform plugin that opens without any display. The program tries it
// after the real ones: started on it, no window system could be opened.
constexpr char NoDisplayPlatform[] = "minimal";

// The window systems to try, in order: the one asked for in QT_QPA_PLATFORM,
// otherwise X11 before Wayland (the windows are placed by position, which
// only X11 allows), then the stand-in that always opens.
QByteArray PlatformsToTry()
{
    QByteArray platforms = qgetenv("QT_QPA_PLATFORM");
    if (platforms.isEmpty()) {
        if (!qEnvironmentVariableIsEmpty("DISPLAY"))
            platforms = "xcb";
        if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            platforms += platforms.isEmpty() ? "wayland" : ";wayland";
    }
    return platforms.isEmpty() ? QByteArray(NoDisplayPlatform)
                               : platforms + ';' + NoDisplayPlatform;
}

// Holds back what is said while the application opens the window-system
// plugins: passed on when one opened; when none did, what the plugins said
// first is the reason. A fatal message goes out at once, with all before it.
class TPlatformMessages
{
public:
    TPlatformMessages() { s_previous = qInstallMessageHandler(Handle); }
    ~TPlatformMessages() { qInstallMessageHandler(s_previous); }
    TPlatformMessages(const TPlatformMessages &) = delete;
    TPlatformMessages &operator=(const TPlatformMessages &) = delete;

    // Hands the messages held back to the handler before.
    static void PassOn()
    {
        for (const THeld &held : std::as_const(s_held)) {
            const QMessageLogContext context(nullptr, 0, nullptr, held.Category.constData());
            s_previous(held.Type, context, held.Text);
        }
        s_held.clear();
    }
    QString Reason() const
    {
        for (const THeld &held : std::as_const(s_held))
            if (held.Category.startsWith("qt.qpa"))
                return held.Text;
        return s_held.isEmpty() ? QString() : s_held.first().Text;
    }

private:
    struct THeld
    {
        QtMsgType Type;
        QByteArray Category;
        QString Text;
    };
    static void Handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        s_held.append({type, QByteArray(context.category), text});
        if (type == QtFatalMsg)
            PassOn();
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline QList<THeld> s_held;
};

// The window a load shows while it waits for a steady read of logger.ini.
QPointer<TSaveWaitDialog> &LoadWaitWindow()
{
    static QPointer<TSaveWaitDialog> window;
    return window;
}

} // namespace

void InstallGuiHooks()
{
    // Over the main window, once it exists; the load's end takes it away.
    SetLoadWaitObserver({[](const TRetryWait &wait) {
                             QPointer<TSaveWaitDialog> &window = LoadWaitWindow();
                             if (!window)
                                 window = new TSaveWaitDialog(FrmMain);
                             window->ShowWait(wait.Unit, wait.Attempt, wait.MaxAttempts,
                                              wait.Reason, true);
                         },
                         [] { delete LoadWaitWindow(); }});
    // Every guard announces itself, only the last one's end is announced:
    // keep one override cursor however deep the guards nest.
    THourglass::SetCursorHook([shown = false](bool busy) mutable {
        if (busy && !shown)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else if (!busy && shown)
            QGuiApplication::restoreOverrideCursor();
        shown = busy;
    });
    Platform::SetSleepHook(PauseKeepingWindowsLive);
}

void PauseKeepingWindowsLive(int milliseconds)
{
    // Input held back would all arrive after the pause, starting what was
    // clicked during the wait: behind a modal window the other windows drop
    // it instead.
    const QEventLoop::ProcessEventsFlags flags = QApplication::activeModalWidget()
                                                     ? QEventLoop::AllEvents
                                                     : QEventLoop::ExcludeUserInputEvents;
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec(flags);
}

void RemoveGuiHooks()
{
    SetLoadWaitObserver({});
    delete LoadWaitWindow();
    THourglass::SetCursorHook({});
    Platform::SetSleepHook({});
}

std::optional<int> RunGui(int &argc, char **argv)
{
    const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", PlatformsToTry());
    std::optional<TPlatformMessages> messages(std::in_place);
    QApplication app(argc, argv);
    if (asked.isEmpty())
        qunsetenv("QT_QPA_PLATFORM");
    else
        qputenv("QT_QPA_PLATFORM", asked);
    if (QGuiApplication::platformName() == QLatin1StringView(NoDisplayPlatform) &&
        !asked.split(';').contains(NoDisplayPlatform)) {
        const QString reason = messages->Reason();
        messages.reset();
        std::fprintf(
            stderr, "logger-wizard: no window can be opened%s; using the terminal\n",
            reason.isEmpty() ? "" : qPrintable(PrintableText(QStringLiteral(" (%1)").arg(reason))));
        return std::nullopt;
    }
    messages->PassOn();
    messages.reset();
    // Closing the main window ends the program, whatever else is open.
    QApplication::setQuitOnLastWindowClosed(false);
    int status = DoneExitStatus;
    try {
        InstallGuiHooks();
        const QStringList arguments = QCoreApplication::arguments().mid(1);

        // Created in this order, destroyed in the reverse one. The windows
        // belong to the main window, which alone carries the taskbar entry.
        auto dataModule = std::make_unique<TDtmMain>();
        const TGlobalReset<TDtmMain> dataModuleReset{DtmMain};
        DtmMain = dataModule.get();
        auto mainWindow = std::make_unique<TFrmMain>(DtmMain->MTblLines, arguments);
        const TGlobalReset<TFrmMain> mainWindowReset{FrmMain};
        FrmMain = mainWindow.get();
        // Shown as soon as it is built, so that the window system maps and
        // frames it while the hidden windows are built; its start-up work
        // waits for the event loop, which runs once all five exist.
        FrmMain->show();
        auto lineSettings = std::make_unique<TFrmLineSettings>(DtmMain->MTblLines, FrmMain);
        const TGlobalReset<TFrmLineSettings> lineSettingsReset{FrmLineSettings};
        FrmLineSettings = lineSettings.get();
        auto renumber = std::make_unique<TFrmRenumber>(FrmMain);
        const TGlobalReset<TFrmRenumber> renumberReset{FrmRenumber};
        FrmRenumber = renumber.get();
        auto help = std::make_unique<TFrmHelp>(FrmMain);
        const TGlobalReset<TFrmHelp> helpReset{FrmHelp};
        FrmHelp = help.get();

        QObject::connect(FrmMain, &TFrmMain::Closed, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        QApplication::exec();
        status = FrmMain->Logic().ExitCode;
    } catch (const EAppError &error) {
        ShowError(error.Message());
    } catch (const std::exception &error) {
        ShowError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ShowError(QString());
    }
    RemoveGuiHooks();
    return status;
}
