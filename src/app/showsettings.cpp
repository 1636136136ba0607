/*
 * Renders loaded logger settings for the show command, either as JSON or as a text summary for a
 * terminal. TJsonWriter appends keys and values to one byte buffer in the order they are called,
 * which fixes the field order of the output; WriteRows adds the line table as an array of objects.
 * RunShowCommand loads logger.ini, picks one of the two forms and writes it to standard output, or
 * an error to standard error, and returns the exit status.
 */
#include "app/showsettings.h"

#include "app/exitstatus.h"
#include "app/textutil.h"

#include "platform/apperror.h"
#include "platform/jsonstring.h"
#include "platform/winpath.h"
#include "settings/linetable.h"
#include "settings/loggermodels.h"
#include "settings/loggersettings.h"
#include "settings/settingutil.h"

#include <QMap>
#include <QTextStream>

#include <array>
#include <charconv>
#include <cstdio>

namespace {

// A small JSON writer: it keeps the fields in their declared order and
// writes tens of thousands of rows in a few milliseconds.
class TJsonWriter
{
public:
    explicit TJsonWriter(QByteArray &out) : m_out(out) {}

    // The first key opens a new line without a comma; each later key is preceded by one, all at a
    // two-space indent.
    void Key(const char *name)
    {
        m_out += m_first ? "\n  \"" : ",\n  \"";
        m_first = false;
        m_out += name;
        m_out += "\": ";
    }

    // Every text reads back exactly: the program's one JSON string writer.
    void String(const QString &text) { Platform::AppendJsonString(m_out, text); }

    void Integer(qint32 value)
    {
        // Twelve bytes hold the longest qint32, "-2147483648", which is eleven characters;
        // to_chars writes no terminator.
        std::array<char, 12> buffer{};
        const char *end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
        m_out.append(buffer.data(), end - buffer.data());
    }

    void Boolean(bool value) { m_out += value ? "true" : "false"; }
    void Null() { m_out += "null"; }

    void Value(TFieldKind kind, const QVariant &value)
    {
        // A null value becomes null whatever the field's kind, so it is not written as empty text,
        // zero or false.
        if (value.isNull()) {
            Null();
            return;
        }
        switch (kind) {
        case TFieldKind::Text:
            String(value.toString());
            return;
        case TFieldKind::Integer:
            Integer(value.toInt());
            return;
        case TFieldKind::Boolean:
            Boolean(value.toBool());
            return;
        }
    }

private:
    QByteArray &m_out;
    bool m_first = true;
};

void WriteRows(QByteArray &out, const TLineTable &lines)
{
    // The quoted key and kind of each field are worked out once, not again for every row.
    std::array<QByteArray, LineFieldCount> keys;
    std::array<TFieldKind, LineFieldCount> kinds{};
    for (int f = 0; f < LineFieldCount; ++f) {
        const auto field = static_cast<TLineField>(f);
        keys[static_cast<std::size_t>(f)] = '"' + TLineTable::FieldName(field).toLatin1() + "\": ";
        kinds[static_cast<std::size_t>(f)] = TLineTable::FieldKind(field);
    }
    // Only Value is called on this writer, so its own first-key state never comes into play; the
    // separators between fields are written here.
    TJsonWriter writer(out);
    out += '[';
    for (int row = 0; row < lines.RowCount(); ++row) {
        out += row == 0 ? "\n    {" : ",\n    {";
        for (int f = 0; f < LineFieldCount; ++f) {
            if (f > 0)
                out += ", ";
            out += keys[static_cast<std::size_t>(f)];
            writer.Value(kinds[static_cast<std::size_t>(f)],
                         lines.Value(row, static_cast<TLineField>(f)));
        }
        out += '}';
    }
    // An empty table gives "[]"; otherwise the closing bracket goes on its own line at the indent
    // of the Lines key.
    out += lines.RowCount() > 0 ? "\n  ]" : "]";
}

QString YesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

void Print(const QByteArray &bytes, std::FILE *stream)
{
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    // Flushed at once so the text is out before the process exits or writes to the other stream.
    std::fflush(stream);
}

} // namespace

QByteArray SettingsToJson(const TLoggerSettings &settings, const QString &iniPath, TJsonLines lines)
{
    QByteArray out;
    // Roughly what a row takes, so that the buffer grows once.
    out.reserve(1024 +
                (lines == TJsonLines::With ? qsizetype(settings.Lines().RowCount()) : 0) * 240);
    out += '{';
    TJsonWriter json(out);
    json.Key("Device");
    json.String(settings.Device);
    json.Key("ModelName");
    json.String(settings.ModelName);
    json.Key("LoggerModel");
    json.Integer(settings.LoggerModel);
    json.Key("CallAnalysis");
    json.Boolean(settings.CallAnalysis);
    json.Key("LocalPath");
    json.String(settings.LocalPath);
    json.Key("MinDiskFreeSpace");
    json.Integer(settings.MinDiskFreeSpace);
    json.Key("UseRelativeMinFreeSpace");
    json.Boolean(settings.UseRelativeMinFreeSpace);
    json.Key("IniFileName");
    json.String(settings.IniFileName);
    json.Key("IsdnPri");
    json.Integer(settings.IsdnPri);
    json.Key("AppVersion");
    json.String(settings.AppVersion);
    json.Key("NumberFieldOnInCalled");
    json.Boolean(settings.NumberFieldOnInCalled);
    json.Key("ChannelCount");
    json.Integer(settings.ChannelCount);
    json.Key("TotalMaxMegabytes");
    json.Integer(settings.TotalMaxMegabytes);
    json.Key("PotsLines");
    json.Boolean(settings.PotsLines);
    json.Key("SupportsComplexMode");
    json.Boolean(settings.SupportsComplexMode);
    json.Key("DiskOnlyForRecordings");
    json.Boolean(settings.DiskOnlyForRecordings);
    json.Key("DeviceTypeCount");
    json.Integer(settings.DeviceTypeCount);
    json.Key("DeviceCount");
    json.Integer(settings.DeviceCount);
    json.Key("SimplePurgeMode");
    json.Boolean(settings.SimplePurgeMode);
    json.Key("IniPath");
    json.String(iniPath);
    // The Lines key comes only with TJsonLines::With; either way the object is closed by the
    // newline and brace below.
    if (lines == TJsonLines::With) {
        json.Key("Lines");
        WriteRows(out, settings.Lines());
    }
    out += "\n}\n";
    return out;
}

QString SettingsSummary(const TLoggerSettings &settings, const QString &iniPath)
{
    QString text;
    QTextStream out(&text);
    // Without a logger model, the summary is this single line.
    if (settings.LoggerModel == NoLoggerModel) {
        out << "No logger is installed: " << iniPath << " does not exist.\n";
        return PrintableText(text);
    }
    const TLineTable &lines = settings.Lines();
    // QMap keeps the modes sorted, so the counts read in a fixed order; rows with VOX three times
    // and no mode once give "(none) 1, VOX 3".
    QMap<QString, int> modes;
    int named = 0;
    for (int row = 0; row < lines.RowCount(); ++row) {
        ++modes[lines.Value(row, TLineField::Mode).toString()];
        if (!lines.Value(row, TLineField::LineName).toString().isEmpty())
            ++named;
    }
    QStringList modeCounts;
    for (auto it = modes.cbegin(); it != modes.cend(); ++it)
        modeCounts << QStringLiteral("%1 %2")
                          .arg(it.key().isEmpty() ? QStringLiteral("(none)") : it.key())
                          .arg(it.value());

    out << "Logger model:       " << settings.ModelName << " (model " << settings.LoggerModel
        << ")\n";
    out << "Device type:        " << settings.Device << ", " << settings.DeviceCount
        << " device(s), " << settings.DeviceTypeCount << " device type(s)\n";
    out << "Recorder version:   " << settings.AppVersion << "\n";
    out << "Configuration file: " << iniPath << "\n";
    out << "Recording folder:   " << settings.LocalPath << "\n";
    out << "Minimum free space: " << settings.MinDiskFreeSpace
        << " MB (automatic: " << YesNo(settings.UseRelativeMinFreeSpace) << ")\n";
    out << "Call analysis:      " << YesNo(settings.CallAnalysis) << "\n";
    out << "Complex mode:       " << (settings.SupportsComplexMode ? "supported" : "not supported")
        << "\n";
    // Shown for the T1 model only; any IsdnPri other than 1 reads as standard.
    if (settings.LoggerModel == T1LoggerModel)
        out << "T1 signalling:      " << (settings.IsdnPri == 1 ? "ISDN PRI" : "standard") << "\n";
    out << "Channels:           " << lines.RowCount() << " (" << named << " named";
    if (!modeCounts.isEmpty())
        out << "; " << modeCounts.join(QStringLiteral(", "));
    out << ")\n";
    out << "Storage quotas:     " << settings.TotalMaxMegabytes << " MB in total\n";
    // Names, versions and paths come from the file and go to a terminal.
    return PrintableText(text);
}

int RunShowCommand(bool json)
{
    try {
        TLineTable lines;
        const TLoggerSettings settings(lines, GetLoggerIniPath());
        // A problem found while loading becomes the same error as any other, so it is reported on
        // standard error with the same prefix.
        if (!settings.LoadProblem.isEmpty())
            throw EAppError(settings.LoadProblem);
        // The path shown is IniFileName resolved by ResolveWindowsPath, not the path the settings
        // were read from.
        const QString iniPath = Platform::ResolveWindowsPath(settings.IniFileName);
        Print(json ? SettingsToJson(settings, iniPath)
                   : SettingsSummary(settings, iniPath).toUtf8(),
              stdout);
    } catch (const EAppError &error) {
        Print(QStringLiteral("logger-wizard: %1\n").arg(error.Message()).toUtf8(), stderr);
        // Only EAppError is caught here; any other exception leaves this function.
        return IncompleteExitStatus;
    }
    return DoneExitStatus;
}
