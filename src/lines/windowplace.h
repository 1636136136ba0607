#pragma once

#include <QRect>
#include <QWidget>

// Puts a window's frame centred over its owner's frame. The windows are
// reused, so this runs at every opening, not only at the first.
inline void CentreOverOwner(QWidget *window)
{
    const QWidget *owner = window->parentWidget();
    if (!owner || !owner->isVisible())
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(owner->frameGeometry().center());
    window->move(frame.topLeft());
}
