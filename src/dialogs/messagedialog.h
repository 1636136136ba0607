#pragma once

#include "dialogs/dialogtypes.h"

#include <QDialog>

#include <vector>

class QPushButton;

// The modal message box of the program: title and icon by type, plain text
// with "\n" as line breaks, the buttons always in the order Yes, No, OK,
// Cancel whatever the platform's habit, in the windows' font. Enter chooses
// the default button, Escape chooses Cancel if offered, otherwise No,
// otherwise OK, the letters Y, N, O and C the button they begin, and the
// close box chooses Cancel.
class TMessageDialog : public QDialog
{
    Q_OBJECT

public:
    TMessageDialog(QWidget *parent, const QString &text, TDialogType type, TButtons buttons,
                   TButton defaultButton);

    // The button chosen; Cancel until one is chosen.
    TButton Choice() const { return m_choice; }
    // The push button of a choice, nullptr when the dialog does not offer it.
    QPushButton *ButtonFor(TButton button) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;
    void showEvent(QShowEvent *event) override;

private:
    void Choose(TButton button);

    struct TEntry
    {
        TButton Button;
        QPushButton *Widget;
    };
    std::vector<TEntry> m_buttons; // in display order
    TButtons m_offered;
    TButton m_default;
    TButton m_choice = TButton::Cancel;
};

// Shows a TMessageDialog modally and returns the button chosen.
TButton ShowMessageDialog(QWidget *parent, const QString &text, TDialogType type, TButtons buttons,
                          TButton defaultButton);

// Looks up the dialogs' icons in the icon theme ahead of the first dialog,
// which would otherwise pay for reading the theme (a few milliseconds).
void PrepareMessageDialogIcons(const QWidget *widget);
