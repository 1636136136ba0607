#pragma once

#include "settings/linetable.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class TLoggerSettings;

// Why the edit gate refuses an edit, in the order it asks.
enum class TEditRefusal {
    None,
    NoRow,        // the row does not exist
    ColumnHidden, // the field's column is not shown for this logger
    NoValue,      // nothing was typed
    Text,         // a character the character rule or the file's encoding refuses
    NotAccepted,  // not what the field's editor takes (a line type, a mode of this logger, ...)
};

// An edit as a front-end hands it to the gate: text as typed, which the
// field's editor reads as it would (completing, bringing into range,
// cutting), or a value an editor has made already (a choice from its list,
// a spin box's number, a check box's state), taken as it is.
struct TEditInput
{
    static TEditInput Typed(std::optional<QString> text) { return {true, std::move(text), {}}; }
    static TEditInput Made(QVariant value) { return {false, std::nullopt, std::move(value)}; }

    bool IsTyped;
    std::optional<QString> Text; // typed; nullopt when nothing was
    QVariant Value;              // made by an editor
};

// What the gate decided.
struct TEditResult
{
    TEditRefusal Refusal = TEditRefusal::None;
    QString Detail; // Text: the refusal in the character rule's or the encoding's words
    QVariant Value; // accepted: the value the field takes
    QString Note;   // accepted typed text that was brought into range ("Timeout 150 is above
                    // 99: set to 99"); empty otherwise
    bool Accepted() const { return Refusal == TEditRefusal::None; }
};

// The rows of a table by their labels (the Line column, such as "Line05"),
// which an operator types in any letter case.
class TRowLabels
{
public:
    TRowLabels() = default;
    explicit TRowLabels(const TLineTable &table);
    // The row (from 0) with the label; -1 when no row has it.
    int Row(const QString &label) const;

private:
    QHash<QString, int> m_rows; // labels in upper case
};

// The row rules of the line settings grid, without widgets: every front-end
// (the grid, the terminal, --apply) puts an operator's edit through the edit
// gate and applies it through ApplyEdit.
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

    // The logger whose model and T1 type the edit gate reads; without one
    // (or while it gives none) the gate reads model 0: every column shown.
    void SetLogger(std::function<const TLoggerSettings *()> logger);

    // Whether the row (from 0) exists, the edit gate's first question.
    bool HasRow(int row) const;
    // The row (from 0) with the label, in any letter case; -1 when no row
    // has it. For one look-up; many go through RowLabels.
    int RowLabeled(const QString &label) const;
    // The rows by their labels, as the table holds them now.
    TRowLabels RowLabels() const;

    // The edit gate: whether an operator's edit of a field of a row (from 0)
    // is accepted, and the value it becomes. Every front-end asks it: the
    // terminal's set, --apply, the grid's model and its cell editors. It
    // changes nothing.
    TEditResult CheckEdit(int row, TLineField field, const TEditInput &input) const;
    // The gate, then an accepted edit made: the row made current, the value
    // applied through ApplyEdit.
    TEditResult Edit(int row, TLineField field, const TEditInput &input);

    // An operator's edit of a field of the current row: puts the row into
    // edit, writes the value and, when it changed a field that has a rule,
    // sets off that rule (and, through the rule's own writes, the chain).
    void ApplyEdit(TLineField field, const QVariant &value);

    void CbxTypeChange(const QString &text);
    void CbxModeChange(const QString &text);
    void CkbxNotUsedClick(bool ticked);
    void CkbxPotsClick(bool ticked);

    // A field's value as its editor shows it: an empty check box is unticked,
    // empty text is "", an empty number stays empty. An edit changes a field
    // exactly when this differs before and after.
    static QVariant Shown(TLineField field, const QVariant &value);

    // The Line Type choices in list order.
    static QStringList LineTypes();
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
    std::function<const TLoggerSettings *()> m_logger;
};
