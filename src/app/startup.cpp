#include "app/startup.h"

#include "app/frmmain.h"
#include "dialogs/messagedialog.h"
#include "lines/fmhelp.h"
#include "lines/fmlines.h"
#include "lines/fmrenumber.h"
#include "platform/apperror.h"
#include "platform/systemcalls.h"
#include "settings/dmmain.h"
#include "settings/hourglass.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <exception>
#include <memory>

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

} // namespace

void InstallGuiHooks()
{
    // Every guard announces itself, only the last one's end is announced:
    // keep one override cursor however deep the guards nest.
    THourglass::SetCursorHook([shown = false](bool busy) mutable {
        if (busy && !shown)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else if (!busy && shown)
            QGuiApplication::restoreOverrideCursor();
        shown = busy;
    });
    Platform::SetSleepHook([](int milliseconds) {
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    });
}

void RemoveGuiHooks()
{
    THourglass::SetCursorHook({});
    Platform::SetSleepHook({});
}

int RunGui(int &argc, char **argv)
{
    QApplication app(argc, argv);
    // Closing the main window ends the program, whatever else is open.
    QApplication::setQuitOnLastWindowClosed(false);
    int status = 0;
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
