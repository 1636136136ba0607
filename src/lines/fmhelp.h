#pragma once

#include <QDialog>

class QTextEdit;

// The help on the line settings grid: fixed formatted text, shown beside the
// line settings window without blocking it.
class TFrmHelp : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmHelp(QWidget *parent = nullptr);

    QTextEdit *RichEdit1;

protected:
    void showEvent(QShowEvent *event) override;
};

extern TFrmHelp *FrmHelp;
