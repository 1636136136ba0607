#include "lines/choicebox.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionComboBox>

namespace {

bool IsTyping(const QKeyEvent *key)
{
    const QString text = key->text();
    return !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace() &&
           (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier;
}

} // namespace

TChoiceBox::TChoiceBox(QWidget *parent) : QComboBox(parent) {}

void TChoiceBox::showPopup()
{
    QComboBox::showPopup();
    // The open list, a window of its own, takes the keyboard. Its keys come
    // here before the list's own handling, which would keep the cell on Enter
    // and ignore Tab: the filter installed last runs first.
    for (QObject *list :
         {static_cast<QObject *>(view()), static_cast<QObject *>(view()->window())}) {
        list->removeEventFilter(this);
        list->installEventFilter(this);
    }
}

void TChoiceBox::SetValue(const QString &value)
{
    const int index = findText(value);
    m_held = index < 0 ? value : QString();
    m_typed.clear();
    setCurrentIndex(index);
}

QString TChoiceBox::ShownText() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return option.currentText;
}

void TChoiceBox::initStyleOption(QStyleOptionComboBox *option) const
{
    QComboBox::initStyleOption(option);
    if (currentIndex() < 0)
        option->currentText = m_held;
}

bool TChoiceBox::Complete(const QString &text)
{
    for (const QString &typed : {m_typed + text, text}) {
        for (int i = 0; i < count(); ++i) {
            if (itemText(i).startsWith(typed, Qt::CaseInsensitive)) {
                m_typed = typed;
                setCurrentIndex(i);
                view()->setCurrentIndex(model()->index(i, modelColumn()));
                return true;
            }
        }
    }
    return false;
}

void TChoiceBox::keyPressEvent(QKeyEvent *event)
{
    if (!IsTyping(event)) {
        QComboBox::keyPressEvent(event);
        return;
    }
    if (Complete(event->text()) && !view()->isVisible())
        showPopup();
    event->accept();
}

void TChoiceBox::LeaveWithMarked(QAbstractItemDelegate::EndEditHint hint)
{
    if (const QModelIndex marked = view()->currentIndex(); marked.isValid())
        setCurrentIndex(marked.row());
    // Left before the list closes: closing it hands the focus back in a way
    // that ends the cell's edit without a direction.
    emit Leave(hint, true);
    hidePopup();
}

bool TChoiceBox::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *list = view()->window();
    if (watched != view() && watched != list)
        return QComboBox::eventFilter(watched, event);
    // A press outside the open list and this box ends the edit with the
    // marked value, as Tab does, only without moving on.
    if (event->type() == QEvent::MouseButtonPress && watched == list) {
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        if (!list->rect().contains(list->mapFromGlobal(global)) &&
            !rect().contains(mapFromGlobal(global))) {
            LeaveWithMarked(QAbstractItemDelegate::NoHint);
            return true;
        }
        return QComboBox::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QComboBox::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // The list answers Enter already when it is offered as a shortcut, and
    // closes the cell where it stands: claimed here, Enter comes back as a
    // key press and moves on as Tab does.
    if (event->type() == QEvent::ShortcutOverride) {
        if (key->key() != Qt::Key_Enter && key->key() != Qt::Key_Return)
            return QComboBox::eventFilter(watched, event);
        key->accept();
        return true;
    }
    if (IsTyping(key)) {
        Complete(key->text());
        return true;
    }
    const bool back = key->modifiers().testFlag(Qt::ShiftModifier);
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
        key->modifiers().testFlag(Qt::ControlModifier)) {
        // Ctrl+Tab leaves the cell's view: the marked value stays, and the
        // key goes on to the cell's parent, where the view takes it.
        QWidget *cell = parentWidget();
        LeaveWithMarked(QAbstractItemDelegate::NoHint);
        if (cell) {
            QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers());
            QCoreApplication::sendEvent(cell, &again);
        }
        return true;
    }
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Enter:
    case Qt::Key_Return:
        LeaveWithMarked(back || key->key() == Qt::Key_Backtab
                            ? QAbstractItemDelegate::EditPreviousItem
                            : QAbstractItemDelegate::EditNextItem);
        return true;
    case Qt::Key_Escape:
        emit Leave(QAbstractItemDelegate::NoHint, false);
        hidePopup();
        return true;
    default:
        return false;
    }
}
