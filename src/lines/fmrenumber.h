#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the prefix, first number and suffix of new line names. The work
// is done by the line settings window; the suffix outlives each use.
class TFrmRenumber : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmRenumber(QWidget *parent = nullptr);

    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLineEdit *EdtPrefix;
    QLineEdit *EdtNumber;
    QLineEdit *EdtSuffix;
    QPushButton *BtnOK;
    QPushButton *BtnCancel;

protected:
    // Neither Enter nor Esc closes the dialog.
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
};

extern TFrmRenumber *FrmRenumber;
