#pragma once

#include <QAbstractItemDelegate>
#include <QComboBox>

// The drop-down editor of the Type and Mode cells. It holds one of its listed
// values, or the cell's value when that is not listed (a mode the logger does
// not offer), which it shows until another is picked. Typing selects the
// first value that begins with the typed letters and opens the list; Tab,
// Enter or a click elsewhere then leaves that value in the cell, and Ctrl+Tab
// leaves it there too, passing the key on to the view.
class TChoiceBox : public QComboBox
{
    Q_OBJECT

public:
    explicit TChoiceBox(QWidget *parent = nullptr);

    // Shows `value`: selects it when listed, otherwise keeps it as the held value.
    void SetValue(const QString &value);
    // The text the box shows.
    QString ShownText() const;
    void showPopup() override;

signals:
    // The operator left the box while its list was open, by a key or a press
    // elsewhere: keep the choice and move on as `hint` says, or (Esc) restore
    // the cell.
    void Leave(QAbstractItemDelegate::EndEditHint hint, bool keep);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void initStyleOption(QStyleOptionComboBox *option) const override;

private:
    // Completes the typed letters to a listed value; false when none begins with them.
    bool Complete(const QString &text);
    // Keeps the value marked in the open list, ends the edit and closes the list.
    void LeaveWithMarked(QAbstractItemDelegate::EndEditHint hint);

    QString m_held;
    QString m_typed;
};
