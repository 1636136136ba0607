#pragma once

#include <QMargins>
#include <QRect>
#include <QWidget>
#include <QWindow>

// The frame the window system draws around a window: its own once it is
// known, otherwise its owner's, which a window of the same program most
// likely gets as well. Empty when neither is known.
inline QMargins FrameMarginsOf(const QWidget *window)
{
    for (const QWidget *widget : {window, static_cast<const QWidget *>(window->parentWidget())}) {
        if (const QWindow *handle = widget ? widget->windowHandle() : nullptr)
            if (const QMargins frame = handle->frameMargins(); !frame.isNull())
                return frame;
    }
    return {};
}

// Puts a window so that its frame, `frame` wide, is centred on `centre`.
inline void CentreFrameOn(QWidget *window, QPoint centre, const QMargins &frame)
{
    QRect outer = window->geometry().marginsAdded(frame);
    outer.moveCenter(centre);
    window->setGeometry(outer.marginsRemoved(frame));
}

// Puts a window's frame centred over its owner's frame. The windows are
// reused, so this runs at every opening, not only at the first.
inline void CentreOverOwner(QWidget *window)
{
    const QWidget *owner = window->parentWidget();
    if (!owner || !owner->isVisible())
        return;
    CentreFrameOn(window, owner->frameGeometry().center(), FrameMarginsOf(window));
}

// Asks the window manager for a frame with a title and neither minimise nor
// maximise box. Some (Openbox) draw those boxes on every dialog, whatever
// its hints ask, and keep dialogs wholly on screen, but do neither for a
// toolbar window; those that do not know that type go by the dialog type
// listed after it. Called as the window is shown, before it is mapped: the
// type reaches the window system only once the native window exists, and
// applying the window's flags at a showing writes the dialog type alone.
inline void RequestFrameWithoutBoxes(QWidget *window)
{
    window->setAttribute(Qt::WA_X11NetWmWindowTypeToolBar, false);
    window->setAttribute(Qt::WA_X11NetWmWindowTypeToolBar);
}
