// Scale benchmark driver for the window program: the program's own start-up,
// windows and event loop, with a scripted operator who renumbers the lines,
// saves, runs the wizard (every question answered with its default) and
// closes the main window. Times are taken from the operator's action to the
// next turn of the event loop after the program finished it, which is when
// the window answers again. One line per figure on standard output:
//
//   responsive_ns N      CLOCK_MONOTONIC time at which the main window first
//                        answered after start-up (the caller knows the launch)
//   lines_open_ms X      Rename Lines to the line settings window
//   renumber_ms X        renumbering every line from the dialog's OK
//   save_ms X            Save Changes
//   save_peak_kb N       peak resident memory during the save above the
//                        resident memory before it
//   wizard_first_ms X    Run Wizard to the first question or notice
//   wizard_last_ms X     last answer to the line settings window
//   wizard_busy_ms X     every stretch in which the wizard held the event loop
//   wizard_gap_max_ms X  the longest of them
//
// Run with WINEPREFIX naming a prefix whose logger.ini may be changed.

#include "app/frmmain.h"
#include "app/startup.h"
#include "dialogs/messagedialog.h"
#include "lines/fmlines.h"
#include "lines/fmrenumber.h"
#include "settings/dmmain.h"
#include "settings/linetable.h"

#include "residentmemory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <time.h>

namespace {

void Report(const char *name, double value)
{
    std::printf("%s %.1f\n", name, value);
    std::fflush(stdout);
}

qint64 MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double MsSince(qint64 startNs)
{
    return double(MonotonicNs() - startNs) / 1e6;
}

// Calls done() on the first turn of the event loop at which ready() holds.
void WhenReady(std::function<bool()> ready, std::function<void()> done)
{
    auto *poll = new QTimer(qApp);
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, ready = std::move(ready), done] {
        if (!ready())
            return;
        poll->stop();
        poll->deleteLater();
        done();
    });
    poll->start();
}

// What Enter does in a question: its default button.
void PressDefault(QWidget *dialog)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->isDefault()) {
            button->click();
            return;
        }
}

void Later(std::function<void()> step)
{
    QTimer::singleShot(0, qApp, std::move(step));
}

class TOperator : public QObject
{
public:
    enum class TStage { Start, Renumber, Save, Wizard, Done };

    void Begin()
    {
        qApp->installEventFilter(this);
        WhenReady([] { return FrmMain && !FrmMain->EdtSModel->text().isEmpty(); },
                  [this] {
                      std::printf("responsive_ns %lld\n", static_cast<long long>(MonotonicNs()));
                      std::fflush(stdout);
                      Later([this] { Renumber(); });
                  });
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Show && object->isWidgetType() &&
            static_cast<QWidget *>(object)->isWindow())
            Shown(static_cast<QWidget *>(object));
        return false;
    }

private:
    void Shown(QWidget *window)
    {
        if (m_stage == TStage::Renumber && window == FrmLineSettings)
            Later([this] {
                Report("lines_open_ms", MsSince(m_openStart));
                FrmLineSettings->Button1->click();
            });
        else if (m_stage == TStage::Renumber && window == FrmRenumber)
            Later([this] { PressRenumberOk(); });
        else if (m_stage == TStage::Wizard && qobject_cast<TMessageDialog *>(window))
            WizardStop(window, false);
        else if (m_stage == TStage::Wizard && window == FrmLineSettings)
            WizardStop(window, true);
    }

    void Renumber()
    {
        m_stage = TStage::Renumber;
        m_openStart = MonotonicNs();
        FrmMain->BtnRenameLines->click();
        Later([this] { Save(); });
    }

    void PressRenumberOk()
    {
        TLineTable &table = DtmMain->MTblLines;
        const QString last =
            QStringLiteral("Bench%1").arg(table.RowCount(), 5, 10, QLatin1Char('0'));
        FrmRenumber->EdtPrefix->setText(QStringLiteral("Bench"));
        FrmRenumber->EdtNumber->setText(QStringLiteral("00001"));
        const qint64 start = MonotonicNs();
        WhenReady(
            [&table, last] {
                return !FrmRenumber->isVisible() &&
                       table.Value(table.RowCount() - 1, TLineField::LineName).toString() == last;
            },
            [start] {
                Report("renumber_ms", MsSince(start));
                FrmLineSettings->done(QDialog::Accepted);
            });
        FrmRenumber->BtnOK->click();
    }

    void Save()
    {
        m_stage = TStage::Save;
        const qint64 before = StatusKb("VmRSS");
        ResetPeakMemory();
        const qint64 start = MonotonicNs();
        m_saved = false;
        WhenReady([this] { return m_saved; },
                  [this, start, before] {
                      Report("save_ms", MsSince(start));
                      Report("save_peak_kb", double(StatusKb("VmHWM") - before));
                      Later([this] { Wizard(); });
                  });
        FrmMain->BtnSaveChanges->click();
        m_saved = true;
    }

    void Wizard()
    {
        m_stage = TStage::Wizard;
        m_wizardStart = m_lastAnswer = MonotonicNs();
        FrmMain->BtnRunWizard->click();
        m_stage = TStage::Done;
        Report("wizard_first_ms", m_firstMs);
        Report("wizard_last_ms", m_lastMs);
        Report("wizard_busy_ms", m_busyMs);
        Report("wizard_gap_max_ms", m_gapMaxMs);
        Later([] { FrmMain->close(); });
    }

    // A window of the wizard is up: the stretch since the last answer ends.
    void WizardStop(QWidget *window, bool last)
    {
        const double gap = MsSince(m_lastAnswer);
        if (m_lastAnswer == m_wizardStart)
            m_firstMs = gap;
        if (last)
            m_lastMs = gap;
        m_busyMs += gap;
        m_gapMaxMs = std::max(m_gapMaxMs, gap);
        Later([this, window, last] {
            m_lastAnswer = MonotonicNs();
            if (last)
                FrmLineSettings->done(QDialog::Accepted);
            else
                PressDefault(window);
        });
    }

    TStage m_stage = TStage::Start;
    bool m_saved = false;
    qint64 m_openStart = 0;
    qint64 m_wizardStart = 0;
    qint64 m_lastAnswer = 0;
    double m_firstMs = 0;
    double m_lastMs = 0;
    double m_busyMs = 0;
    double m_gapMaxMs = 0;
};

void StartOperator()
{
    auto *scripted = new TOperator;
    scripted->setParent(qApp);
    scripted->Begin();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartOperator)

int main(int argc, char *argv[])
{
    return RunGui(argc, argv).value_or(1);
}
