// Times the profile document on large inputs. One scenario per run, so that
// the peak memory reported is that scenario's own.
// Usage: profilebench read-typical|read-tiny-lines|save CHANNELS FOLDER

#include "platform/fileops.h"
#include "platform/profile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <cstdio>

#include <sys/resource.h>

namespace {

// ru_maxrss is the process's peak resident size, in kilobytes on Linux. It never falls, so a later
// call gives the highest figure of the whole run so far.
long PeakKilobytes()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Writes about the given number of megabytes, built from the line pattern.
QString MakeFile(const QString &path, qint64 megabytes, bool tinyLines)
{
    // Returns an empty description when the file cannot be opened; the callers go on regardless.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    qint64 written = 0;
    qint64 section = 0;
    const QByteArray comment = "; " + QByteArray(200, '-') + "\r\n";
    // The loop writes whole chunks of 1000 sections, so the file can pass the target by up to one
    // chunk. Section numbers run on from 0 across chunks.
    while (written < (megabytes << 20)) {
        QByteArray chunk;
        for (int i = 0; i < 1000; ++i, ++section) {
            const QByteArray n = QByteArray::number(section);
            // Tiny lines give each section one key named after its number with an empty value,
            // which is what Read looks up as Value(n, n).
            if (tinyLines)
                chunk += "[" + n + "]\n" + n + "=\n";
            else
                chunk += "[Line" + n + "]\r\n" + comment + "ChannelName=Line " + n +
                         "\r\nMode=VOX\r\nMaxMegabytes=100\r\nVoxTimeout=20\r\n\r\n";
        }
        file.write(chunk);
        written += chunk.size();
    }
    // The figure is rounded down to whole megabytes.
    return QStringLiteral("%1 MB, %2 sections").arg(written >> 20).arg(section);
}

int Read(const QString &folder, bool tinyLines)
{
    const QString path = folder + QStringLiteral("/bench.ini");
    const QString shape = MakeFile(path, 100, tinyLines);
    // Taken after the file is written, so it is the peak before the load, not the resident size at
    // that moment.
    const long before = PeakKilobytes();
    QElapsedTimer timer;
    timer.start();
    // Read as a load reads it.
    const Platform::TSteadyRead read = Platform::ReadFileSteadily(path);
    // A failed read parses as an empty document, so the lookups then find nothing instead of
    // stopping the run.
    const auto document =
        Platform::TProfileDocument::FromBytes(read.Content.value_or(QByteArray()));
    const qint64 loadMs = timer.elapsed();
    timer.restart();
    int found = 0;
    for (int i = 0; i < 100000; ++i) {
        // Multiplying by 37 spreads the lookups over the numbers below 300000; for example i =
        // 10000 gives 370000 % 300000 = 70000. Numbers at or above the section count add nothing
        // to found.
        const QString number = QString::number(i * 37 % 300000);
        found += tinyLines ? document.Value(number, number).has_value()
                           : document.Value(QStringLiteral("Line") + number, u"Mode").has_value();
    }
    const qint64 readMs = timer.elapsed();
    std::printf("%-16s %s: load %lld ms, 100000 reads %lld ms (%d found), peak %ld MB (before load "
                "%ld MB)\n",
                tinyLines ? "read-tiny-lines" : "read-typical", qPrintable(shape),
                static_cast<long long>(loadMs), static_cast<long long>(readMs), found,
                PeakKilobytes() / 1024, before / 1024);
    QFile::remove(path);
    return 0;
}

// A save of CHANNELS channel sections of seven keys into a file that has
// them already, and into one that has none.
int Save(int channels)
{
    QByteArray existing = "[System]\r\nDevice=LD8\r\n\r\n";
    for (int line = 1; line <= channels; ++line) {
        existing += "[Line" + QByteArray::number(line).rightJustified(2, '0') +
                    "]\r\nChannelName=Line\r\nMode=VOX\r\nMaxMegabytes=100\r\nVoxTimeout=20\r\n"
                    "VoxTriggerLevel=-30\r\nCallAnalysis=No\r\nForeign=" +
                    QByteArray(300, 'f') + "\r\n\r\n";
    }
    // SignPattern is not in the existing text, so each existing section gains one key; the second
    // start has no line sections, so all seven keys of every channel are new.
    const char *const keys[] = {"ChannelName",     "Mode",         "MaxMegabytes", "VoxTimeout",
                                "VoxTriggerLevel", "CallAnalysis", "SignPattern"};
    for (const QByteArray &start : {existing, QByteArray("[System]\r\nDevice=LD8\r\n")}) {
        QElapsedTimer timer;
        timer.start();
        auto document = Platform::TProfileDocument::FromBytes(start);
        for (int line = 1; line <= channels; ++line) {
            const QString section = QStringLiteral("Line%1").arg(line, 2, 10, QLatin1Char('0'));
            for (const char *key : keys)
                document.WriteString(section, QString::fromLatin1(key), QStringLiteral("200"));
        }
        const qint64 writeMs = timer.elapsed();
        timer.restart();
        QByteArray text;
        text.reserve(start.size());
        document.WriteTo([&text](QByteArrayView piece) { text += piece; });
        const qsizetype size = text.size();
        std::printf("save %5d channels into %7lld bytes: %6d writes %lld ms, new text %lld ms "
                    "(%lld bytes)\n",
                    channels, static_cast<long long>(start.size()), channels * 7,
                    static_cast<long long>(writeMs), static_cast<long long>(timer.elapsed()),
                    static_cast<long long>(size));
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Every scenario needs exactly three arguments. The read scenarios ignore CHANNELS, and save
    // ignores FOLDER.
    if (argc != 4)
        return 2;
    const QByteArray scenario = argv[1];
    if (scenario == "read-typical" || scenario == "read-tiny-lines")
        return Read(QString::fromLocal8Bit(argv[3]), scenario == "read-tiny-lines");
    if (scenario == "save")
        return Save(QByteArray(argv[2]).toInt());
    return 2;
}
