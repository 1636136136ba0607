/*
 * Builds the renumber dialog: three labelled boxes for prefix, start number and suffix above OK
 * and Cancel, placed at fixed pixel positions in a fixed-size window. The Number box takes digits
 * from construction. UseTextRules later replaces the Prefix and Suffix validators with ones that
 * check typed text against a given table, rebuilding them only when the table object changes. Key
 * handling keeps Enter and Esc from closing the dialog, leaving that to the buttons and the close
 * box. Each non-spontaneous show recentres the dialog over its owner and puts the caret in Prefix.
 */
#include "lines/fmrenumber.h"

#include "dialogs/windowfont.h"
#include "dialogs/windowplace.h"
#include "lines/renumber.h"
#include "lines/textfieldvalidator.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QShowEvent>

TFrmRenumber *FrmRenumber = nullptr;

namespace {

// The boxes share one row at y 31, each 65 by 21 pixels. Only the left edge differs: 25, 107 and
// 189, which puts them 82 pixels apart.
QLineEdit *MakeBox(QWidget *parent, const char *name, int left)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(left, 31, 65, 21);
    return box;
}

// Labels sit on the row at y 15 above their boxes. adjustSize fits each label to its text in the
// font the dialog has when it is created.
QLabel *MakeLabel(QWidget *parent, const char *text, int left)
{
    auto *label = new QLabel(QString::fromLatin1(text), parent);
    label->move(left, 15);
    label->adjustSize();
    return label;
}

QPushButton *MakeButton(QWidget *parent, const char *text, QPoint topLeft)
{
    auto *button = new QPushButton(QString::fromLatin1(text), parent);
    button->setGeometry(QRect(topLeft, QSize(75, 25)));
    // Without this Qt would make the first button the default, and Enter would close.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// CustomizeWindowHint with only the title and close hints asks for a title bar and close button,
// without minimise or maximise.
TFrmRenumber::TFrmRenumber(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmRenumber"));
    setWindowTitle(QStringLiteral("Renumber Lines"));
    // The font is set before the children are made, so that the labels' adjustSize measures text
    // in this font.
    setFont(WindowFont());
    // The fixed 280 by 97 size matches the hard-coded child geometry, and the user cannot resize
    // it.
    setFixedSize(280, 97);

    Label1 = MakeLabel(this, "Prefix", 25);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = MakeLabel(this, "Number", 107);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = MakeLabel(this, "Suffix", 189);
    Label3->setObjectName(QStringLiteral("Label3"));
    EdtPrefix = MakeBox(this, "EdtPrefix", 25);
    EdtNumber = MakeBox(this, "EdtNumber", 107);
    // Digits only, at most five; the box may be left empty.
    EdtNumber->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,5}")), EdtNumber));
    EdtSuffix = MakeBox(this, "EdtSuffix", 189);
    BtnOK = MakeButton(this, "&OK", QPoint(52, 63));
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnCancel = MakeButton(this, "&Cancel", QPoint(152, 64));
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// A second call with the same table returns at once. A different table replaces both validators.
// Each lambda holds the table by reference, so the table must stay alive while these boxes
// validate.
void TFrmRenumber::UseTextRules(const TLineTable &table)
{
    if (m_rulesTable == &table)
        return;
    m_rulesTable = &table;
    for (QLineEdit *box : {EdtPrefix, EdtSuffix}) {
        // The old validator is deleted before the new one is installed.
        delete box->validator();
        TTextFieldValidator::Install(
            box, [&table](const QString &typed) { return CheckRenumberBox(table, typed); });
    }
}

// These keys are consumed before QDialog sees them, which stops its default of accepting on Enter
// and rejecting on Esc. All other keys pass through unchanged.
void TFrmRenumber::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Enter:
    case Qt::Key_Return:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TFrmRenumber::showEvent(QShowEvent *event)
{
    // A fixed dialog frame: a close box only.
    RequestFrameWithoutBoxes(this);
    QDialog::showEvent(event);
    // Spontaneous shows, such as a restore by the window system, skip the recentring and
    // refocusing, so the position and caret the user left are kept.
    if (!event->spontaneous()) {
        CentreOverOwner(this);
        // Every opening starts in Prefix, its text selected to be typed over.
        EdtPrefix->setFocus(Qt::OtherFocusReason);
        EdtPrefix->selectAll();
    }
}
