#pragma once

// A scratch machine for the main-window tests: a Wine-style prefix holding
// logger.ini and the recording folder, measured disk figures and no real
// pauses.

#include "support/testsupport.h"

#include <QDir>
#include <QString>

#include <numeric>

class TTestMachine : public TScratchPrefix
{
public:
    TTestMachine() { SetDisk(200000, 150000); }

    // The fixtures record to D:\Recordings.
    QString RecordingFolder() const { return Path() + QStringLiteral("/dosdevices/d:/Recordings"); }
    bool MakeRecordingFolder() const { return QDir().mkpath(RecordingFolder()); }
    bool RemoveRecordingFolder() const { return QDir(RecordingFolder()).removeRecursively(); }

    // Disk figures in MiB for every folder; a negative size makes the disk
    // unreadable.
    void SetDisk(qint64 sizeMB, qint64 freeMB) { m_disk.Answer({MegabyteVolume(sizeMB, freeMB)}); }

    qint64 SleptMs() const
    {
        return std::accumulate(m_pauses.Pauses().cbegin(), m_pauses.Pauses().cend(), qint64(0));
    }

private:
    TVolumeScript m_disk;
    TPauseRecorder m_pauses;
};
