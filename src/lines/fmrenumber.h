#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TLineTable;

// Asks for the prefix, first number and suffix of new line names. The work
// is done by the line settings window; the suffix outlives each use.
class TFrmRenumber : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmRenumber(QWidget *parent = nullptr);

    // The Prefix and Suffix boxes take only what the table's text fields
    // take, at most RenumberBoxWidth characters each. Once per table.
    void UseTextRules(const TLineTable &table);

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

private:
    const TLineTable *m_rulesTable = nullptr;
};

extern TFrmRenumber *FrmRenumber;
