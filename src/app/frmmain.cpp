#include "app/frmmain.h"

#include "dialogs/messagedialog.h"
#include "dialogs/windowfont.h"
#include "dialogs/windowplace.h"
#include "platform/apperror.h"

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <exception>

TFrmMain *FrmMain = nullptr;

namespace {

constexpr int ClientWidth = 412;
constexpr int ClientHeight = 224;

// The program's own logo: a rounded tile with a sound wave across it, on a
// transparent background.
QPixmap MakeLogo()
{
    QPixmap logo(110, 90);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF tile(8, 4, 90, 82);
    QLinearGradient fill(tile.topLeft(), tile.bottomRight());
    fill.setColorAt(0, QColor(40, 110, 160));
    fill.setColorAt(1, QColor(20, 60, 100));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(tile, 14, 14);

    painter.setBrush(QColor(235, 245, 250));
    const int heights[] = {14, 30, 52, 36, 60, 28, 44, 18};
    const qreal barWidth = 6;
    const qreal gap = 3.5;
    qreal x = tile.left() + 9;
    for (int height : heights) {
        painter.drawRoundedRect(QRectF(x, tile.center().y() - height / 2.0, barWidth, height), 3,
                                3);
        x += barWidth + gap;
    }
    return logo;
}

// The picture box of the logo. The logo is drawn when the box is first
// painted: the window is on screen sooner, and a window that never paints
// (a closed run) draws nothing.
class TLogoLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (pixmap().isNull())
            setPixmap(MakeLogo());
        QLabel::paintEvent(event);
    }
};

} // namespace

TFrmMain::TFrmMain(TLineTable &lines, const QStringList &arguments, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_ui(*this, arguments), m_logic(m_ui, lines)
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("Tavrin Voxenta"));
    setFont(WindowFont());
    setFixedSize(ClientWidth, ClientHeight);

    EdtAppVer = AddLabelledEdit(QStringLiteral("EdtAppVer"), QRect(107, 15, 157, 21),
                                QStringLiteral("Application Version"));
    EdtSModel = AddLabelledEdit(QStringLiteral("EdtSModel"), QRect(107, 42, 82, 21),
                                QStringLiteral("Logger Model"));
    EdtRecordingPath = AddLabelledEdit(QStringLiteral("EdtRecordingPath"), QRect(107, 69, 286, 21),
                                       QStringLiteral("Recording Path"));

    Image1 = new TLogoLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(156, 96, 105, 105);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    BtnRunWizard = AddButton(QStringLiteral("BtnRunWizard"), QRect(32, 127, 90, 25),
                             QStringLiteral("Run &Wizard "), &TMainLogic::BtnRunWizardClick);
    BtnRenameLines = AddButton(QStringLiteral("BtnRenameLines"), QRect(32, 158, 90, 25),
                               QStringLiteral("Rename &Lines"), &TMainLogic::BtnRenameLinesClick);
    BtnExit = AddButton(QStringLiteral("BtnExit"), QRect(289, 158, 90, 25), QStringLiteral("E&xit"),
                        &TMainLogic::BtnExitClick);
    BtnSaveChanges = AddButton(QStringLiteral("BtnSaveChanges"), QRect(289, 127, 90, 25),
                               QStringLiteral("&Save Changes"), &TMainLogic::BtnSaveChangesClick);
    setTabOrder(BtnRunWizard, BtnRenameLines);
    setTabOrder(BtnRenameLines, BtnExit);
    setTabOrder(BtnExit, BtnSaveChanges);
    BtnRunWizard->setFocus();

    CentreOnScreen();

    // The start-up work runs from the event loop, once every window exists.
    QCoreApplication::postEvent(this, new QEvent(WmStartupEvent));
}

TFrmMain::~TFrmMain()
{
    if (FrmMain == this)
        FrmMain = nullptr;
}

QLineEdit *TFrmMain::AddLabelledEdit(const QString &name, const QRect &geometry,
                                     const QString &label)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);

    auto *caption = new QLabel(label, this);
    caption->setObjectName(name + QStringLiteral("Label"));
    constexpr int Spacing = 3;
    caption->setGeometry(0, geometry.top(), geometry.left() - Spacing, geometry.height());
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Where Tahoma is missing the fallback font runs wider: shrink the label
    // until it fits beside its field.
    QFont font = caption->font();
    while (QFontMetrics(font).horizontalAdvance(label) > caption->width() && font.pointSizeF() > 6)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    caption->setFont(font);
    return edit;
}

QPushButton *TFrmMain::AddButton(const QString &name, const QRect &geometry, const QString &caption,
                                 void (TMainLogic::*handler)())
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setAutoDefault(true);
    connect(button, &QPushButton::clicked, this, [this, handler] { Handle(handler); });
    return button;
}

void TFrmMain::ShowFields(const QString &appVersion, const QString &modelName,
                          const QString &recordingPath)
{
    EdtAppVer->setText(appVersion);
    EdtSModel->setText(modelName);
    EdtRecordingPath->setText(recordingPath);
    EdtRecordingPath->setCursorPosition(0);
}

void TFrmMain::RequestClose()
{
    close();
}

void TFrmMain::Handle(void (TMainLogic::*handler)())
{
    try {
        (m_logic.*handler)();
    } catch (const EAppError &error) {
        ShowMessageDialog(this, error.Message(), TDialogType::Error, TButton::Ok, TButton::Ok);
    } catch (const std::exception &error) {
        ShowMessageDialog(this, QString::fromLocal8Bit(error.what()), TDialogType::Error,
                          TButton::Ok, TButton::Ok);
    } catch (...) {
        ShowMessageDialog(this, QString(), TDialogType::Error, TButton::Ok, TButton::Ok);
    }
}

void TFrmMain::CentreOnScreen()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        CentreFrameOn(this, screen->availableGeometry().center(), m_centredFrame);
}

bool TFrmMain::event(QEvent *event)
{
    if (event->type() == WmStartupEvent) {
        Handle(&TMainLogic::WMStartup);
        // When the program first waits for the operator, not before; and not
        // once the window is closed (start-up ended the program, or the close
        // box came first): the lookup would then hold up the exit.
        if (isVisible())
            connect(
                QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                [this] {
                    QTimer::singleShot(0, this, [this] {
                        if (isVisible())
                            PrepareMessageDialogIcons(this);
                    });
                },
                Qt::SingleShotConnection);
        return true;
    }
    const bool handled = QWidget::event(event);
    // The window is centred by its frame, which is known only once the
    // window system has framed it: centre it again then, once.
    if (!m_frameSeen && isVisible() && windowHandle() &&
        (event->type() == QEvent::Move || event->type() == QEvent::UpdateRequest ||
         event->type() == QEvent::WindowActivate)) {
        if (const QMargins frame = windowHandle()->frameMargins(); !frame.isNull()) {
            m_frameSeen = true;
            m_centredFrame = frame;
            CentreOnScreen();
        }
    }
    return handled;
}

void TFrmMain::closeEvent(QCloseEvent *event)
{
    // The close box asks nothing; only a save in progress holds the window.
    if (m_logic.Saving()) {
        event->ignore();
        return;
    }
    event->accept();
    emit Closed();
}
