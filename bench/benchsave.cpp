// Save benchmark driver.
//
//   bench-save-driver save FILE      loads FILE, changes every key a save
//                                    writes, saves; prints the times in ms
//                                    and the heap in use just before the save
//                                    (run it under heaptrack: the peak less
//                                    that figure is what the save itself needs)
//   bench-save-driver save-one FILE  the same, changing one channel's name only:
//                                    the usual save of a large file
//   bench-save-driver save-names FILE  the same, changing every channel's name,
//                                    as renumbering the lines does
//   bench-save-driver keys FILE OUT  writes to OUT, as an INI file, the keys
//                                    and values that "save" would write, so
//                                    that other tools can apply the same change
//
// FILE is a native path. The save makes its usual backup beside FILE.
// With LW_SAVE_PAUSE set, the driver prints "ready" once the settings are
// loaded and changed, and saves when a line comes on standard input, so that
// a heap profiler attached meanwhile sees the save alone. Besides the times,
// it prints the resident memory before the save and its peak during the save
// above that figure. Right before and after the save it allocates and frees
// a block of SaveMarkBytes, by which a heap profile's trace finds the save
// (bench/bench-memory.sh).

#include "platform/profilewriter.h"
#include "settings/linetable.h"
#include "settings/loggersettings.h"

#include "residentmemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>

namespace {

// Changes every value the save writes, so that no write leaves a line as it was.
void ChangeEverything(TLoggerSettings &settings)
{
    settings.UseRelativeMinFreeSpace = false;
    settings.MinDiskFreeSpace += 1;
    settings.SimplePurgeMode = !settings.SimplePurgeMode;
    settings.IsdnPri = settings.IsdnPri == 1 ? 0 : 1;
    TLineTable &lines = settings.Lines();
    int row = 0;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        ++row;
        lines.Edit();
        lines.SetString(TLineField::LineName, QStringLiteral("Bench %1").arg(row));
        lines.SetString(TLineField::Mode, lines.AsString(TLineField::Mode) == u"Disable"
                                              ? QStringLiteral("VOX")
                                              : QStringLiteral("Disable"));
        lines.SetInteger(TLineField::MaxMegabytes, lines.AsInteger(TLineField::MaxMegabytes) + 1);
        lines.SetInteger(TLineField::Timeout, lines.AsInteger(TLineField::Timeout) + 1);
        lines.SetInteger(TLineField::TriggerLevel, lines.AsInteger(TLineField::TriggerLevel) - 1);
        lines.SetBoolean(TLineField::EnableCallAnalysis,
                         !lines.AsBoolean(TLineField::EnableCallAnalysis));
    }
}

// Collects the writes of a save, last value per key, sections in order of
// first write; the commit turns them into INI text.
class TKeyCollector : public Platform::TProfileWriter
{
public:
    explicit TKeyCollector(QByteArray &ini) : m_ini(ini) {}

    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the writer interface
    void WriteString(const QString &section, const QString &key, const QString &value) override
    {
        if (!m_keys.contains(section))
            m_order << section;
        auto &keys = m_keys[section];
        const auto same = [&key](const auto &pair) { return pair.first == key; };
        const auto found = std::find_if(keys.begin(), keys.end(), same);
        if (found == keys.end())
            keys.append({key, value});
        else
            found->second = value;
    }

    void Flush() override
    {
        m_ini.clear();
        for (const QString &section : m_order) {
            m_ini += '[' + section.toUtf8() + "]\n";
            for (const auto &[key, value] : m_keys[section])
                m_ini += key.toUtf8() + '=' + value.toUtf8() + '\n';
        }
    }

private:
    QByteArray &m_ini;
    QStringList m_order;
    QMap<QString, QList<QPair<QString, QString>>> m_keys;
};

// Allocates and frees a block of a size nothing else asks for, as a mark in
// a heap profiler's trace.
constexpr size_t SaveMarkBytes = 0x5a5a5;
void MarkHeap()
{
    void *volatile mark = std::malloc(SaveMarkBytes);
    std::free(mark);
}

int Usage()
{
    std::fputs(
        "usage: bench-save-driver save FILE | save-one FILE | save-names FILE | keys FILE OUT\n",
        stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return Usage();
    const QString &command = args[1];
    const QString &file = args[2];

    TLineTable lines;
    QElapsedTimer timer;
    timer.start();
    TLoggerSettings settings(lines, file);
    const qint64 loadMs = timer.elapsed();
    if (settings.LoggerModel == 0) {
        std::fprintf(stderr, "no file at %s\n", qPrintable(file));
        return 1;
    }
    if (command == u"save-one") {
        TLineTable &rows = settings.Lines();
        rows.First();
        rows.Edit();
        rows.SetString(TLineField::LineName, QStringLiteral("Bench one"));
        rows.Post();
    } else if (command == u"save-names") {
        TLineTable &rows = settings.Lines();
        int row = 0;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            rows.Edit();
            rows.SetString(TLineField::LineName,
                           QStringLiteral("Bench%1").arg(++row, 5, 10, QLatin1Char('0')));
            rows.Post();
        }
    } else {
        ChangeEverything(settings);
    }

    if (command == u"keys" && args.size() == 4) {
        QByteArray ini;
        settings.WriterFactory = [&ini](const QString &) {
            return std::make_unique<TKeyCollector>(ini);
        };
        settings.SaveSettings();
        QFile out(args[3]);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(ini) != ini.size())
            return 1;
        return 0;
    }
    if (command != u"save" && command != u"save-one" && command != u"save-names")
        return Usage();

    if (qEnvironmentVariableIsSet("LW_SAVE_PAUSE")) {
        std::puts("ready");
        std::fflush(stdout);
        QTextStream(stdin).readLine();
    }
    const qint64 rssBeforeKb = StatusKb("VmRSS");
    ResetPeakMemory();
    const struct mallinfo2 heap = mallinfo2();
    const size_t heapBeforeKb = (heap.uordblks + heap.hblkhd) / 1024;
    MarkHeap();
    timer.restart();
    const TSaveResult result = settings.SaveSettings();
    MarkHeap();
    const qint64 saveMs = timer.elapsed();
    const qint64 rssPeakKb = StatusKb("VmHWM") - rssBeforeKb;
    std::printf("rows %d load_ms %lld save_ms %lld heap_before_save_kb %zu rss_before_save_kb "
                "%lld rss_peak_save_kb %lld\n",
                lines.RowCount(), static_cast<long long>(loadMs), static_cast<long long>(saveMs),
                heapBeforeKb, static_cast<long long>(rssBeforeKb),
                static_cast<long long>(rssPeakKb));
    if (!result.Complete()) {
        std::fprintf(stderr, "save incomplete: %s\n",
                     qPrintable(result.FailedUnits.join(QStringLiteral(", "))));
        return 1;
    }
    return 0;
}
