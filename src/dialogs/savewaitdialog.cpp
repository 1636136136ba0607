/*
 * Builds the fixed-width wait window once, then fills it anew from each ShowWait call while a save
 * or load retries. ShowWait sets the texts and progress, sizes the window to the wrapped reason,
 * and centres and shows it only when it is hidden. Escape and the window manager's close request
 * are both swallowed, so only the program's own close or hide ends the wait.
 */
#include "dialogs/savewaitdialog.h"

#include "dialogs/windowfont.h"
#include "dialogs/windowplace.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

// Used both as the fixed window width and to work out the wrapped reason's height, so the two must
// stay equal.
constexpr int DialogWidth = 320;

} // namespace

TSaveWaitDialog::TSaveWaitDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FrmSaveWait"));
    setFont(WindowFont());
    setWindowModality(Qt::ApplicationModal);

    LblWhat = new QLabel(this);
    LblWhat->setObjectName(QStringLiteral("LblWhat"));
    LblAttempt = new QLabel(this);
    LblAttempt->setObjectName(QStringLiteral("LblAttempt"));
    LblReason = new QLabel(this);
    LblReason->setObjectName(QStringLiteral("LblReason"));
    LblReason->setWordWrap(true);
    // Plain text, so a reason containing markup characters shows as written.
    for (QLabel *label : {LblWhat, LblAttempt, LblReason})
        label->setTextFormat(Qt::PlainText);
    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setTextVisible(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LblWhat);
    layout->addWidget(Progress);
    layout->addWidget(LblAttempt);
    layout->addWidget(LblReason);
    setFixedWidth(DialogWidth);
}

void TSaveWaitDialog::ShowWait(const QString &unit, int attempt, int maxAttempts,
                               const QString &reason, bool reading)
{
    const QString file = QStringLiteral("logger.ini");
    setWindowTitle(reading ? QStringLiteral("Loading") : QStringLiteral("Saving"));
    if (reading)
        LblWhat->setText(QStringLiteral("Waiting to read %1.").arg(file));
    else
        LblWhat->setText(unit == file
                             ? QStringLiteral("Waiting to write %1.").arg(file)
                             : QStringLiteral("Waiting to write [%1] to %2.").arg(unit, file));
    LblAttempt->setText((reading ? QStringLiteral("Read %1 of %2 was not steady; reading again.")
                                 : QStringLiteral("Attempt %1 of %2 was refused; trying again."))
                            .arg(attempt)
                            .arg(maxAttempts));
    LblReason->setText(QStringLiteral("Reason: %1").arg(reason));
    // The bar fills in proportion to the refused attempt: attempt 2 of 5 shows two fifths.
    Progress->setRange(0, maxAttempts);
    Progress->setValue(attempt);
    // The reason wraps: its height for the window's width, fixed, so that the
    // window is as tall as its text before it is shown, not after.
    const QMargins margins = layout()->contentsMargins();
    LblReason->setFixedHeight(
        LblReason->heightForWidth(DialogWidth - margins.left() - margins.right()));
    adjustSize();
    // Later calls while the window is shown only update texts and size, without moving it back to
    // centre.
    if (!isVisible()) {
        CentreOverOwner(this);
        show();
    }
}

void TSaveWaitDialog::showEvent(QShowEvent *event)
{
    // Called before the window is mapped, as RequestFrameWithoutBoxes requires.
    RequestFrameWithoutBoxes(this);
    QDialog::showEvent(event);
}

void TSaveWaitDialog::closeEvent(QCloseEvent *event)
{
    // The window manager's close request: the wait ends only with the save.
    if (event->spontaneous())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// Empty, so Escape does nothing.
void TSaveWaitDialog::reject() {}
