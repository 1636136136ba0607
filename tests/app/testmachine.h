#pragma once

// A scratch machine for the main-window tests: a Wine-style prefix holding
// logger.ini and the recording folder, measured disk figures and no real
// pauses.

#include "platform/diskspace.h"
#include "platform/systemcalls.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

inline QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline QByteArray Fixture(const QString &name)
{
    return ReadBytes(QStringLiteral(LW_TEST_DATA_DIR "/") + name);
}

class TTestMachine
{
public:
    TTestMachine() : m_oldPrefix(qgetenv("WINEPREFIX"))
    {
        qputenv("WINEPREFIX", m_dir.path().toLocal8Bit());
        QDir().mkpath(m_dir.path() + QStringLiteral("/dosdevices/c:/windows"));
        Platform::SetSleepHook([this](int milliseconds) { SleptMs += milliseconds; });
        SetDisk(200000, 150000);
    }
    ~TTestMachine()
    {
        Platform::SetVolumeMeasurer({});
        Platform::SetSleepHook({});
        qputenv("WINEPREFIX", m_oldPrefix);
    }
    TTestMachine(const TTestMachine &) = delete;
    TTestMachine &operator=(const TTestMachine &) = delete;

    QString IniPath() const
    {
        return m_dir.path() + QStringLiteral("/dosdevices/c:/windows/logger.ini");
    }
    QString BackupPath() const
    {
        return m_dir.path() + QStringLiteral("/dosdevices/c:/windows/logger.000");
    }
    // The fixtures record to D:\Recordings.
    QString RecordingFolder() const
    {
        return m_dir.path() + QStringLiteral("/dosdevices/d:/Recordings");
    }

    bool PutIni(const QByteArray &bytes) const
    {
        QFile file(IniPath());
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(bytes) == bytes.size();
    }
    QByteArray Ini() const { return ReadBytes(IniPath()); }
    bool MakeRecordingFolder() const { return QDir().mkpath(RecordingFolder()); }
    bool RemoveRecordingFolder() const { return QDir(RecordingFolder()).removeRecursively(); }

    // Disk figures in MiB for every folder; a negative size makes the disk
    // unreadable.
    void SetDisk(qint64 sizeMB, qint64 freeMB)
    {
        Platform::SetVolumeMeasurer(
            [sizeMB, freeMB](const QString &) -> std::optional<Platform::TVolumeFigures> {
                if (sizeMB < 0 || freeMB < 0)
                    return std::nullopt;
                constexpr quint64 MB = 1024 * 1024;
                Platform::TVolumeFigures figures;
                figures.TotalBytes = quint64(sizeMB) * MB;
                figures.AvailableToCaller = quint64(freeMB) * MB;
                figures.TotalFree = figures.AvailableToCaller;
                return figures;
            });
    }

    qint64 SleptMs = 0;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldPrefix;
};
