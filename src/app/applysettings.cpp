#include "app/applysettings.h"

#include "app/savereport.h"
#include "app/showsettings.h"
#include "app/textutil.h"
#include "app/wizardanswers.h"
#include "lines/linerules.h"
#include "platform/apperror.h"
#include "platform/asciicase.h"
#include "platform/jsonstring.h"
#include "platform/winpath.h"
#include "settings/linetable.h"
#include "settings/loggersettings.h"
#include "settings/settingutil.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>

namespace {

using Platform::UpperAscii;

// The fields an operator edits, in the order they are applied. Type comes
// first because choosing a type resets the mode and time-out; the two check
// boxes before Mode, so that a mode given with them has the last word; then
// the fields no rule looks at.
constexpr std::array<TLineField, 7> EditOrder = {
    TLineField::Type,     TLineField::NotUsed, TLineField::PotsLine,
    TLineField::Mode,     TLineField::Timeout, TLineField::EnableCallAnalysis,
    TLineField::LineName,
};

const QString LinesKey = QStringLiteral("Lines");
const QString LineKey = QStringLiteral("Line");
const QString StandardInput = QStringLiteral("standard input");
// The settings that a description may set, as the wizard's answers set them.
const QString RelativeKey = QStringLiteral("UseRelativeMinFreeSpace");
const QString MinimumKey = QStringLiteral("MinDiskFreeSpace");
const QString IsdnPriKey = QStringLiteral("IsdnPri");
const QStringList SettableKeys = {RelativeKey, MinimumKey, IsdnPriKey};

bool IsEdited(TLineField field)
{
    return std::find(EditOrder.begin(), EditOrder.end(), field) != EditOrder.end();
}

// Whether a save writes the field. Type, PotsLine and NotUsed live only in
// memory: they steer the rules, and a later load forgets them, so a change to
// them alone changes nothing.
bool IsInFile(TLineField field)
{
    return std::any_of(SavedLineKeys.begin(), SavedLineKeys.end(),
                       [field](const TSavedLineKey &key) { return key.Field == field; });
}

// A row's fields as the editors show them (TLineRules::Shown), so that two
// values compare equal exactly when the grid would show the same.
using TShownRow = std::array<QVariant, LineFieldCount>;

TShownRow ShownRow(const TLineTable &table, int row)
{
    TShownRow shown;
    for (int f = 0; f < LineFieldCount; ++f) {
        const auto field = static_cast<TLineField>(f);
        shown[static_cast<std::size_t>(f)] = TLineRules::Shown(field, table.Value(row, field));
    }
    return shown;
}

const QVariant &At(const TShownRow &row, TLineField field)
{
    return row[static_cast<std::size_t>(field)];
}

// A shown value written as JSON. Text goes through the JSON string writer of
// --show --json: it reads back exactly, and no control character reaches
// the terminal.
QString JsonText(const QVariant &value)
{
    if (value.isNull())
        return QStringLiteral("null");
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.typeId() == QMetaType::Int)
        return QString::number(value.toInt());
    // JSON numbers that are whole read as 64-bit integers, the others as doubles.
    if (value.typeId() == QMetaType::LongLong)
        return QString::number(value.toLongLong());
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return Platform::JsonString(value.toString());
}

QString JsonTypeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("true or false");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

QString ExpectedType(TFieldKind kind)
{
    switch (kind) {
    case TFieldKind::Boolean:
        return QStringLiteral("true, false or null");
    case TFieldKind::Text:
        return QStringLiteral("a string or null");
    case TFieldKind::Integer:
        return QStringLiteral("a whole number or null");
    }
    return {};
}

// A JSON value as the shown value of the field; nullopt when it has the
// wrong type. null stands for the empty field, as --show prints it.
std::optional<QVariant> FromJson(TLineField field, const QJsonValue &value)
{
    if (value.isNull())
        return TLineRules::Shown(field, QVariant());
    switch (TLineTable::FieldKind(field)) {
    case TFieldKind::Boolean:
        if (value.isBool())
            return QVariant(value.toBool());
        break;
    case TFieldKind::Text:
        if (value.isString())
            return QVariant(value.toString());
        break;
    case TFieldKind::Integer: {
        if (!value.isDouble())
            break;
        const double number = value.toDouble();
        if (std::trunc(number) == number && number >= std::numeric_limits<qint32>::min() &&
            number <= std::numeric_limits<qint32>::max())
            return QVariant(static_cast<int>(number));
        break;
    }
    }
    return std::nullopt;
}

std::optional<TLineField> FieldNamed(const QString &name)
{
    for (int f = 0; f < LineFieldCount; ++f) {
        const auto field = static_cast<TLineField>(f);
        if (TLineTable::FieldName(field) == name)
            return field;
    }
    return std::nullopt;
}

// The name meant when a key differs from a known one in letter case only.
QString UnknownFieldReason(const QString &key, const QStringList &known)
{
    for (const QString &name : known) {
        if (UpperAscii(name) == UpperAscii(key))
            return QStringLiteral("unknown field (names are case-sensitive: %1)").arg(name);
    }
    return QStringLiteral("unknown field; known fields: %1").arg(known.join(QStringLiteral(", ")));
}

QStringList LineFieldNames()
{
    QStringList names;
    for (int f = 0; f < LineFieldCount; ++f)
        names << TLineTable::FieldName(static_cast<TLineField>(f));
    return names;
}

// Line and column (from 1, in characters) of a byte offset into UTF-8 text.
std::pair<int, int> Position(const QByteArray &text, qsizetype offset)
{
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    const QByteArrayView before(text.constData(), offset);
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    const auto line = static_cast<int>(before.count('\n')) + 1;
    const auto column =
        static_cast<int>(QString::fromUtf8(before.sliced(lineStart)).toUcs4().size()) + 1;
    return {line, column};
}

// Applies a description to loaded settings, collecting every fault.
class TApplier
{
public:
    TApplier(TLoggerSettings &settings, const QString &iniPath)
        : m_settings(settings), m_table(settings.Lines()), m_rules(m_table), m_iniPath(iniPath)
    {
        m_rules.SetLogger([&settings] { return &settings; });
        m_rules.Arm(settings);
    }

    TApplyResult Run(const QByteArray &json);

private:
    void Error(const QString &path, const QString &reason)
    {
        m_result.Errors.append({path, 0, 0, reason});
    }
    void ApplySystemSettings(const QJsonObject &input);
    // A whole number given for a setting; nullopt (with the error) for
    // anything else.
    std::optional<qint64> WholeNumber(const QString &key, const QJsonValue &value);
    void CheckSettings(const QJsonObject &input, const QJsonObject &loaded);
    void ApplyLines(const QJsonValue &lines);
    void ApplyRow(const QString &path, const QJsonObject &entry);
    std::optional<int> RowOf(const QString &path, const QJsonObject &entry);
    // Why an edit of a row is refused: the edit gate's refusals, and the
    // exact-value rule on top; empty if it is accepted.
    QString EditRefusal(int row, TLineField field, const QVariant &value) const;
    // What logger.ini would get otherwise: the settings above, then the rows.
    void ListChanges(const QJsonObject &loadedSettings);

    TLoggerSettings &m_settings;
    TLineTable &m_table;
    TLineRules m_rules;
    QString m_iniPath;
    TRowLabels m_rowLabels;
    QHash<int, QString> m_entryOfRow;      // the path that gave a row
    std::map<int, TShownRow> m_loadedRows; // the rows given or changed, as loaded
    TApplyResult m_result;
};

TApplyResult TApplier::Run(const QByteArray &json)
{
    QByteArray text = json;
    // Editors on Windows like to begin UTF-8 with a byte-order mark.
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // The parser stops just past the character it could not take, except
        // at the end of the text and for text after the document.
        qsizetype at = parseError.offset;
        if (at > 0 && at < text.size() && parseError.error != QJsonParseError::GarbageAtEnd)
            --at;
        const auto [line, column] = Position(text, at);
        m_result.Errors.append({QString(), line, column,
                                text.trimmed().isEmpty()
                                    ? QStringLiteral("the file is empty, not JSON")
                                    : QStringLiteral("invalid JSON: ") + parseError.errorString()});
        return m_result;
    }
    if (!document.isObject()) {
        Error(QString(), QStringLiteral("the file must hold one JSON object, as --show --json "
                                        "prints it, not %1")
                             .arg(document.isArray() ? QStringLiteral("an array")
                                                     : QStringLiteral("a single value")));
        return m_result;
    }
    const QJsonObject input = document.object();
    const QJsonObject loaded =
        QJsonDocument::fromJson(SettingsToJson(m_settings, m_iniPath, TJsonLines::Without))
            .object();
    ApplySystemSettings(input);
    CheckSettings(input, loaded);
    ApplyLines(input.value(LinesKey));
    m_table.First();
    if (m_result.Errors.isEmpty())
        ListChanges(loaded);
    return m_result;
}

std::optional<qint64> TApplier::WholeNumber(const QString &key, const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Beyond 2^53 a double holds no exact whole number; any range check
        // refuses such a value anyway.
        constexpr double Limit = 9007199254740992.0;
        if (std::trunc(number) == number && std::abs(number) <= Limit)
            return static_cast<qint64>(number);
    }
    Error(key, QStringLiteral("expected a whole number, not %1").arg(JsonTypeName(value)));
    return std::nullopt;
}

// The settings that the wizard's answers set, applied as those answers before
// any row, so that the rows' edits meet the rules as the wizard leaves them.
// A value equal to the logger's is no answer and sets off nothing.
void TApplier::ApplySystemSettings(const QJsonObject &input)
{
    TLoggerSettings &s = m_settings;
    const QJsonValue isdnPri = input.value(IsdnPriKey);
    const QJsonValue relative = input.value(RelativeKey);
    const QJsonValue minimum = input.value(MinimumKey);

    if (!isdnPri.isUndefined()) {
        const std::optional<qint64> value = WholeNumber(IsdnPriKey, isdnPri);
        if (value && *value != s.IsdnPri) {
            if (*value != 0 && *value != 1) {
                Error(IsdnPriKey, QStringLiteral("%1 is not a T1 type: 1 for an ISDN PRI T1, 0 "
                                                 "for a standard T1")
                                      .arg(*value));
            } else if (s.LoggerModel != T1LoggerModel) {
                Error(IsdnPriKey, QStringLiteral("only a T1 logger has a T1 type; this logger is "
                                                 "%1")
                                      .arg(s.ModelName));
            } else {
                // The answer changes rows that the description may not name.
                for (int row = 0; row < m_table.RowCount(); ++row)
                    m_loadedRows.emplace(row, ShownRow(m_table, row));
                SetT1Type(s, *value == 1);
                CallAnalysisFixedByT1(s);
            }
        }
    }

    TMinDiskFree answer;
    if (!relative.isUndefined()) {
        if (!relative.isBool())
            Error(RelativeKey,
                  QStringLiteral("expected true or false, not %1").arg(JsonTypeName(relative)));
        else if (relative.toBool() != s.UseRelativeMinFreeSpace)
            answer.Relative = relative.toBool();
    }
    if (!minimum.isUndefined()) {
        const std::optional<qint64> value = WholeNumber(MinimumKey, minimum);
        const bool relativeAfter = answer.Relative.value_or(s.UseRelativeMinFreeSpace);
        if (value && *value != s.MinDiskFreeSpace) {
            if (*value < 0 || *value > std::numeric_limits<qint32>::max())
                Error(MinimumKey, QStringLiteral("%1 is not a minimum free space: a whole number "
                                                 "of megabytes from 0 to %2")
                                      .arg(*value)
                                      .arg(std::numeric_limits<qint32>::max()));
            else if (relativeAfter)
                Error(MinimumKey,
                      QStringLiteral("the automatic minimum free space keeps no figure of its "
                                     "own: give %1 with \"%2\": false, or leave it out")
                          .arg(*value)
                          .arg(RelativeKey));
            else
                answer.MinimumMB = static_cast<qint32>(*value);
        }
    }
    if (answer.Relative || answer.MinimumMB)
        SetMinDiskFree(s, answer);
}

// The other settings outside Lines are the logger's, after the settings
// above: accepted as they are.
void TApplier::CheckSettings(const QJsonObject &input, const QJsonObject &loaded)
{
    const QJsonObject now =
        QJsonDocument::fromJson(SettingsToJson(m_settings, m_iniPath, TJsonLines::Without))
            .object();
    for (auto it = input.begin(); it != input.end(); ++it) {
        const QString &key = it.key();
        if (key == LinesKey || SettableKeys.contains(key))
            continue;
        if (!now.contains(key)) {
            Error(key, UnknownFieldReason(key, now.keys()));
            continue;
        }
        const QJsonValue expected = now.value(key);
        if (it.value().type() != expected.type())
            Error(key, QStringLiteral("expected %1, not %2")
                           .arg(JsonTypeName(expected), JsonTypeName(it.value())));
        else if (it.value() != expected)
            Error(key, QStringLiteral("%1 is not set by --apply: %2 %3, not %4")
                           .arg(key,
                                expected == loaded.value(key)
                                    ? QStringLiteral("logger.ini gives")
                                    : QStringLiteral("the settings given make it"),
                                JsonText(expected.toVariant()), JsonText(it.value().toVariant())));
    }
}

void TApplier::ApplyLines(const QJsonValue &lines)
{
    if (lines.isUndefined())
        return;
    if (!lines.isArray()) {
        Error(LinesKey,
              QStringLiteral("expected an array of lines, not %1").arg(JsonTypeName(lines)));
        return;
    }
    m_rowLabels = m_rules.RowLabels();
    const QJsonArray entries = lines.toArray();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString path = QStringLiteral("Lines[%1]").arg(i);
        const QJsonValue entry = entries.at(i);
        if (!entry.isObject()) {
            Error(path, QStringLiteral("expected an object, not %1").arg(JsonTypeName(entry)));
            continue;
        }
        ApplyRow(path, entry.toObject());
    }
}

std::optional<int> TApplier::RowOf(const QString &path, const QJsonObject &entry)
{
    const QJsonValue label = entry.value(LineKey);
    if (label.isUndefined()) {
        Error(path, QStringLiteral("Line is missing: each entry names its row by its label, "
                                   "such as \"Line05\""));
        return std::nullopt;
    }
    const QString labelPath = path + u'.' + LineKey;
    if (!label.isString()) {
        Error(labelPath, QStringLiteral("expected a string, the row's label such as \"Line05\", "
                                        "not %1")
                             .arg(JsonTypeName(label)));
        return std::nullopt;
    }
    const int row = m_rowLabels.Row(label.toString());
    if (row < 0) {
        const int count = m_table.RowCount();
        Error(labelPath, count == 0
                             ? QStringLiteral("there is no row %1: this logger has no lines")
                                   .arg(JsonText(label.toString()))
                             : QStringLiteral("there is no row %1: the rows are %2 to %3")
                                   .arg(JsonText(label.toString()),
                                        m_table.Value(0, TLineField::Line).toString(),
                                        m_table.Value(count - 1, TLineField::Line).toString()));
        return std::nullopt;
    }
    if (m_entryOfRow.contains(row)) {
        Error(labelPath,
              QStringLiteral("the row %1 is given twice, first in %2")
                  .arg(m_table.Value(row, TLineField::Line).toString(), m_entryOfRow.value(row)));
        return std::nullopt;
    }
    m_entryOfRow.insert(row, path);
    return row;
}

void TApplier::ApplyRow(const QString &path, const QJsonObject &entry)
{
    const std::optional<int> found = RowOf(path, entry);
    if (!found)
        return;
    const int row = *found;
    const QString label = m_table.Value(row, TLineField::Line).toString();
    const qsizetype errorsBefore = m_result.Errors.size();
    const auto fieldPath = [&path](TLineField field) {
        return path + u'.' + TLineTable::FieldName(field);
    };

    std::array<std::optional<QVariant>, LineFieldCount> given;
    for (auto it = entry.begin(); it != entry.end(); ++it) {
        if (it.key() == LineKey)
            continue;
        const std::optional<TLineField> field = FieldNamed(it.key());
        if (!field) {
            Error(path + u'.' + it.key(), UnknownFieldReason(it.key(), LineFieldNames()));
            continue;
        }
        const TFieldKind kind = TLineTable::FieldKind(*field);
        const std::optional<QVariant> value = FromJson(*field, it.value());
        if (!value) {
            Error(fieldPath(*field), QStringLiteral("expected %1, not %2")
                                         .arg(ExpectedType(kind), JsonTypeName(it.value())));
            continue;
        }
        given[static_cast<std::size_t>(*field)] = *value;
    }
    const auto givenFor = [&given](TLineField field) -> const std::optional<QVariant> & {
        return given[static_cast<std::size_t>(field)];
    };

    const TShownRow loaded = ShownRow(m_table, row);
    m_loadedRows.emplace(row, loaded);
    // The edit after which the rules last changed each field, for the reason
    // of a field that does not end as asked.
    std::array<QString, LineFieldCount> cause;
    m_table.MoveTo(row);
    for (const TLineField field : EditOrder) {
        const std::optional<QVariant> &value = givenFor(field);
        // A value the row already holds is no edit: it sets off nothing.
        if (!value || At(ShownRow(m_table, row), field) == *value)
            continue;
        const QString refusal = EditRefusal(row, field, *value);
        if (!refusal.isEmpty()) {
            Error(fieldPath(field), refusal);
            continue;
        }
        const TShownRow before = ShownRow(m_table, row);
        m_rules.ApplyEdit(field, *value);
        const TShownRow after = ShownRow(m_table, row);
        const QString edit = TLineTable::FieldName(field) + u' ' + JsonText(*value);
        for (int f = 0; f < LineFieldCount; ++f) {
            const auto i = static_cast<std::size_t>(f);
            if (after[i] != before[i] || f == static_cast<int>(field))
                cause[i] = edit;
        }
    }

    const TShownRow after = ShownRow(m_table, row);
    // Conflicts only mean something when every edit of the row was made.
    const bool edited = m_result.Errors.size() == errorsBefore;
    for (int f = 0; f < LineFieldCount; ++f) {
        const auto field = static_cast<TLineField>(f);
        const auto i = static_cast<std::size_t>(f);
        const std::optional<QVariant> &value = given[i];
        if (!value || field == TLineField::Line || after[i] == *value)
            continue;
        const QString name = TLineTable::FieldName(field);
        if (IsEdited(field)) {
            if (edited)
                Error(fieldPath(field),
                      QStringLiteral("%1 cannot hold %2 with the other fields given: after the "
                                     "edit %3 the row rules make it %4")
                          .arg(label, JsonText(*value), cause[i], JsonText(after[i])));
        } else if (loaded[i] != after[i]) {
            Error(fieldPath(field),
                  QStringLiteral("%1 is not set by --apply, and the row rules change it from %2 "
                                 "to %3 after the edit %4: give %3 or leave it out")
                      .arg(name, JsonText(loaded[i]), JsonText(after[i]), cause[i]));
        } else {
            Error(fieldPath(field), QStringLiteral("%1 is not set by --apply: %2 holds %3, not %4")
                                        .arg(name, label, JsonText(after[i]), JsonText(*value)));
        }
    }
}

QString TApplier::EditRefusal(int row, TLineField field, const QVariant &value) const
{
    const QString name = TLineTable::FieldName(field);
    const qint32 model = m_settings.LoggerModel;
    // A check box's state is a value as its editor makes it; any other value
    // is read as its editor reads typed text.
    const TFieldKind kind = TLineTable::FieldKind(field);
    const TEditInput input =
        kind == TFieldKind::Boolean ? TEditInput::Made(value)
        : value.isNull()
            ? TEditInput::Typed(QString())
            : TEditInput::Typed(kind == TFieldKind::Integer ? QString::number(value.toInt())
                                                            : value.toString());
    const TEditResult edit = m_rules.CheckEdit(row, field, input);
    if (edit.Refusal == TEditRefusal::ColumnHidden)
        return QStringLiteral("the column %1 is not shown for this logger (%2), so it cannot be "
                              "changed")
            .arg(name, m_settings.ModelName);
    if (edit.Refusal == TEditRefusal::Text)
        return edit.Detail;
    // The exact-value rule: the editor's reading of the value must give the
    // value itself, nothing completed, clamped or cut.
    if (edit.Accepted() && TLineRules::Shown(field, edit.Value) == value)
        return {};
    switch (field) {
    case TLineField::Type:
        return QStringLiteral("%1 is not a line type: %2")
            .arg(JsonText(value), TLineRules::LineTypes().join(QStringLiteral(" or ")));
    case TLineField::Mode:
        return QStringLiteral("%1 is not a mode of this logger (%2): %3")
            .arg(JsonText(value), m_settings.ModelName,
                 TLineRules::ModeChoices(model).join(QStringLiteral(", ")));
    case TLineField::Timeout:
        return QStringLiteral("%1 is not a time-out: a whole number from %2 to %3")
            .arg(JsonText(value))
            .arg(TLineRules::MinTimeout)
            .arg(TLineRules::MaxTimeout);
    default:
        return QStringLiteral("longer than the %1 characters %2 holds")
            .arg(TLineTable::FieldWidth(field))
            .arg(name);
    }
}

void TApplier::ListChanges(const QJsonObject &loadedSettings)
{
    const QJsonObject now =
        QJsonDocument::fromJson(SettingsToJson(m_settings, m_iniPath, TJsonLines::Without))
            .object();
    for (const QString &key : SettableKeys) {
        if (now.value(key) != loadedSettings.value(key))
            m_result.Changes.append({QString(), key,
                                     JsonText(loadedSettings.value(key).toVariant()),
                                     JsonText(now.value(key).toVariant())});
    }
    for (const auto &[row, loaded] : m_loadedRows) {
        const TShownRow after = ShownRow(m_table, row);
        for (int f = 0; f < LineFieldCount; ++f) {
            const auto field = static_cast<TLineField>(f);
            const auto i = static_cast<std::size_t>(f);
            if (!IsInFile(field) || after[i] == loaded[i])
                continue;
            m_result.Changes.append({m_table.Value(row, TLineField::Line).toString(),
                                     TLineTable::FieldName(field), JsonText(loaded[i]),
                                     JsonText(after[i])});
        }
    }
}

void Print(const QString &text, std::FILE *stream)
{
    const QByteArray bytes = PrintableText(text).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// JSON output as it is: its strings are escaped already, and making their
// characters visible would change the values.
void PrintRaw(const QByteArray &bytes, std::FILE *stream)
{
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// The description's bytes; nullopt, with the reason in error, when it cannot
// be read.
std::optional<QByteArray> ReadDescription(const QString &fileName, const QString &shownName,
                                          QString &error)
{
    QFile file;
    bool opened = false;
    if (fileName == u"-") {
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(fileName);
        opened = file.open(QIODevice::ReadOnly);
    }
    QByteArray bytes;
    if (opened)
        bytes = file.readAll();
    if (!opened || file.error() != QFileDevice::NoError) {
        error = QStringLiteral("%1: cannot be read: %2").arg(shownName, file.errorString());
        return std::nullopt;
    }
    return bytes;
}

// What the command did, for either format.
struct TApplyReport
{
    int Status = DoneExitStatus;
    bool DryRun = false;
    bool Changed = false;                   // logger.ini was written; in a dry run: would be
    bool Saved = false;                     // a save wrote everything it had to
    QString Backup;                         // the backup's file name; empty when none was made
    QString BackupError;                    // why none was made, when one was due
    Platform::TKeyList<TKeyChange> Changes; // as written, in a dry run as they would be
    Platform::TKeyList<TKeyConflict> Conflicts;
    Platform::TKeyList<TKeyChange> NotWritten; // after an incomplete save, what it still lacks
    QStringList Errors;                        // as standard error says them
};

// "12 changes in 5 sections".
QString ChangeCount(const Platform::TKeyList<TKeyChange> &changes)
{
    QSet<QString> sections;
    for (const TKeyChange &change : changes)
        sections.insert(UpperAscii(change.Section));
    return QStringLiteral("%1 change%2 in %3 section%4")
        .arg(changes.size())
        .arg(changes.size() == 1 ? "" : "s")
        .arg(sections.size())
        .arg(sections.size() == 1 ? "" : "s");
}

QString JsonValue(const std::optional<QString> &value)
{
    return value ? Platform::JsonString(*value) : QStringLiteral("null");
}

// "[Line05] Mode: \"VOX\" -> \"Complex\"", "(none)" for a key that was not there.
QString ChangeLine(const TKeyChange &change)
{
    return QStringLiteral("[%1] %2: %3 -> %4")
        .arg(change.Section, change.Key,
             change.Old ? Platform::JsonString(*change.Old) : QStringLiteral("(none)"),
             Platform::JsonString(change.New));
}

QString ReportText(const TApplyReport &report)
{
    QString out;
    if (report.Status == UsageExitStatus)
        return out;
    if (!report.Changed && report.Changes.empty() && report.Errors.isEmpty())
        return QStringLiteral("logger.ini unchanged.\n");
    for (const TKeyChange &change : report.Changes)
        out += ChangeLine(change) + u'\n';
    if (!report.Conflicts.empty())
        out += report.DryRun
                   ? QStringLiteral("Would be written over another program's change since the "
                                    "load:\n")
                   : ConflictsHeading() + u'\n';
    // Values in JSON notation, as in every line of this report.
    const auto json = [](const QString &value) { return Platform::JsonString(value); };
    for (const TKeyConflict &conflict : report.Conflicts)
        out += ConflictLine(conflict, json) + u'\n';
    if (!report.NotWritten.empty()) {
        out += QStringLiteral("Not written:\n");
        for (const TKeyChange &change : report.NotWritten)
            out += ChangeLine(change) + u'\n';
    }
    if (report.DryRun && report.Status == DoneExitStatus) {
        out += QStringLiteral("Dry run: logger.ini not written (%1).\n")
                   .arg(ChangeCount(report.Changes));
    } else if (report.Saved) {
        const QString backup =
            report.Backup.isEmpty()
                ? QStringLiteral("no backup made") +
                      (report.BackupError.isEmpty() ? QString()
                                                    : QStringLiteral(": ") + report.BackupError)
                : QStringLiteral("backup ") + report.Backup;
        out +=
            QStringLiteral("logger.ini saved (%1, %2).\n").arg(ChangeCount(report.Changes), backup);
    }
    return out;
}

// Key changes or conflicts as a JSON array under its name, each one's value
// before and after under their own names ("old" and "new", "theirs" and
// "ours").
template <typename TItem>
void AppendKeyList(QByteArray &out, const char *name, const Platform::TKeyList<TItem> &items,
                   const char *beforeName, const char *afterName)
{
    out += "  \"";
    out += name;
    out += "\": [";
    for (qsizetype i = 0; i < items.size(); ++i) {
        const auto [section, key, before, after] = items[i];
        out += i == 0 ? "\n    {\"section\": " : ",\n    {\"section\": ";
        Platform::AppendJsonString(out, section);
        out += ", \"key\": ";
        Platform::AppendJsonString(out, key);
        out += ", \"";
        out += beforeName;
        out += "\": ";
        out += JsonValue(before).toUtf8();
        out += ", \"";
        out += afterName;
        out += "\": ";
        Platform::AppendJsonString(out, after);
        out += '}';
    }
    out += items.empty() ? "],\n" : "\n  ],\n";
}

QString ReportJson(const TApplyReport &report)
{
    const auto boolean = [](bool value) { return value ? "true" : "false"; };
    const auto text = [](const QString &value) {
        return value.isEmpty() ? QStringLiteral("null") : Platform::JsonString(value);
    };
    QByteArray out = "{\n";
    out += QStringLiteral("  \"changed\": %1,\n  \"saved\": %2,\n  \"dry_run\": %3,\n")
               .arg(boolean(report.Changed), boolean(report.Saved), boolean(report.DryRun))
               .toUtf8();
    out += QStringLiteral("  \"backup\": %1,\n  \"backup_error\": %2,\n")
               .arg(text(report.Backup), text(report.BackupError))
               .toUtf8();
    AppendKeyList(out, "changes", report.Changes, "old", "new");
    AppendKeyList(out, "conflicts", report.Conflicts, "theirs", "ours");
    AppendKeyList(out, "not_written", report.NotWritten, "old", "new");
    out += "  \"errors\": [";
    for (qsizetype i = 0; i < report.Errors.size(); ++i) {
        out += i == 0 ? "\n    " : ",\n    ";
        Platform::AppendJsonString(out, report.Errors[i]);
    }
    out += report.Errors.isEmpty() ? "]\n}\n" : "\n  ]\n}\n";
    return QString::fromUtf8(out);
}

TApplyRun Rendered(const TApplyReport &report, TApplyFormat format)
{
    TApplyRun run;
    run.Status = report.Status;
    run.Format = format;
    for (const QString &error : report.Errors)
        run.Err += QStringLiteral("logger-wizard: ") + error + u'\n';
    run.Out = format == TApplyFormat::Json ? ReportJson(report) : ReportText(report);
    return run;
}

// A save, or its dry run, with an error it raises as a failed commit.
TSaveResult Save(TLoggerSettings &settings, TSaveMode mode)
{
    try {
        return settings.SaveSettings(mode);
    } catch (const EAppError &fault) {
        TSaveResult failed;
        failed.FailedUnits << LoggerIniName();
        failed.Reason = fault.Message();
        return failed;
    }
}

} // namespace

QString TApplyError::Describe(const QString &fileName) const
{
    if (Line > 0)
        return QStringLiteral("%1:%2:%3: %4").arg(fileName).arg(Line).arg(Column).arg(Reason);
    if (Path.isEmpty())
        return fileName + QStringLiteral(": ") + Reason;
    return QStringLiteral("%1: %2: %3").arg(fileName, Path, Reason);
}

TApplyResult ApplyLinesJson(TLoggerSettings &settings, const QString &iniPath,
                            const QByteArray &json)
{
    return TApplier(settings, iniPath).Run(json);
}

TApplyRun ApplyAndSave(TLoggerSettings &settings, const QString &iniPath, const QByteArray &json,
                       const QString &sourceName, bool dryRun, TApplyFormat format)
{
    TApplyReport report;
    report.DryRun = dryRun;
    const TApplyResult result = ApplyLinesJson(settings, iniPath, json);
    if (!result.Errors.isEmpty()) {
        for (const TApplyError &fault : result.Errors)
            report.Errors << fault.Describe(sourceName);
        report.Errors << QStringLiteral("nothing was written");
        report.Status = UsageExitStatus;
        return Rendered(report, format);
    }
    // A plan that edits nothing is no save: a save would also write the keys
    // every save writes, and make a backup, on every run.
    if (result.Changes.isEmpty())
        return Rendered(report, format);

    TSaveResult saved = Save(settings, dryRun ? TSaveMode::DryRun : TSaveMode::Write);
    // When every unit was given up the commit has nothing to write: the file
    // is as it was, however the commit went.
    const bool committed = !saved.FailedUnits.contains(LoggerIniName());
    report.Changed = committed && !saved.Changes.empty();
    report.Saved = !dryRun && saved.Complete();
    report.Backup = saved.BackupFile.isEmpty() ? QString() : FileNameOf(saved.BackupFile);
    report.BackupError = saved.BackupError;
    report.Changes = std::move(saved.Changes);
    report.Conflicts = std::move(saved.Conflicts);
    if (!saved.Complete()) {
        report.Status = IncompleteExitStatus;
        report.Errors << IncompleteSaveReport(saved).replace(u'\n', u' ');
        if (!report.BackupError.isEmpty())
            report.Errors << QStringLiteral("no backup was made: ") + report.BackupError;
        // What the file still lacks: a dry run against it as it is now.
        if (!dryRun) {
            const TSaveResult lacking = Save(settings, TSaveMode::DryRun);
            report.NotWritten = lacking.Changes;
        }
    }
    return Rendered(report, format);
}

int RunApplyCommand(const QString &fileName, bool dryRun, TApplyFormat format)
{
    const QString sourceName = fileName == u"-" ? StandardInput : fileName;
    // Faults met before the description is applied, reported as its own are.
    const auto refuse = [format, dryRun](const QString &error) {
        TApplyReport report;
        report.DryRun = dryRun;
        report.Status = UsageExitStatus;
        report.Errors << error;
        return Rendered(report, format);
    };
    TApplyRun run;
    QString unreadable;
    const std::optional<QByteArray> json = ReadDescription(fileName, sourceName, unreadable);
    if (!json) {
        run = refuse(unreadable);
    } else {
        try {
            TLineTable lines;
            TLoggerSettings settings(lines, GetLoggerIniPath());
            const QString iniPath = Platform::ResolveWindowsPath(settings.IniFileName);
            if (!settings.LoadProblem.isEmpty())
                run = refuse(settings.LoadProblem);
            else if (settings.LoggerModel == NoLoggerModel)
                run = refuse(
                    QStringLiteral("no logger is installed: %1 does not exist").arg(iniPath));
            else
                run = ApplyAndSave(settings, iniPath, *json, sourceName, dryRun, format);
        } catch (const EAppError &error) {
            run = refuse(error.Message());
        }
    }
    if (format == TApplyFormat::Json)
        PrintRaw(run.Out.toUtf8(), stdout);
    else
        Print(run.Out, stdout);
    Print(run.Err, stderr);
    return run.Status;
}
