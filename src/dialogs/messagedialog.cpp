/*
 * A modal message box with an icon, plain text and a hand-built row of the offered buttons in
 * ButtonOrder. Clicking, Escape, Enter and letter keys all go through Choose, which stores the
 * button and closes the dialog. The close box goes through reject, which stores Cancel.
 * ShowMessageDialog builds one, runs it and returns Choice.
 */
#include "dialogs/messagedialog.h"

#include "dialogs/windowfont.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QStyle::StandardPixmap IconOf(TDialogType type)
{
    switch (type) {
    case TDialogType::Warning:
        return QStyle::SP_MessageBoxWarning;
    case TDialogType::Error:
        return QStyle::SP_MessageBoxCritical;
    case TDialogType::Information:
        return QStyle::SP_MessageBoxInformation;
    case TDialogType::Confirmation:
        return QStyle::SP_MessageBoxQuestion;
    }
    return QStyle::SP_MessageBoxInformation;
}

QPixmap IconPixmap(const QWidget *widget, TDialogType type)
{
    const QStyle *style = widget->style();
    // Uses the style's own message-box icon size, so the pixmap matches the platform's message
    // boxes.
    const int extent = style->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, widget);
    return style->standardIcon(IconOf(type), nullptr, widget).pixmap(extent, extent);
}

// The key of a button's first letter, which answers with it: Y, N, O, C.
int LetterKey(TButton button)
{
    // Qt's Key_A to Key_Z are consecutive, so the first letter's distance from 'A' gives its key:
    // for "OK", 'O' minus 'A' is 14, giving Key_O.
    return Qt::Key_A + (ButtonName(button).at(0).toUpper().unicode() - u'A');
}

// Yes and No carry their first letter as accelerator.
QString CaptionOf(TButton button)
{
    const QString name = ButtonName(button);
    return button == TButton::Yes || button == TButton::No ? u'&' + name : name;
}

} // namespace

TMessageDialog::TMessageDialog(QWidget *parent, const QString &text, TDialogType type,
                               TButtons buttons, TButton defaultButton)
    : QDialog(parent), m_offered(buttons), m_default(defaultButton)
{
    setWindowTitle(DialogTitle(type));
    setFont(WindowFont());
    setModal(true);
    // Fixed size, a close box and no help button; the close box leads to reject.
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint) &
                   ~Qt::WindowContextHelpButtonHint);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Icon"));
    icon->setPixmap(IconPixmap(this, type));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto *message = new QLabel(this);
    message->setObjectName(QStringLiteral("Message"));
    // Plain text, so markup in the message shows as written.
    message->setTextFormat(Qt::PlainText);
    message->setText(text);
    message->setTextInteractionFlags(Qt::NoTextInteraction);

    auto *top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addSpacing(8);
    top->addWidget(message, 1);

    // The button row is built by hand: a button box would reorder by platform.
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    for (const TButton button : ButtonOrder) {
        if (!buttons.testFlag(button))
            continue;
        auto *widget = new QPushButton(CaptionOf(button), this);
        // Gives object names such as BtnYes or BtnOK, with the ampersand taken out.
        widget->setObjectName(QStringLiteral("Btn") + CaptionOf(button).remove(u'&'));
        widget->setAutoDefault(true);
        connect(widget, &QPushButton::clicked, this, [this, button] { Choose(button); });
        row->addWidget(widget);
        m_buttons.push_back({button, widget});
    }
    row->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(10);
    layout->addLayout(row);
    // The dialog takes the size its contents need and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // A default that is not among the offered buttons has no widget, so no button becomes the
    // default.
    if (QPushButton *widget = ButtonFor(defaultButton)) {
        widget->setDefault(true);
        widget->setFocus();
    }
}

QPushButton *TMessageDialog::ButtonFor(TButton button) const
{
    for (const TEntry &entry : m_buttons) {
        if (entry.Button == button)
            return entry.Widget;
    }
    return nullptr;
}

void TMessageDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus returns to the default button each time the dialog is shown.
    if (QPushButton *widget = ButtonFor(m_default))
        widget->setFocus();
}

void TMessageDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape and Enter count only with no modifier or from the keypad.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_Escape:
            Choose(EscapeButton(m_offered));
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The focused button if it is one of ours, otherwise the default.
            for (const TEntry &entry : m_buttons) {
                if (entry.Widget->hasFocus()) {
                    Choose(entry.Button);
                    return;
                }
            }
            // If no button of ours has focus and the default was not offered, Enter does nothing.
            if (ButtonFor(m_default))
                Choose(m_default);
            return;
        default:
            break;
        }
    }
    // A plain letter (either case) answers with its button, and so does Alt
    // with it, also for OK and Cancel, whose captions underline no letter.
    if ((event->modifiers() & ~(Qt::ShiftModifier | Qt::AltModifier)) == Qt::NoModifier) {
        // Shift and Alt are ignored, but any other modifier skips this check; Ctrl+Y, for example,
        // falls through to the base handler.
        for (const TEntry &entry : m_buttons) {
            if (event->key() == LetterKey(entry.Button)) {
                Choose(entry.Button);
                return;
            }
        }
    }
    QDialog::keyPressEvent(event);
}

void TMessageDialog::reject()
{
    // Only the close box (and the platform's close keystroke) arrives here:
    // Escape is handled in keyPressEvent.
    m_choice = TButton::Cancel;
    QDialog::reject();
}

void TMessageDialog::Choose(TButton button)
{
    // Every answer, No and Cancel included, ends the dialog as accepted, so callers must read
    // Choice rather than the result of exec.
    m_choice = button;
    done(QDialog::Accepted);
}

void PrepareMessageDialogIcons(const QWidget *widget)
{
    // Builds each dialog type's pixmap once with the given widget's style and discards it; nothing
    // is kept here.
    for (const TDialogType type : {TDialogType::Warning, TDialogType::Error,
                                   TDialogType::Information, TDialogType::Confirmation})
        IconPixmap(widget, type);
}

TButton ShowMessageDialog(QWidget *parent, const QString &text, TDialogType type, TButtons buttons,
                          TButton defaultButton)
{
    TMessageDialog dialog(parent, text, type, buttons, defaultButton);
    // Runs modally until an answer arrives; Choice then holds the chosen button, or Cancel after
    // the close box.
    dialog.exec();
    return dialog.Choice();
}
