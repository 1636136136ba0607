#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

// The small window shown while a save waits for logger.ini to take its
// writes: what the save waits to write, the attempt out of the most it makes,
// and why the last one was refused. A load waiting for a steady read of the
// file shows it too, worded for reading. It has no buttons and cannot be closed:
// the save ends the wait. It is modal to the whole program, so that the
// other windows keep painting but take no input meanwhile.
class TSaveWaitDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TSaveWaitDialog(QWidget *parent);

    // unit: a section ("System", "LineNN"), or "logger.ini" for the file
    // itself; attempt: the attempt that was refused, from 1; reading: a
    // load's wait.
    void ShowWait(const QString &unit, int attempt, int maxAttempts, const QString &reason,
                  bool reading = false);

    QLabel *LblWhat;
    QLabel *LblAttempt;
    QLabel *LblReason;
    QProgressBar *Progress;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void reject() override;
};
