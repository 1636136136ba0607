#pragma once

#include "app/mainlogic.h"
#include "app/qtui.h"

#include <QEvent>
#include <QMargins>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class TLineTable;

// The private start-up message the main window queues to itself.
inline constexpr int WM_STARTUP = 1124;
inline constexpr QEvent::Type WmStartupEvent = QEvent::Type(QEvent::User + WM_STARTUP);

// The main window: the recorder's version, model and recording folder, and
// the four buttons. What the buttons do lives in TMainLogic.
class TFrmMain : public QWidget, private TMainWindowView
{
    Q_OBJECT

public:
    // arguments: the command line after the program name.
    TFrmMain(TLineTable &lines, const QStringList &arguments, QWidget *parent = nullptr);
    ~TFrmMain() override;

    TMainLogic &Logic() { return m_logic; }
    void ShowFields(const QString &appVersion, const QString &modelName,
                    const QString &recordingPath) override;
    // Closes the window, which ends the program.
    void RequestClose() override;

    QLineEdit *EdtAppVer = nullptr;
    QLineEdit *EdtSModel = nullptr;
    QLineEdit *EdtRecordingPath = nullptr;
    QLabel *Image1 = nullptr;
    QPushButton *BtnRunWizard = nullptr;
    QPushButton *BtnRenameLines = nullptr;
    QPushButton *BtnExit = nullptr;
    QPushButton *BtnSaveChanges = nullptr;

signals:
    // The window was closed: the program ends.
    void Closed();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget &Window() override { return *this; }
    const TLoggerSettings *LoadedSettings() override { return m_logic.Settings.get(); }
    void CentreOnScreen();
    // Runs a handler; an error that escapes it is shown in an error box and
    // the window goes on.
    void Handle(void (TMainLogic::*handler)());
    QLineEdit *AddLabelledEdit(const QString &name, const QRect &geometry, const QString &label);
    QPushButton *AddButton(const QString &name, const QRect &geometry, const QString &caption,
                           void (TMainLogic::*handler)());

    TQtUserInterface m_ui;
    TMainLogic m_logic;
    bool m_frameSeen = false;
    QMargins m_centredFrame; // the frame the window is centred with
};

extern TFrmMain *FrmMain;
