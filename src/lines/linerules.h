#pragma once

#include "settings/linetable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class TLoggerSettings;

// The row rules of the line settings grid, without widgets: the grid and the
// terminal front-end both apply an operator's edit through ApplyEdit.
class TLineRules
{
public:
    explicit TLineRules(TLineTable &table);

    // The time-out in whole seconds that the Timeout column takes.
    static constexpr qint32 MinTimeout = 0;
    static constexpr qint32 MaxTimeout = 99;

    bool RulesActive = false;         // armed by FormShow, disarmed by FormCloseQuery
    bool SupportsComplexMode = false; // of the loaded logger, set by FormShow
    static bool TypeChangeRunning;    // one for the whole program

    // What opening and closing the line settings window do to the rules:
    // Arm reads SupportsComplexMode of the loaded logger and sets RulesActive.
    void Arm(const TLoggerSettings &settings);
    void Disarm();

    // An operator's edit of a field of the current row: puts the row into
    // edit, writes the value and, when it changed a field that has a rule,
    // sets off that rule (and, through the rule's own writes, the chain).
    void ApplyEdit(TLineField field, const QVariant &value);

    void CbxTypeChange(const QString &text);
    void CbxModeChange(const QString &text);
    void CkbxNotUsedClick(bool ticked);
    void CkbxPotsClick(bool ticked);

    // The Mode choices in list order for a logger model.
    static QStringList ModeChoices(qint32 loggerModel);
    // Whether a column is shown for a logger model and T1 type.
    static bool ColumnVisible(TLineField field, qint32 loggerModel, qint32 isdnPri);
    // The grid's columns in order, and their titles ("~" breaks a title).
    static QList<TLineField> GridColumns();
    static QString ColumnTitle(TLineField field);
    // The line settings window's words above the grid.
    static QString IntroText();

    // What a column's editor accepts for typed text, as the value to apply:
    // Type "Phone"/"Radio" (completed from the first letter), Mode one of the
    // model's choices (completed likewise), Timeout 0..99 (clamped), the check
    // boxes on/off/yes/no, text cut to the field's width. nullopt: refused.
    // The characters of text are the table's to refuse (TextRefusal).
    static std::optional<QVariant> EditorValue(TLineField field, const QString &text,
                                               qint32 loggerModel);

private:
    // A rule's write: sets the field and, if the value changed, sets off its rule.
    void Write(TLineField field, const QVariant &value);
    void SetOff(TLineField field);
    TLineTable &m_table;
};
