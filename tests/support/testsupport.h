#pragma once

// Scaffolding the tests share: file bytes and fixtures, a scratch Wine-style
// prefix, mounts of their own (a small volume, a bind mount), and stand-ins
// for the debug trace, the pauses and the disk measurement.

#include "platform/diskspace.h"
#include "platform/systemcalls.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include <algorithm>
#include <optional>
#include <utility>

#include <sys/mount.h>

// The whole file, or nothing when it cannot be read.
inline QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// The hidden files of a folder, where a save keeps its temporary file.
inline QStringList HiddenEntries(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral(".*")},
                                  QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A file of the test's data folder.
inline QString FixturePath(const QString &name)
{
    return QStringLiteral(LW_TEST_DATA_DIR "/") + name;
}

// A fixture's bytes. A missing fixture is a fault of the test itself, so it
// ends the run instead of passing for an empty file.
inline QByteArray Fixture(const QString &name)
{
    QFile file(FixturePath(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// A Wine-style prefix in a temporary folder: dosdevices/c: is a relative link
// to drive_c, so "C:\windows\logger.ini" resolves inside it. WINEPREFIX names
// it while the object lives; the previous value comes back afterwards. The
// prefix is a folder of its own inside the temporary one, which leaves room
// for files outside it. The windows folder is named as asked, so that tests
// of letter case can spell it otherwise.
class TScratchPrefix
{
public:
    explicit TScratchPrefix(const QString &windowsFolder = QStringLiteral("windows"))
        : m_windowsFolder(windowsFolder), m_oldPrefix(qgetenv("WINEPREFIX"))
    {
        const QDir root(m_dir.path());
        m_made = m_dir.isValid() &&
                 root.mkpath(QStringLiteral("prefix/drive_c/") + m_windowsFolder) &&
                 root.mkpath(QStringLiteral("prefix/dosdevices")) &&
                 QFile::link(QStringLiteral("../drive_c"), DriveC());
        qputenv("WINEPREFIX", QFile::encodeName(Path()));
    }
    ~TScratchPrefix()
    {
        if (m_oldPrefix.isNull())
            qunsetenv("WINEPREFIX");
        else
            qputenv("WINEPREFIX", m_oldPrefix);
    }
    TScratchPrefix(const TScratchPrefix &) = delete;
    TScratchPrefix &operator=(const TScratchPrefix &) = delete;

    bool IsValid() const { return m_made; }
    // The temporary folder holding the prefix.
    QString Root() const { return m_dir.path(); }
    QString Path() const { return m_dir.filePath(QStringLiteral("prefix")); }
    // C:\ as the program reaches it, through the link.
    QString DriveC() const { return Path() + QStringLiteral("/dosdevices/c:"); }
    QString WindowsFolder() const { return DriveC() + u'/' + m_windowsFolder; }
    QString IniPath() const { return WindowsFolder() + QStringLiteral("/logger.ini"); }
    QString BackupPath(int slot = 0) const
    {
        return WindowsFolder() + QStringLiteral("/logger.%1").arg(slot, 3, 10, QLatin1Char('0'));
    }
    bool PutIni(const QByteArray &bytes) const { return WriteBytes(IniPath(), bytes); }
    QByteArray Ini() const { return ReadBytes(IniPath()); }

private:
    QTemporaryDir m_dir;
    QString m_windowsFolder;
    QByteArray m_oldPrefix;
    bool m_made = false;
};

// A mount at a folder while the object lives; not mounted when the system
// does not allow it (not the superuser, no mount namespace rights).
class TMount
{
public:
    ~TMount()
    {
        if (m_mounted)
            ::umount(m_target.constData());
    }
    TMount(const TMount &) = delete;
    TMount &operator=(const TMount &) = delete;
    bool IsMounted() const { return m_mounted; }

protected:
    explicit TMount(const QString &target) : m_target(QFile::encodeName(target)) {}
    void Mount(const char *source, const char *type, unsigned long flags, const char *options)
    {
        m_mounted = ::mount(source, m_target.constData(), type, flags, options) == 0;
    }

    QByteArray m_target;

private:
    bool m_mounted = false;
};

// A small tmpfs mounted at a folder, made if missing.
class TSmallVolume : public TMount
{
public:
    TSmallVolume(const QString &folder, const char *options) : TMount(folder)
    {
        if (QDir().mkpath(folder))
            Mount("tmpfs", "tmpfs", 0, options);
    }
    bool MakeReadOnly() const
    {
        return ::mount("tmpfs", m_target.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) ==
               0;
    }
};

// A file bound over another.
class TBindMount : public TMount
{
public:
    TBindMount(const QString &source, const QString &target) : TMount(target)
    {
        Mount(QFile::encodeName(source).constData(), nullptr, MS_BIND, nullptr);
    }
};

// Collects the messages while alive, the debug trace ("logger.trace")
// switched on unless asked otherwise.
class TTraceRecorder
{
public:
    enum class TTrace { On, Off };

    explicit TTraceRecorder(TTrace trace = TTrace::On)
    {
        s_lines.clear();
        s_messages.clear();
        if (trace == TTrace::On)
            SwitchOn();
        m_previous = qInstallMessageHandler(&TTraceRecorder::Handle);
    }
    ~TTraceRecorder()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    TTraceRecorder(const TTraceRecorder &) = delete;
    TTraceRecorder &operator=(const TTraceRecorder &) = delete;

    static void SwitchOn()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("logger.trace.debug=true"));
    }
    // The trace's own lines.
    const QStringList &Lines() const { return s_lines; }
    // Every message of any category as "category|text".
    const QStringList &Messages() const { return s_messages; }

private:
    static void Handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        s_messages << QString::fromLatin1(context.category) + u'|' + message;
        if (context.category && QByteArrayView(context.category) == "logger.trace")
            s_lines << message;
    }
    static inline QStringList s_lines;
    static inline QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};

// Records every pause instead of waiting.
class TPauseRecorder
{
public:
    TPauseRecorder()
    {
        Platform::SetSleepHook([this](int milliseconds) { m_pauses << milliseconds; });
    }
    ~TPauseRecorder() { Platform::SetSleepHook({}); }
    TPauseRecorder(const TPauseRecorder &) = delete;
    TPauseRecorder &operator=(const TPauseRecorder &) = delete;

    const QList<int> &Pauses() const { return m_pauses; }

private:
    QList<int> m_pauses;
};

using TVolumeAnswer = std::optional<Platform::TVolumeFigures>;

// A disk of `sizeMB` MiB with `freeMB` free; a negative figure makes it
// unreadable.
inline TVolumeAnswer MegabyteVolume(qint64 sizeMB, qint64 freeMB)
{
    if (sizeMB < 0 || freeMB < 0)
        return std::nullopt;
    constexpr quint64 MiB = 1024ULL * 1024;
    Platform::TVolumeFigures figures;
    figures.TotalBytes = quint64(sizeMB) * MiB;
    figures.AvailableToCaller = quint64(freeMB) * MiB;
    figures.TotalFree = figures.AvailableToCaller;
    return figures;
}

// Stands in for the disk measurement: gives the answers in turn, the last one
// repeating, and records the folders asked for.
class TVolumeScript
{
public:
    explicit TVolumeScript(QList<TVolumeAnswer> answers = {})
    {
        Answer(std::move(answers));
        Platform::SetVolumeMeasurer([this](const QString &directory) {
            m_folders << directory;
            const qsizetype index = std::min(m_folders.size(), m_answers.size()) - 1;
            return index >= 0 ? m_answers[index] : TVolumeAnswer{};
        });
    }
    ~TVolumeScript() { Platform::SetVolumeMeasurer({}); }
    TVolumeScript(const TVolumeScript &) = delete;
    TVolumeScript &operator=(const TVolumeScript &) = delete;

    // Starts the script afresh.
    void Answer(QList<TVolumeAnswer> answers)
    {
        m_answers = std::move(answers);
        m_folders.clear();
    }
    const QStringList &Folders() const { return m_folders; }

private:
    QList<TVolumeAnswer> m_answers;
    QStringList m_folders;
};
