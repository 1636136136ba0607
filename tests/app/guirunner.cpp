// The windowed program with a scripted operator: every modal window is
// answered with its default (Enter) or, for the line settings window, closed;
// each one is reported on standard output. The program's exit status is
// passed on. Every disk measures as LW_TEST_DISK_MB says: "size,free".

#include "app/frmmain.h"
#include "app/startup.h"
#include "dialogs/messagedialog.h"
#include "lines/fmhelp.h"
#include "lines/fmlines.h"
#include "lines/fmrenumber.h"
#include "platform/diskspace.h"
#include "settings/dmmain.h"
#include "settings/linetable.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

void Report(const QString &line)
{
    std::printf("%s\n", qPrintable(QString(line).replace(u'\n', QStringLiteral("\\n"))));
    std::fflush(stdout);
}

void AnswerModalWindows()
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        const bool allExist = DtmMain && FrmMain && FrmLineSettings && FrmRenumber && FrmHelp;
        if (auto *dialog = qobject_cast<TMessageDialog *>(modal)) {
            Report(QStringLiteral("%1%2: %3")
                       .arg(allExist ? QString() : QStringLiteral("(too early) "),
                            dialog->windowTitle(),
                            dialog->findChild<QLabel *>(QStringLiteral("Message"))->text()));
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
        } else if (modal == FrmLineSettings) {
            Report(QStringLiteral("line settings window, height %1")
                       .arg(FrmLineSettings->frameGeometry().height()));
            FrmLineSettings->done(QDialog::Accepted);
        }
    });
    timer->start();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(AnswerModalWindows)

int main(int argc, char *argv[])
{
    const QStringList disk = qEnvironmentVariable("LW_TEST_DISK_MB").split(u',');
    if (disk.size() == 2) {
        const TVolumeAnswer figures = MegabyteVolume(disk[0].toLongLong(), disk[1].toLongLong());
        Platform::SetVolumeMeasurer([figures](const QString &) { return figures; });
    }
    const int status = RunGui(argc, argv).value_or(-1);
    Report(QStringLiteral("exit %1").arg(status));
    return status;
}
