#pragma once

#include "lines/linerules.h"

#include <QString>
#include <QStringList>

#include <functional>

class TConsoleIo;
class TLineTable;
class TLoggerSettings;

// The line settings window on a terminal: the grid printed as text, edits
// by command and applied through the row rules, renumbering and help.
class TConsoleLineSettings
{
public:
    TConsoleLineSettings(TConsoleIo &io, TLineTable &table);

    void SetSettingsSource(std::function<const TLoggerSettings *()> source);

    // Shown modally: arms the rules, prints the grid, reads commands until
    // "ok" or the end of input, disarms the rules.
    void Show();
    // One command typed in the window; false when it closes the window.
    bool Execute(const QString &command);

    void PrintGrid();
    // What may follow the words typed before it at "Lines> ", for Tab.
    QStringList Completions(const QStringList &before) const;

    TLineRules &Rules() { return m_rules; }
    // The renumber dialog's Suffix box, kept for the life of the program.
    const QString &Suffix() const { return m_suffix; }

private:
    qint32 LoggerModel() const;
    qint32 IsdnPri() const;
    QList<TLineField> VisibleColumns() const;
    // A cell as printed; narrow: a check box as one character.
    QString Cell(int row, TLineField field, bool narrow) const;
    // The column titles and the rows, laid out for the terminal's width.
    void PrintRows(const QList<int> &rows);
    // "show" and its arguments: nothing, N or FROM-TO.
    void ShowCommand(const QString &arguments);
    // ROW as a number from 1 or the row's label; 0 when it names no row.
    int RowNamed(const QString &text) const;
    // The refusal of a ROW that names no row.
    QString RowRefusal(const QString &text) const;
    // "set" and its arguments: ROW FIELD VALUE.
    void SetCommand(const QString &arguments);
    void Renumber();
    // Asks for one box of the renumber dialog; false at the end of input.
    bool AskBox(const QString &label, QString &box, bool digitsOnly);
    void PrintHelp();
    void PrintCommands();

    TConsoleIo &m_io;
    TLineTable &m_table;
    TLineRules m_rules;
    std::function<const TLoggerSettings *()> m_settings;
    QString m_suffix;
};
