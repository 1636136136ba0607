/*
 * Enforces the rules that tie a channel's fields together while the grid is edited. CheckEdit
 * turns typed text or a given value into the value to store, or a refusal. Edit then moves to the
 * row and writes it. Write compares the shown value before and after each store and, when it
 * changed, SetOff calls the handler for Type, Mode, Not Used or POTS Line. Those handlers write
 * further fields, which can set off more handlers until a write changes nothing. Each handler acts
 * only while Arm has set RulesActive and a current row exists.
 */
#include "lines/linerules.h"

#include "platform/asciicase.h"
#include "settings/loggermodels.h"
#include "settings/loggersettings.h"

#include <algorithm>

// This flag is static, so it is shared by all TLineRules objects. It is set and cleared only by
// the guard in CbxTypeChange.
bool TLineRules::TypeChangeRunning = false;

namespace {

using Platform::UpperAscii;

// The choice strings are converted once. Most rules compare table values to them by exact text;
// only the Disable test in CbxModeChange ignores case.
const QString Phone = QString::fromUtf16(PhoneLineType);
const QString Radio = QString::fromUtf16(RadioLineType);
const QString Vox = QString::fromUtf16(VoxMode);
const QString Disable = QString::fromUtf16(DisableMode);
const QString Complex = QString::fromUtf16(ComplexMode);

// A choice the typed text names: the choice itself in any letter case, or
// else the one choice that begins with the text.
std::optional<QVariant> CompleteChoice(const QString &text, const QStringList &choices)
{
    // Surrounding blanks are trimmed and letters folded in ASCII only. An empty entry matches
    // nothing. With choices Phone and Radio, "ra" gives Radio and "x" gives nullopt.
    const QString typed = UpperAscii(text.trimmed());
    if (typed.isEmpty())
        return std::nullopt;
    QStringList matches;
    for (const QString &choice : choices) {
        const QString folded = UpperAscii(choice);
        // An exact match wins at once, even when it is also the start of a later choice.
        if (folded == typed)
            return QVariant(choice);
        if (folded.startsWith(typed))
            matches.append(choice);
    }
    // Both no prefix match and several prefix matches are refused. For example, with Continuous
    // and Complex, "CO" is refused and "CON" gives Continuous.
    if (matches.size() != 1)
        return std::nullopt;
    return QVariant(matches.first());
}

std::optional<QVariant> ParseBoolean(const QString &text)
{
    // The only words accepted are ON, YES, OFF and NO, in any ASCII case. TRUE, 1 and the empty
    // string are refused.
    const QString typed = UpperAscii(text.trimmed());
    if (typed == u"ON" || typed == u"YES")
        return QVariant(true);
    if (typed == u"OFF" || typed == u"NO")
        return QVariant(false);
    return std::nullopt;
}

// A whole number as the table reads it (blanks around it allowed), or
// nullopt. Numbers beyond 32 bits are held at the nearer 32-bit bound.
std::optional<qint32> ParseWhole(const QString &text)
{
    return TLineTable::ParseDecimal(QStringView(text).trimmed());
}

} // namespace

// Each row's Line label is folded to ASCII upper case and mapped to its row, so Row ignores case.
// The map reflects the table as it was when built and does not follow later relabelling.
TRowLabels::TRowLabels(const TLineTable &table)
{
    for (int row = 0; row < table.RowCount(); ++row)
        m_rows.insert(UpperAscii(table.Value(row, TLineField::Line).toString()), row);
}

int TRowLabels::Row(const QString &label) const
{
    // -1 means no row has that label.
    return m_rows.value(UpperAscii(label), -1);
}

TLineRules::TLineRules(TLineTable &table) : m_table(table) {}

// The complex-mode flag is copied when Arm runs. A later change in the settings takes effect only
// after Arm runs again.
void TLineRules::Arm(const TLoggerSettings &settings)
{
    SupportsComplexMode = settings.SupportsComplexMode;
    RulesActive = true;
}

void TLineRules::Disarm()
{
    RulesActive = false;
}

// The callback is called on each CheckEdit, so the check uses whichever logger is loaded then. An
// empty callback counts as no logger.
void TLineRules::SetLogger(std::function<const TLoggerSettings *()> logger)
{
    m_logger = std::move(logger);
}

bool TLineRules::HasRow(int row) const
{
    return row >= 0 && row < m_table.RowCount();
}

int TLineRules::RowLabeled(const QString &label) const
{
    // This is a linear scan in which the first matching row wins; RowLabels builds a map for
    // repeated lookups.
    for (int row = 0; row < m_table.RowCount(); ++row)
        if (Platform::EqualsIgnoringAsciiCase(m_table.Value(row, TLineField::Line).toString(),
                                              label))
            return row;
    return -1;
}

TRowLabels TLineRules::RowLabels() const
{
    return TRowLabels(m_table);
}

// The checks run in order: the row exists, the column is visible for the current logger (no logger
// means NoLoggerModel and isdnPri 0), typed input has text, text fields pass the table's refusal
// check, and finally typed text is converted. Given values skip the conversion step.
TEditResult TLineRules::CheckEdit(int row, TLineField field, const TEditInput &input) const
{
    TEditResult result;
    const auto refused = [&result](TEditRefusal refusal) {
        result.Refusal = refusal;
        return result;
    };
    if (!HasRow(row))
        return refused(TEditRefusal::NoRow);
    const TLoggerSettings *logger = m_logger ? m_logger() : nullptr;
    const qint32 model = logger ? logger->LoggerModel : NoLoggerModel;
    if (!ColumnVisible(field, model, logger ? logger->IsdnPri : 0))
        return refused(TEditRefusal::ColumnHidden);
    if (input.IsTyped && !input.Text)
        return refused(TEditRefusal::NoValue);
    if (TLineTable::FieldKind(field) == TFieldKind::Text) {
        result.Detail = m_table.TextRefusal(input.IsTyped ? *input.Text : input.Value.toString());
        if (!result.Detail.isEmpty())
            return refused(TEditRefusal::Text);
    }
    if (!input.IsTyped) {
        result.Value = input.Value;
        return result;
    }
    const std::optional<QVariant> value = EditorValue(field, *input.Text, model);
    if (!value)
        return refused(TEditRefusal::NotAccepted);
    result.Value = *value;
    // Timeout is clamped, so a typed number outside the range is stored at the bound with a note.
    // For example, typing 999 with a MaxTimeout of M stores M, and the note reads "<field name>
    // 999 is above M: set to M".
    if (field == TLineField::Timeout) {
        const std::optional<qint32> typed = ParseWhole(*input.Text);
        const qint32 taken = value->toInt();
        if (typed && *typed != taken)
            result.Note =
                QStringLiteral("%1 %2 is %3 %4: set to %4")
                    .arg(TLineTable::FieldName(field))
                    .arg(*typed)
                    .arg(*typed > taken ? QStringLiteral("above") : QStringLiteral("below"))
                    .arg(taken);
    }
    return result;
}

TEditResult TLineRules::Edit(int row, TLineField field, const TEditInput &input)
{
    const TEditResult result = CheckEdit(row, field, input);
    if (!result.Accepted())
        return result;
    // The rules act on the table's current row. A row already current stays
    // in edit, so that its changes can still be discarded together.
    if (m_table.RecNo() != row)
        m_table.MoveTo(row);
    ApplyEdit(field, result.Value);
    return result;
}

void TLineRules::ApplyEdit(TLineField field, const QVariant &value)
{
    // With no current row, nothing is written.
    if (m_table.RecNo() < 0)
        return;
    Write(field, value);
}

void TLineRules::CbxTypeChange(const QString &text)
{
    if (!RulesActive || m_table.RecNo() < 0)
        return;
    // Reset even when a write throws, so that the POTS rule is not left blocked.
    struct TRunning
    {
        TRunning() { TypeChangeRunning = true; }
        ~TRunning() { TypeChangeRunning = false; }
        TRunning(const TRunning &) = delete;
        TRunning &operator=(const TRunning &) = delete;
    } running;
    // A Radio type turns analysis off and sets VOX, the radio timeout and POTS off. Clearing POTS
    // sets off CkbxPotsClick(false), which TypeChangeRunning stops from putting back VOX and the
    // phone timeout over the radio values. Any other type sets only the phone timeout.
    if (text == Radio) {
        Write(TLineField::EnableCallAnalysis, false);
        Write(TLineField::Mode, Vox);
        Write(TLineField::Timeout, RadioTimeout);
        Write(TLineField::PotsLine, false);
    } else {
        Write(TLineField::Timeout, PhoneTimeout);
    }
}

void TLineRules::CbxModeChange(const QString &text)
{
    if (!RulesActive || m_table.RecNo() < 0)
        return;
    // Disable in any ASCII case marks the row Not Used and turns analysis off. Any other mode
    // clears Not Used.
    if (Platform::EqualsIgnoringAsciiCase(text, Disable)) {
        Write(TLineField::NotUsed, true);
        Write(TLineField::EnableCallAnalysis, false);
    } else {
        Write(TLineField::NotUsed, false);
    }
}

void TLineRules::CkbxNotUsedClick(bool ticked)
{
    if (!RulesActive || m_table.RecNo() < 0)
        return;
    // Ticking Not Used sets the mode to Disable. Unticking reapplies the POTS rule with the row's
    // stored POTS value, which picks a working mode again.
    if (ticked)
        Write(TLineField::Mode, Disable);
    else
        CkbxPotsClick(m_table.AsBoolean(TLineField::PotsLine));
}

void TLineRules::CkbxPotsClick(bool ticked)
{
    if (!RulesActive || m_table.RecNo() < 0)
        return;
    // Without complex mode, the tick is ignored and only a Disable mode is changed, to VOX.
    if (!SupportsComplexMode) {
        if (m_table.AsString(TLineField::Mode) == Disable)
            Write(TLineField::Mode, Vox);
        return;
    }
    const bool notUsed = m_table.AsBoolean(TLineField::NotUsed);
    // Rows marked Not Used keep their mode either way. Ticking POTS on a used row sets Complex
    // together with its timeout and trigger level.
    if (ticked) {
        if (notUsed)
            return;
        Write(TLineField::Mode, Complex);
        Write(TLineField::Timeout, ComplexTimeout);
        Write(TLineField::TriggerLevel, ComplexTriggerLevel);
    } else {
        if (notUsed || TypeChangeRunning)
            return;
        Write(TLineField::Mode, Vox);
        if (m_table.AsString(TLineField::Type) == Phone)
            Write(TLineField::Timeout, PhoneTimeout);
    }
}

// The stored value is normalised the way the grid shows it, so Write compares like with like. Null
// booleans read false, null text reads as an empty string, and null integers stay null. Writing
// false over a null boolean therefore sets off nothing.
QVariant TLineRules::Shown(TLineField field, const QVariant &value)
{
    switch (TLineTable::FieldKind(field)) {
    case TFieldKind::Boolean:
        return value.toBool();
    case TFieldKind::Text:
        return value.isNull() ? QString() : value.toString();
    case TFieldKind::Integer:
        return value.isNull() ? QVariant() : QVariant(value.toInt());
    }
    return {};
}

QStringList TLineRules::LineTypes()
{
    return {Phone, Radio};
}

QStringList TLineRules::ModeChoices(qint32 loggerModel)
{
    return ModesOffered(loggerModel);
}

bool TLineRules::ColumnVisible(TLineField field, qint32 loggerModel, qint32 isdnPri)
{
    // Only the eight grid columns can be visible. Analysis is hidden when the model sets
    // PriHidesAnalysis and isdnPri is exactly 1.
    if (!GridColumns().contains(field))
        return false;
    const TLoggerModel &model = LoggerModelOf(loggerModel);
    if (field == TLineField::Type || field == TLineField::PotsLine)
        return model.LineTypeColumns;
    return !(field == TLineField::EnableCallAnalysis && model.PriHidesAnalysis && isdnPri == 1);
}

QList<TLineField> TLineRules::GridColumns()
{
    return {TLineField::Line,     TLineField::LineName, TLineField::Type,
            TLineField::Mode,     TLineField::Timeout,  TLineField::EnableCallAnalysis,
            TLineField::PotsLine, TLineField::NotUsed};
}

QString TLineRules::IntroText()
{
    return QStringLiteral(
        "I have set the channels as recommended.\nSettings can be customized here.");
}

QString TLineRules::ColumnTitle(TLineField field)
{
    switch (field) {
    case TLineField::Line:
        return QStringLiteral("Line");
    case TLineField::LineName:
        return QStringLiteral("Line Name");
    case TLineField::Type:
        return QStringLiteral("Line Type");
    case TLineField::Mode:
        return QStringLiteral("Mode");
    case TLineField::Timeout:
        return QStringLiteral("Timeout");
    case TLineField::EnableCallAnalysis:
        return QStringLiteral("Enable~Analysis");
    case TLineField::PotsLine:
        return QStringLiteral("POTS~Line");
    case TLineField::NotUsed:
        return QStringLiteral("Not~Used");
    default:
        return QString();
    }
}

// Type and Mode complete against their choices, and Timeout is clamped. Other fields go by kind:
// text is cut to the field's width, integers are parsed whole, and booleans are read from ON, OFF,
// YES and NO. For example, " 42 " gives 42 and "4x" is refused.
std::optional<QVariant> TLineRules::EditorValue(TLineField field, const QString &text,
                                                qint32 loggerModel)
{
    switch (field) {
    case TLineField::Type:
        return CompleteChoice(text, LineTypes());
    case TLineField::Mode:
        return CompleteChoice(text, ModeChoices(loggerModel));
    case TLineField::Timeout: {
        const auto value = ParseWhole(text);
        if (!value)
            return std::nullopt;
        return QVariant(static_cast<qint32>(std::clamp<qint64>(*value, MinTimeout, MaxTimeout)));
    }
    default:
        break;
    }
    switch (TLineTable::FieldKind(field)) {
    case TFieldKind::Text:
        return QVariant(TLineTable::CutToWidth(text, TLineTable::FieldWidth(field)));
    case TFieldKind::Integer: {
        const auto value = ParseWhole(text);
        if (!value)
            return std::nullopt;
        return QVariant(static_cast<qint32>(*value));
    }
    case TFieldKind::Boolean:
        return ParseBoolean(text);
    }
    return std::nullopt;
}

// The shown value before the store is compared with the value read back afterwards. That makes a
// text cut or a rejected parse count as what was actually stored.
void TLineRules::Write(TLineField field, const QVariant &value)
{
    const QVariant before = Shown(field, m_table.Value(m_table.RecNo(), field));
    // A row in Browse state is put into edit first.
    if (m_table.State() == TLineTable::TState::Browse)
        m_table.Edit();
    // A null value clears the field instead of storing anything.
    if (value.isNull()) {
        m_table.Clear(field);
    } else {
        switch (TLineTable::FieldKind(field)) {
        case TFieldKind::Text:
            m_table.SetString(field, value.toString());
            break;
        case TFieldKind::Integer:
            // Text goes through the table's own reading of numbers, which refuses non-numbers.
            if (value.typeId() == QMetaType::QString)
                m_table.SetString(field, value.toString());
            else
                m_table.SetInteger(field, value.toInt());
            break;
        case TFieldKind::Boolean:
            m_table.SetBoolean(field, value.toBool());
            break;
        }
    }
    // Rules run only on a visible change, and this is what ends a cascade. Once each rule's values
    // are in place, writing them again compares equal and sets off nothing.
    if (Shown(field, m_table.Value(m_table.RecNo(), field)) != before)
        SetOff(field);
}

// Fields other than these four have no rules. Each handler receives the value read back from the
// table.
void TLineRules::SetOff(TLineField field)
{
    switch (field) {
    case TLineField::Type:
        CbxTypeChange(m_table.AsString(field));
        break;
    case TLineField::Mode:
        CbxModeChange(m_table.AsString(field));
        break;
    case TLineField::NotUsed:
        CkbxNotUsedClick(m_table.AsBoolean(field));
        break;
    case TLineField::PotsLine:
        CkbxPotsClick(m_table.AsBoolean(field));
        break;
    default:
        break;
    }
}
