// The main window under the offscreen platform: layout, start-up, closing,
// the buttons and the busy cursor.

#include "app/frmmain.h"
#include "app/startup.h"
#include "dialogs/messagedialog.h"
#include "dialogs/savewaitdialog.h"
#include "lines/fmlines.h"
#include "platform/apperror.h"
#include "platform/profilewriter.h"
#include "platform/systemcalls.h"
#include "settings/hourglass.h"
#include "settings/linetable.h"
#include "testmachine.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// Answers every modal window that opens while it lives.
class TModalWatcher
{
public:
    // Polls every 5 ms for the active modal window; the timer also fires inside a modal window's
    // own event loop, so it can answer it.
    explicit TModalWatcher(std::function<void(QWidget *)> answer) : m_answer(std::move(answer))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                // Counts ticks that found a modal window, so one window left open over several
                // ticks is counted more than once; the answer must close it.
                ++Count;
                m_answer(modal);
            }
        });
        // The QTimer member stops when the watcher is destroyed, which ends the answering.
        m_timer.start();
    }
    int Count = 0;

private:
    std::function<void(QWidget *)> m_answer;
    QTimer m_timer;
};

// The main window on a scratch machine, started from the event loop.
struct TWindowRun
{
    TTestMachine Machine;
    TLineTable Lines;
    std::unique_ptr<TFrmMain> Window;

    TWindowRun(const QString &fixture, const QStringList &arguments = {})
    {
        // An empty fixture writes no logger.ini, which gives the no-logger case.
        if (!fixture.isEmpty())
            Machine.PutIni(Fixture(fixture));
        Machine.MakeRecordingFolder();
        Window = std::make_unique<TFrmMain>(Lines, arguments);
        // Set before the window is shown, since start-up runs from the event loop and reads this
        // path.
        Window->Logic().IniFileName = Machine.IniPath();
    }
    bool Start()
    {
        Window->show();
        // Settings becoming non-null is taken as the end of start-up.
        return QTest::qWaitForWindowExposed(Window.get()) &&
               QTest::qWaitFor([this] { return Window->Logic().Settings != nullptr; });
    }
};

} // namespace

class TestFrmMain : public QObject
{
    Q_OBJECT

private slots:
    // The flag is static, so it is reset before each test; otherwise a warning shown in one test
    // would be skipped in the next.
    void init() { TMainLogic::PathWarningShown = false; }

    void windowFrame();
    void controls_data();
    void controls();
    void tabOrder();
    void startupShowsCaptionAndFields();
    void noLoggerWithAutoEnds();
    void closeBoxAsksNothing();
    void saveButtonSaves();
    void errorInAHandlerIsShown();
    void renameLinesOpensTheLineWindow();
    void busyCursorWhileGuarded();
    void saveWaitShowsProgressAndTakesNoInput();
    void loadWaitIsShownUntilTheLoadIsOver();
};

void TestFrmMain::windowFrame()
{
    TLineTable lines;
    TFrmMain window(lines, {});
    QCOMPARE(window.windowTitle(), QStringLiteral("Tavrin Voxenta"));
    QCOMPARE(window.size(), QSize(412, 224));
    // Equal minimum and maximum keep the window at a fixed size.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    const Qt::WindowFlags flags = window.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(window.font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(window.font().pointSize(), 8);
    // Nothing has started yet: start-up waits for the event loop.
    QVERIFY(!window.Logic().Settings);
}

void TestFrmMain::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("geometry");

    QTest::newRow("EdtAppVer") << "EdtAppVer"
                               << "Application Version" << QRect(107, 15, 157, 21);
    QTest::newRow("EdtSModel") << "EdtSModel"
                               << "Logger Model" << QRect(107, 42, 82, 21);
    QTest::newRow("EdtRecordingPath") << "EdtRecordingPath"
                                      << "Recording Path" << QRect(107, 69, 286, 21);
    QTest::newRow("Image1") << "Image1" << QString() << QRect(156, 96, 105, 105);
    QTest::newRow("BtnRunWizard") << "BtnRunWizard"
                                  << "Run &Wizard " << QRect(32, 127, 90, 25);
    QTest::newRow("BtnRenameLines") << "BtnRenameLines"
                                    << "Rename &Lines" << QRect(32, 158, 90, 25);
    QTest::newRow("BtnExit") << "BtnExit"
                             << "E&xit" << QRect(289, 158, 90, 25);
    QTest::newRow("BtnSaveChanges") << "BtnSaveChanges"
                                    << "&Save Changes" << QRect(289, 127, 90, 25);
}

void TestFrmMain::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, geometry);

    TLineTable lines;
    TFrmMain window(lines, {});
    auto *control = window.findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
    if (auto *button = qobject_cast<QPushButton *>(control)) {
        QCOMPARE(button->text(), caption);
        QVERIFY(button->isEnabled());
    } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        QVERIFY(edit->isReadOnly());
        QCOMPARE(edit->focusPolicy(), Qt::NoFocus);
        auto *label = window.findChild<QLabel *>(name + "Label");
        QVERIFY(label);
        QCOMPARE(label->text(), caption);
        // Each field's label sits to the left of its field, on the same top edge.
        QVERIFY(label->geometry().right() < geometry.left());
        QCOMPARE(label->geometry().top(), geometry.top());
    } else {
        auto *image = qobject_cast<QLabel *>(control);
        QVERIFY(image);
        // The logo is drawn when the picture is first painted.
        image->grab();
        QCOMPARE(image->pixmap().size(), QSize(110, 90));
        QVERIFY(image->pixmap().hasAlphaChannel());
    }
}

void TestFrmMain::tabOrder()
{
    TWindowRun run("pq9.ini");
    QVERIFY(run.Start());
    TFrmMain &window = *run.Window;
    // The tab stops in the focus chain, once round.
    QStringList order;
    QWidget *widget = &window;
    // Walks the focus chain until it is back at the window; the cap of 10 ends the loop should the
    // chain never come back.
    do {
        widget = widget->nextInFocusChain();
        if (widget->focusPolicy() & Qt::TabFocus)
            order << widget->objectName();
    } while (widget != &window && order.size() < 10);
    QCOMPARE(order, (QStringList{"BtnRunWizard", "BtnRenameLines", "BtnExit", "BtnSaveChanges"}));
    QCOMPARE(QApplication::focusWidget(), window.BtnRunWizard);
}

void TestFrmMain::startupShowsCaptionAndFields()
{
    TWindowRun run("pq9.ini");
    QVERIFY(run.Start());
    QCOMPARE(run.Window->windowTitle(), QStringLiteral("Tavrin Voxenta   Ver. 1.8.0"));
    QCOMPARE(run.Window->EdtAppVer->text(), QStringLiteral("5.2.1"));
    QCOMPARE(run.Window->EdtSModel->text(), QStringLiteral("PQ9"));
    QCOMPARE(run.Window->EdtRecordingPath->text(), QStringLiteral("D:\\Recordings"));
    QVERIFY(run.Window->isVisible());
}

void TestFrmMain::noLoggerWithAutoEnds()
{
    // With no logger.ini and /auto, the error is answered and the window closes by itself with
    // exit code 0.
    TWindowRun run(QString(), {"/auto"});
    QSignalSpy closed(run.Window.get(), &TFrmMain::Closed);
    QStringList seen;
    TModalWatcher watcher([&seen](QWidget *modal) {
        auto *dialog = qobject_cast<TMessageDialog *>(modal);
        QVERIFY(dialog);
        seen << dialog->windowTitle() + ": " + dialog->findChild<QLabel *>("Message")->text();
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
    });
    run.Window->show();
    // QTRY_COMPARE keeps the event loop running, so the watcher can answer the error.
    QTRY_COMPARE(closed.count(), 1);
    QCOMPARE(seen, QStringList{"Error: The logger does not seem to be installed on this system."});
    QVERIFY(!run.Window->isVisible());
    QCOMPARE(run.Window->Logic().ExitCode, 0);
}

void TestFrmMain::closeBoxAsksNothing()
{
    TWindowRun run("pq9.ini");
    // Read before start-up, so the comparison also covers anything start-up writes.
    const QByteArray before = run.Machine.Ini();
    QVERIFY(run.Start());
    run.Window->Logic().Modified = true;
    QSignalSpy closed(run.Window.get(), &TFrmMain::Closed);
    // The watcher would close any window, but a Count of 0 shows none opened, though Modified is
    // set.
    TModalWatcher watcher([](QWidget *modal) { modal->close(); });
    QVERIFY(run.Window->close());
    QCOMPARE(closed.count(), 1);
    QCOMPARE(watcher.Count, 0);
    QCOMPARE(run.Machine.Ini(), before);
}

void TestFrmMain::saveButtonSaves()
{
    TWindowRun run("pq9.ini");
    QVERIFY(run.Start());
    run.Window->Logic().Modified = true;
    QTest::mouseClick(run.Window->BtnSaveChanges, Qt::LeftButton);
    QVERIFY(!run.Window->Logic().Modified);
    // A save makes the backup before it writes the file.
    QVERIFY(QFile::exists(run.Machine.BackupPath()));
    QVERIFY(run.Machine.Ini().contains("PurgeMode=Simple"));
}

// A writer that fails in a way the save does not retry.
class TBrokenWriter : public Platform::TProfileWriter
{
public:
    void WriteString(const QString &, const QString &, const QString &) override
    {
        throw std::runtime_error("the writer broke");
    }
    void Flush() override {}
};

void TestFrmMain::errorInAHandlerIsShown()
{
    TWindowRun run("pq9.ini");
    QVERIFY(run.Start());
    // Replaced after start-up, so the load used the real file and only the save meets this writer.
    run.Window->Logic().Settings->WriterFactory = [](const QString &) {
        return std::make_unique<TBrokenWriter>();
    };
    run.Window->Logic().Modified = true;
    QStringList seen;
    const auto record = [&seen](QWidget *modal) {
        seen << modal->windowTitle() + ": " + modal->findChild<QLabel *>("Message")->text();
        // Escape dismisses each message the way its Escape key does.
        QTest::keyClick(modal->focusWidget(), Qt::Key_Escape);
    };
    {
        const TModalWatcher watcher(record);
        QTest::mouseClick(run.Window->BtnSaveChanges, Qt::LeftButton);
    }
    QCOMPARE(seen, QStringList{"Error: the writer broke"});
    // The failed save leaves the changes marked unsaved and no save running.
    QVERIFY(run.Window->Logic().Modified);
    QVERIFY(!run.Window->Logic().Saving());
    QVERIFY(run.Window->isVisible());

    // The window goes on: Exit still asks, and No ends the program.
    QSignalSpy closed(run.Window.get(), &TFrmMain::Closed);
    const TModalWatcher watcher(record);
    QTest::mouseClick(run.Window->BtnExit, Qt::LeftButton);
    // value(1) gives an empty string when the second window never came, so the check fails instead
    // of reading past the list.
    QCOMPARE(seen.value(1), QStringLiteral("Confirm: Save Changes?"));
    QCOMPARE(closed.count(), 1);
}

void TestFrmMain::renameLinesOpensTheLineWindow()
{
    TWindowRun run("pq9.ini");
    TFrmLineSettings lineWindow(run.Lines);
    // The global points at this local window only until it is reset below, before the window goes
    // out of scope.
    FrmLineSettings = &lineWindow;
    QVERIFY(run.Start());

    int height = 0;
    TModalWatcher watcher([&](QWidget *modal) {
        if (modal == &lineWindow) {
            height = lineWindow.frameGeometry().height();
            lineWindow.done(QDialog::Accepted);
        }
    });
    QTest::mouseClick(run.Window->BtnRenameLines, Qt::LeftButton);
    FrmLineSettings = nullptr;
    QCOMPARE(watcher.Count, 1);
    QCOMPARE(height, 465); // 16 channels
    // Opening the line window marks the settings changed, although nothing was edited.
    QVERIFY(run.Window->Logic().Modified);
}

void TestFrmMain::busyCursorWhileGuarded()
{
    // The hooks must be in place for the wait cursor; a nested THourglass keeps it, and it goes
    // only when the outer one ends.
    InstallGuiHooks();
    QVERIFY(!QGuiApplication::overrideCursor());
    {
        const THourglass outer;
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            const THourglass inner;
        }
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    QVERIFY(!QGuiApplication::overrideCursor());
    RemoveGuiHooks();
}

// The real writer, behind a file system that refuses the first attempts.
class TLateWriter : public Platform::TProfileWriter
{
public:
    TLateWriter(const QString &path, int &refusals)
        : m_real(Platform::OpenProfileWriter(path)), m_refusals(refusals)
    {
    }
    void WriteString(const QString &section, const QString &key, const QString &value) override
    {
        if (m_refusals > 0) {
            --m_refusals;
            // The save retries this error, unlike the runtime_error of TBrokenWriter.
            throw EAppError(QStringLiteral("another program is writing the file"));
        }
        m_real->WriteString(section, key, value);
    }
    void Flush() override { m_real->Flush(); }

private:
    std::unique_ptr<Platform::TProfileWriter> m_real;
    int &m_refusals;
};

// Counts the paint events of one kind of widget.
class TPaintCounter : public QObject
{
public:
    int Count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Installed on the application, the filter sees every object's events but counts only the
        // wait window's paints.
        if (event->type() == QEvent::Paint && qobject_cast<TSaveWaitDialog *>(watched))
            ++Count;
        // Returning false still lets each event reach its widget.
        return false;
    }
};

// While a save waits, a small window says for what, the attempt and why; it
// paints, and a click on the main window's buttons goes nowhere. The window
// goes with the save.
void TestFrmMain::saveWaitShowsProgressAndTakesNoInput()
{
    TWindowRun run("pq9.ini");
    QVERIFY(run.Start());
    // Two refusals give two waits of 250 ms, attempts 1 and 2 of 150, and the third write
    // succeeds.
    int refusals = 2;
    run.Window->Logic().Settings->WriterFactory = [&refusals](const QString &path) {
        return std::make_unique<TLateWriter>(path, refusals);
    };
    run.Window->Logic().Modified = true;

    InstallGuiHooks();
    const auto restoreHooks = qScopeGuard([] { RemoveGuiHooks(); });
    TPaintCounter painted;
    qApp->installEventFilter(&painted);
    QSignalSpy exitPressed(run.Window->BtnExit, &QPushButton::pressed);
    QStringList seen;
    // Runs in place of each pause between attempts: it records the wait window, clicks where Exit
    // is, and processes events so the paint and the click are delivered.
    Platform::SetSleepHook([&](int milliseconds) {
        const auto *wait = run.Window->findChild<TSaveWaitDialog *>();
        if (!wait)
            return seen.append(QStringLiteral("no wait window"));
        seen << QStringLiteral("%1 ms, %2, %3 | %4 | %5 | %6/%7")
                    .arg(milliseconds)
                    .arg(wait->isVisible() && wait->isModal() ? "shown" : "hidden")
                    .arg(wait->LblWhat->text(), wait->LblAttempt->text(), wait->LblReason->text())
                    .arg(wait->Progress->value())
                    .arg(wait->Progress->maximum());
        QTest::mouseClick(run.Window->windowHandle(), Qt::LeftButton, {},
                          run.Window->BtnExit->geometry().center());
        PauseKeepingWindowsLive(0);
    });
    QTest::mouseClick(run.Window->BtnSaveChanges, Qt::LeftButton);
    qApp->removeEventFilter(&painted);

    const QString text = "250 ms, shown, Waiting to write [System] to logger.ini. | Attempt %1 of "
                         "150 was refused; trying again. | Reason: another program is writing the "
                         "file | %1/150";
    QCOMPARE(seen, (QStringList{text.arg(1), text.arg(2)}));
    QVERIFY(painted.Count > 0);
    // No press reached Exit, so the modal wait window kept the click from the main window.
    QCOMPARE(exitPressed.count(), 0);
    QVERIFY(!run.Window->findChild<TSaveWaitDialog *>());
    QVERIFY(!run.Window->Logic().Modified);
    QVERIFY(run.Machine.Ini().contains("PurgeMode=Simple"));
    QVERIFY(run.Window->isVisible());
}

// While a load waits for another program to finish writing logger.ini, the
// same small window says so, worded for reading, and goes with the load.
void TestFrmMain::loadWaitIsShownUntilTheLoadIsOver()
{
    TWindowRun run("pq9.ini");
    QVERIFY(run.Start());
    InstallGuiHooks();
    const auto restoreHooks = qScopeGuard([] { RemoveGuiHooks(); });
    // Looks among all top-level windows and takes the last visible wait window.
    const auto waitWindow = [] {
        TSaveWaitDialog *found = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *wait = qobject_cast<TSaveWaitDialog *>(widget); wait && wait->isVisible())
                found = wait;
        return found;
    };
    QFile recorder(run.Machine.IniPath());
    // The file held open for append is what the load reads as another program writing; it is
    // closed after the second wait, so the third read is steady.
    QVERIFY(recorder.open(QIODevice::Append));
    QStringList seen;
    Platform::SetSleepHook([&](int) {
        const TSaveWaitDialog *wait = waitWindow();
        seen << (wait ? QStringLiteral("%1 | %2 | %3 | %4")
                            .arg(wait->windowTitle(), wait->LblWhat->text(),
                                 wait->LblAttempt->text(), wait->LblReason->text())
                      : QStringLiteral("no wait window"));
        if (seen.size() == 2)
            recorder.close();
    });
    // Called directly, with the sleep hook in place of any real pause.
    run.Window->Logic().Settings->LoadSettings();

    const QString text = "Loading | Waiting to read logger.ini. | Read %1 of 150 was not steady; "
                         "reading again. | Reason: another program is writing it";
    QCOMPARE(seen, (QStringList{text.arg(1), text.arg(2)}));
    QCOMPARE(run.Window->Logic().Settings->LoadProblem, QString());
    QVERIFY(!waitWindow());
}

// QTEST_MAIN creates the application the widgets need.
QTEST_MAIN(TestFrmMain)
#include "tst_frmmain.moc"
