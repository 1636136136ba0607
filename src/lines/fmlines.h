#pragma once

#include "lines/linerules.h"

#include <QDialog>

class QPushButton;
class QTableView;
class QTextEdit;
class TFrmHelp;
class TFrmRenumber;
class TLinesDelegate;
class TLinesModel;
class TLoggerSettings;

// The window in which the operator reviews and edits every channel: a grid
// over the line table, kept consistent by the row rules. It edits the table
// in place; the main window saves.
class TFrmLineSettings : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmLineSettings(TLineTable &table, QWidget *parent = nullptr);
    ~TFrmLineSettings() override;

    // The loaded logger's settings, read by every opening.
    void SetSettings(const TLoggerSettings *settings);
    // The height of the window with its frame, set by the caller before an
    // opening; the client area gets what the frame leaves.
    void SetOuterHeight(int height);

    TLineRules &Rules() { return m_rules; }
    TLinesModel *Model() const { return m_model; }
    // The Mode choices the grid offers since the last opening.
    QStringList ModeChoices() const;
    // The help window and the renumber dialog in use: the program's own, or
    // this window's when the program created none.
    TFrmHelp *HelpWindow();
    TFrmRenumber *RenumberDialog();

    QTextEdit *Memo1;
    QTableView *GrdLineSettings;
    QPushButton *Button1;
    QPushButton *BtnClose;
    QPushButton *BtnHelp;

    void FormShow();
    void FormCloseQuery();
    void BtnCloseClick();
    void Button1Click();
    void BtnHelpClick();
    // Esc on the grid outside a cell editor.
    void GrdLineSettingsEscape();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Esc belongs to the grid: it never closes this window.
    void reject() override;

public:
    // Every way of closing runs FormCloseQuery.
    void done(int result) override;

private:
    // Sizes the window to the caller's outer height and centres it over its
    // owner, for the frame known now.
    void Place();
    void FollowCursor(int row);
    void CloseHelp();

    TLineTable &m_table;
    TLineRules m_rules;
    const TLoggerSettings *m_settings = nullptr;
    TLinesModel *m_model;
    TLinesDelegate *m_delegate;
    TFrmHelp *m_ownHelp = nullptr;
    TFrmRenumber *m_ownRenumber = nullptr;
    int m_outerHeight = 0;
    QMargins m_placedFrame; // the frame Place last allowed for
};

extern TFrmLineSettings *FrmLineSettings;
