#include "lines/linerules.h"

#include "platform/asciicase.h"
#include "settings/loggermodels.h"
#include "settings/loggersettings.h"

#include <algorithm>

bool TLineRules::TypeChangeRunning = false;

namespace {

using Platform::UpperAscii;

const QString Phone = QStringLiteral("Phone");
const QString Radio = QStringLiteral("Radio");
const QString Vox = QString::fromUtf16(VoxMode);
const QString Disable = QString::fromUtf16(DisableMode);
const QString Complex = QString::fromUtf16(ComplexMode);

// A choice the typed text names: the choice itself in any letter case, or
// else the one choice that begins with the text.
std::optional<QVariant> CompleteChoice(const QString &text, const QStringList &choices)
{
    const QString typed = UpperAscii(text.trimmed());
    if (typed.isEmpty())
        return std::nullopt;
    QStringList matches;
    for (const QString &choice : choices) {
        const QString folded = UpperAscii(choice);
        if (folded == typed)
            return QVariant(choice);
        if (folded.startsWith(typed))
            matches.append(choice);
    }
    if (matches.size() != 1)
        return std::nullopt;
    return QVariant(matches.first());
}

std::optional<QVariant> ParseBoolean(const QString &text)
{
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

// A field of the current row as its editor shows it, so that a write is a
// change exactly when the editor would show something else (an empty box and
// an unticked one look alike).
QVariant Shown(const TLineTable &table, TLineField field)
{
    if (TLineTable::FieldKind(field) == TFieldKind::Boolean)
        return table.AsBoolean(field);
    return table.AsString(field);
}

} // namespace

TLineRules::TLineRules(TLineTable &table) : m_table(table) {}

void TLineRules::Arm(const TLoggerSettings &settings)
{
    SupportsComplexMode = settings.SupportsComplexMode;
    RulesActive = true;
}

void TLineRules::Disarm()
{
    RulesActive = false;
}

void TLineRules::ApplyEdit(TLineField field, const QVariant &value)
{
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
    if (ticked)
        Write(TLineField::Mode, Disable);
    else
        CkbxPotsClick(m_table.AsBoolean(TLineField::PotsLine));
}

void TLineRules::CkbxPotsClick(bool ticked)
{
    if (!RulesActive || m_table.RecNo() < 0)
        return;
    if (!SupportsComplexMode) {
        if (m_table.AsString(TLineField::Mode) == Disable)
            Write(TLineField::Mode, Vox);
        return;
    }
    const bool notUsed = m_table.AsBoolean(TLineField::NotUsed);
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

QStringList TLineRules::ModeChoices(qint32 loggerModel)
{
    return ModesOffered(loggerModel);
}

bool TLineRules::ColumnVisible(TLineField field, qint32 loggerModel, qint32 isdnPri)
{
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

std::optional<QVariant> TLineRules::EditorValue(TLineField field, const QString &text,
                                                qint32 loggerModel)
{
    switch (field) {
    case TLineField::Type:
        return CompleteChoice(text, {Phone, Radio});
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

void TLineRules::Write(TLineField field, const QVariant &value)
{
    const QVariant before = Shown(m_table, field);
    if (m_table.State() == TLineTable::TState::Browse)
        m_table.Edit();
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
    if (Shown(m_table, field) != before)
        SetOff(field);
}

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
