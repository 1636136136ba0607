/*
 * Scaffolding for the saving tests: byte-level file reading and writing, fixture loading from the
 * test data folder, and three guards that change process-wide state only while they live.
 * TScratchMachine points WINEPREFIX at a fresh temporary folder, TTraceRecorder swaps in a message
 * handler that keeps one logging category, and TPauseRecorder replaces the platform sleep with a
 * list of the requested pauses. Each destructor restores what its constructor changed, and copying
 * is deleted so that restoring happens once.
 */
#pragma once

// Shared scaffolding of the saving tests: a scratch machine with logger.ini,
// a recorder of the debug trace and a recorder of the pauses.

#include "platform/systemcalls.h"
#include "platform/winpath.h"
#include "settings/settingutil.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

// A file that cannot be opened reads as empty, the same as an empty file, so callers that need the
// difference must check existence.
inline QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// True only when the open succeeds and the written count equals the size; truncation drops any
// older, longer content.
inline bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

inline QByteArray Fixture(const QString &name)
{
    return ReadBytes(QStringLiteral(LW_TEST_DATA_DIR "/") + name);
}

// A Wine-style prefix in a temporary folder, so that "C:\windows\logger.ini"
// resolves inside it. The previous WINEPREFIX comes back afterwards.
class TScratchMachine
{
public:
    TScratchMachine() : m_oldPrefix(qgetenv("WINEPREFIX"))
    {
        qputenv("WINEPREFIX", m_dir.path().toLocal8Bit());
        // Creating the windows folder here lets PutIni and backups write without making folders
        // themselves.
        QDir().mkpath(WindowsFolder());
    }
    ~TScratchMachine() { qputenv("WINEPREFIX", m_oldPrefix); }
    TScratchMachine(const TScratchMachine &) = delete;
    TScratchMachine &operator=(const TScratchMachine &) = delete;

    bool IsValid() const { return m_dir.isValid(); }
    QString WindowsFolder() const
    {
        return m_dir.path() + QStringLiteral("/dosdevices/c:/windows");
    }
    QString IniPath() const { return WindowsFolder() + QStringLiteral("/logger.ini"); }
    QString BackupPath(int slot) const
    {
        // Zero-padded to three digits: slot 7 gives logger.007 and slot 999 gives logger.999.
        return WindowsFolder() + QStringLiteral("/logger.%1").arg(slot, 3, 10, QLatin1Char('0'));
    }
    bool PutIni(const QByteArray &bytes) const { return WriteBytes(IniPath(), bytes); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldPrefix;
};

// Collects the debug trace lines ("logger.trace") while alive.
class TTraceRecorder
{
public:
    TTraceRecorder()
    {
        s_lines.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("logger.trace.debug=true"));
        m_previous = qInstallMessageHandler(&TTraceRecorder::Handle);
    }
    ~TTraceRecorder()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    TTraceRecorder(const TTraceRecorder &) = delete;
    TTraceRecorder &operator=(const TTraceRecorder &) = delete;

    const QStringList &Lines() const { return s_lines; }

private:
    static void Handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        // Messages of other categories, or with no category, are dropped and not forwarded to the
        // previous handler.
        if (context.category && QByteArrayView(context.category) == "logger.trace")
            s_lines << message;
    }
    // Static because a QtMessageHandler is a plain function pointer that cannot reach an object;
    // each new recorder clears it, so only one recorder should be alive at a time.
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// Records every pause instead of waiting.
class TPauseRecorder
{
public:
    TPauseRecorder()
    {
        // The hook captures this, so the recorder must not move while the hook is installed; the
        // destructor clears the hook before m_pauses is destroyed.
        Platform::SetSleepHook([this](int milliseconds) { m_pauses << milliseconds; });
    }
    ~TPauseRecorder() { Platform::SetSleepHook({}); }
    TPauseRecorder(const TPauseRecorder &) = delete;
    TPauseRecorder &operator=(const TPauseRecorder &) = delete;

    const QList<int> &Pauses() const { return m_pauses; }

private:
    QList<int> m_pauses;
};
