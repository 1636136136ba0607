/*
 * Tests the platform file layer that maps Windows-style drive paths into a Wine prefix and finds,
 * copies, reads and rewrites files there. init gives every test function a fresh scratch prefix
 * holding a few folders and a Logger.INI, and cleanup deletes it. Path cases cover case-blind
 * matching and links. Copy cases check that a backup never replaces or follows whatever holds its
 * name. TFileRewriter cases drive the rewrite through other writers, stale temporaries, hard
 * links, bind mounts and full or read-only volumes, with the test hooks installed by THooks. Cases
 * that need the superuser skip themselves otherwise.
 */
#include "platform/apperror.h"
#include "platform/diskspace.h"
#include "platform/fileops.h"
#include "platform/systemcalls.h"
#include "platform/winpath.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTest>

#include <functional>
#include <optional>

#include <cerrno>
#include <cstring>

#include <fcntl.h>

#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using Platform::TCopyResult;

// Declared as a metatype so that TCopyResult can be a QTest data column.
Q_DECLARE_METATYPE(Platform::TCopyResult)

namespace {

// New content handed over in the given pieces; a rebuild that hands over
// at once the whole content `make` builds from the current one.
Platform::TFileRewriter::TContent Pieces(const QList<QByteArray> &pieces)
{
    // The list is captured by value, so the callback may outlive the caller's list; each piece is
    // handed to put in order.
    return [pieces](const Platform::TFileRewriter::TPut &put) {
        for (const QByteArray &piece : pieces)
            put(piece);
    };
}

// make receives the current content once for each rebuild, and its result is handed over as a
// single piece.
Platform::TFileRewriter::TRebuild Whole(const std::function<QByteArray(const QByteArray &)> &make)
{
    return [make](const QByteArray &current) { return Pieces({make(current)}); };
}

// The target is stored as written, so a relative target is read from the link's own folder.
bool MakeLink(const QString &target, const QString &link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) ==
           0;
}

// lstat describes a link itself, not what it leads to. The mask keeps the permission, set-id and
// sticky bits, and 0 stands for a path that cannot be examined.
mode_t ModeOf(const QString &path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A listening-less Unix socket bound at a path while the object lives.
class TUnixSocket
{
public:
    // A path too long for sun_path, with its terminating NUL, leaves the socket unbound; the
    // zeroed address supplies that NUL. IsBound reports whether binding worked.
    explicit TUnixSocket(const QString &path) : m_fd(::socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = QFile::encodeName(path);
        if (m_fd < 0 || size_t(encoded.size()) >= sizeof address.sun_path)
            return;
        std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
        m_bound = ::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    }
    ~TUnixSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TUnixSocket(const TUnixSocket &) = delete;
    TUnixSocket &operator=(const TUnixSocket &) = delete;
    bool IsBound() const { return m_bound; }

private:
    int m_fd;
    bool m_bound = false;
};

// Fills the volume that holds the folder until a write fails.
void FillVolume(const QString &folder)
{
    // Each block is flushed at once so that the first refused write ends the loop instead of
    // staying buffered.
    QFile filler(folder + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly))
        return;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    // What is left is less than a block, but may take some bytes.
    while (filler.write("f", 1) == 1 && filler.flush()) {
    }
}

// The test hooks of the file operations while the object lives.
class THooks
{
public:
    // The hooks stay installed only while the object lives; the destructor installs empty ones, so
    // a QVERIFY that returns early cannot leave them to later tests.
    explicit THooks(Platform::TFileTestHooks hooks)
    {
        Platform::SetFileTestHooks(std::move(hooks));
    }
    ~THooks() { Platform::SetFileTestHooks({}); }
    THooks(const THooks &) = delete;
    THooks &operator=(const THooks &) = delete;
};

// When another program acts relative to the rewriter's commit, for
// rewriteBuildsOnTheDisplacedFile.
enum class TOtherWrite { JustAfterCommit, JustBeforeCommit, NewFileRenamedIn };

} // namespace

Q_DECLARE_METATYPE(TOtherWrite)

class TstPlatformFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void resolveWindowsPath_data();
    void resolveWindowsPath();
    void prefixDefaultsToHome();
    void existenceFollowsLinks();

    void copyFileExclusive_data();
    void copyFileExclusive();
    void pathTaken_data();
    void pathTaken();

    void copyTakesModeAndOwner_data();
    void copyTakesModeAndOwner();
    void copyRemovesStaleTemporaries();

    void rewriteAndCopyReachTheKernelsFile_data();
    void rewriteAndCopyReachTheKernelsFile();
    void rewriteKeepsModeAndLeavesNoTemporary();
    void rewriteRefusesAFileThatWentAway();
    void rewriteRefusesWhileAnotherProgramWrites();
    void rewriteInPlace_data();
    void rewriteInPlace();
    void rewriteRemovesStaleTemporaries();
    void rewriteBuildsOnTheDisplacedFile_data();
    void rewriteBuildsOnTheDisplacedFile();
    void inPlaceWriteCannotCutTheFile_data();
    void inPlaceWriteCannotCutTheFile();
    void readOnlyFileSystemIsNamed();
    void steadyRead_data();
    void steadyRead();
    void specialFileKind();

    void measureVolume();
    void volumeMeasurerCanBeReplaced();

    void sleepGoesThroughHook();
    void traceIsSilentUnlessEnabled();

private:
    // Kept optional so that init can make a fresh prefix and cleanup can drop it.
    std::optional<TScratchPrefix> m_prefix;
    QString m_driveC;
};

// A fresh prefix for every test, its windows folder spelt "Windows".
void TstPlatformFiles::init()
{
    // The scratch prefix spells its windows folder "Windows", so lower-case Windows paths resolve
    // only through case-blind matching.
    m_prefix.emplace(QStringLiteral("Windows"));
    QVERIFY(m_prefix->IsValid());
    m_driveC = m_prefix->DriveC();
    const QDir driveC(m_driveC);
    QVERIFY(driveC.mkpath(QStringLiteral("Logger Audio")));
    // "Data" and "data" both exist for the cases on which name wins a case-blind match; the third
    // folder serves the "only A-Z fold" case.
    QVERIFY(driveC.mkpath(QStringLiteral("Data")));
    QVERIFY(driveC.mkpath(QStringLiteral("data")));
    QVERIFY(driveC.mkpath(QString::fromUtf8("\xC3\x84rger")));
    QVERIFY(WriteBytes(m_driveC + QStringLiteral("/Windows/Logger.INI"), "[System]\r\n"));
}

void TstPlatformFiles::cleanup()
{
    QVERIFY(QDir(m_prefix->Root()).removeRecursively());
    m_prefix.reset();
}

void TstPlatformFiles::resolveWindowsPath_data()
{
    // expected is relative to drive C in the prefix, or "native" for a path that must come back
    // unchanged.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected"); // below dosdevices/c:, or a native path

    // Each component is matched without regard to A-Z case against the names actually on disk, so
    // the result carries their spelling.
    QTest::newRow("components matched without case") << "C:\\windows\\logger.ini"
                                                     << "/Windows/Logger.INI";
    QTest::newRow("lower-case drive") << "c:\\WINDOWS\\LOGGER.ini"
                                      << "/Windows/Logger.INI";
    // From the first component that does not exist, the rest is appended as written.
    QTest::newRow("missing file appended as written") << "C:\\windows\\Logger.000"
                                                      << "/Windows/Logger.000";
    QTest::newRow("missing folders appended as written") << "C:\\No\\Such\\file.ini"
                                                         << "/No/Such/file.ini";
    QTest::newRow("blank in name, trailing separator") << "C:\\logger audio\\"
                                                       << "/Logger Audio";
    // The drive root resolves to the drive folder itself, with nothing appended.
    QTest::newRow("drive root") << "C:\\"
                                << "";
    QTest::newRow("bare drive is its root") << "c:"
                                            << "";
    QTest::newRow("forward slashes and doubled separators") << "C:/windows//logger.ini"
                                                            << "/Windows/Logger.INI";
    // "." is dropped and ".." goes up one component, so Windows, then up, then windows lands back
    // in the windows folder.
    QTest::newRow("dot components") << "C:\\Windows\\.\\..\\windows\\logger.ini"
                                    << "/Windows/Logger.INI";
    // A name matching exactly wins; otherwise the first match in name order is taken, and "Data"
    // sorts before "data".
    QTest::newRow("exact name first") << "C:\\data"
                                      << "/data";
    QTest::newRow("first match in name order") << "C:\\DATA"
                                               << "/Data";
    QTest::newRow("only A-Z fold")
        << QString::fromUtf8("C:\\\xC3\xA4rger") << QString::fromUtf8("/\xC3\xA4rger");
    QTest::newRow("native absolute") << "/var/tmp/x.ini"
                                     << "native";
    QTest::newRow("native relative") << "logger.ini"
                                     << "native";
    // Without a separator after the colon, or without a letter before it, the path is not a drive
    // path and is used natively.
    QTest::newRow("drive without separator") << "C:logger.ini"
                                             << "native";
    QTest::newRow("no drive letter") << "1:\\logger.ini"
                                     << "native";
}

void TstPlatformFiles::resolveWindowsPath()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    const QString resolved = Platform::ResolveWindowsPath(path);
    // Native results must equal the input text; others are the drive folder plus the expected
    // tail.
    QCOMPARE(resolved, expected == QLatin1String("native") ? path : m_driveC + expected);
}

// Doubled and trailing slashes in WINEPREFIX are dropped, and an empty or unset WINEPREFIX falls
// back to .wine in the home folder. Drives map to dosdevices and the lower-case letter with a
// colon, so D: becomes d:.
void TstPlatformFiles::prefixDefaultsToHome()
{
    const QString home = QDir::homePath() + QStringLiteral("/.wine");
    qputenv("WINEPREFIX", "/srv/recorder//prefix/");
    QCOMPARE(Platform::ResolveWindowsPath(QStringLiteral("C:\\x")),
             QStringLiteral("/srv/recorder/prefix/dosdevices/c:/x"));
    qputenv("WINEPREFIX", "");
    QCOMPARE(Platform::WinePrefix(), home);
    qunsetenv("WINEPREFIX");
    QCOMPARE(Platform::WinePrefix(), home);
    QCOMPARE(Platform::ResolveWindowsPath(QStringLiteral("D:\\x")),
             home + QStringLiteral("/dosdevices/d:/x"));
}

// FileExists follows links and accepts only files, so a dangling link or a folder is not a file.
// FolderExists also follows links, and it accepts the bare drive, a trailing separator and native
// paths.
void TstPlatformFiles::existenceFollowsLinks()
{
    QVERIFY(MakeLink(QStringLiteral("Logger.INI"), m_driveC + QStringLiteral("/Windows/link.ini")));
    QVERIFY(
        MakeLink(QStringLiteral("gone.ini"), m_driveC + QStringLiteral("/Windows/dangling.ini")));
    QVERIFY(MakeLink(QStringLiteral("../Data"), m_driveC + QStringLiteral("/Windows/folderlink")));

    QVERIFY(Platform::FileExists(QStringLiteral("C:\\windows\\logger.ini")));
    QVERIFY(Platform::FileExists(QStringLiteral("C:\\windows\\LINK.ini")));
    QVERIFY(!Platform::FileExists(QStringLiteral("C:\\windows\\dangling.ini")));
    QVERIFY(!Platform::FileExists(QStringLiteral("C:\\windows")));
    QVERIFY(!Platform::FileExists(QStringLiteral("C:\\windows\\none.ini")));
    QVERIFY(Platform::FolderExists(QStringLiteral("C:\\")));
    QVERIFY(Platform::FolderExists(QStringLiteral("C:")));
    QVERIFY(!Platform::FolderExists(QStringLiteral("E:")));
    QVERIFY(Platform::FolderExists(QStringLiteral("C:\\LOGGER AUDIO\\")));
    QVERIFY(Platform::FolderExists(QStringLiteral("C:\\Windows\\FolderLink")));
    QVERIFY(!Platform::FolderExists(QStringLiteral("C:\\windows\\logger.ini")));
    QVERIFY(!Platform::FolderExists(QStringLiteral("C:\\Recordings")));
    QVERIFY(Platform::FolderExists(m_prefix->Root()));
}

void TstPlatformFiles::copyFileExclusive_data()
{
    // occupant is what holds the target name beforehand; any occupant, even a dangling link,
    // counts as taken.
    QTest::addColumn<QString>("occupant"); // what is at the target beforehand
    QTest::addColumn<bool>("sourceExists");
    QTest::addColumn<TCopyResult>("expected");

    QTest::newRow("free") << "" << true << TCopyResult::Copied;
    QTest::newRow("file") << "file" << true << TCopyResult::TargetTaken;
    QTest::newRow("folder") << "folder" << true << TCopyResult::TargetTaken;
    QTest::newRow("link to a file") << "link" << true << TCopyResult::TargetTaken;
    QTest::newRow("dangling link") << "dangling" << true << TCopyResult::TargetTaken;
    QTest::newRow("missing source") << "" << false << TCopyResult::Failed;
}

void TstPlatformFiles::copyFileExclusive()
{
    QFETCH(QString, occupant);
    QFETCH(bool, sourceExists);
    QFETCH(TCopyResult, expected);

    // victim is what a link at the target leads to; the copy must never write through that link.
    const QString folder = m_driveC + QStringLiteral("/Windows/");
    const QString source = sourceExists ? QStringLiteral("C:\\windows\\logger.ini")
                                        : QStringLiteral("C:\\windows\\missing.ini");
    const QString target = folder + QStringLiteral("logger.000");
    const QString victim = folder + QStringLiteral("victim");
    QVERIFY(WriteBytes(victim, "keep"));
    if (occupant == QLatin1String("file"))
        QVERIFY(WriteBytes(target, "old backup"));
    else if (occupant == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(target));
    else if (occupant == QLatin1String("link"))
        QVERIFY(MakeLink(victim, target));
    else if (occupant == QLatin1String("dangling"))
        QVERIFY(MakeLink(folder + QStringLiteral("planted"), target));
    // An unusual mode on the source lets the copy's mode be checked.
    QVERIFY(::chmod(QFile::encodeName(folder + QStringLiteral("Logger.INI")).constData(), 0640) ==
            0);

    QCOMPARE(Platform::CopyFileExclusive(source, QStringLiteral("C:\\windows\\logger.000")),
             expected);

    // In every case victim is unchanged and planted is never made, so the copy neither wrote
    // through a link nor created the file a dangling link names.
    QCOMPARE(ReadBytes(victim), QByteArray("keep"));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("planted")));
    if (expected == TCopyResult::Copied) {
        QCOMPARE(ReadBytes(target), QByteArray("[System]\r\n"));
        QCOMPARE(ModeOf(target), mode_t(0640));
    } else if (expected == TCopyResult::Failed) {
        // A failed copy leaves nothing at the target, not even a link.
        QVERIFY(!QFileInfo(target).exists() && !QFileInfo(target).isSymLink());
    } else if (occupant == QLatin1String("file")) {
        QCOMPARE(ReadBytes(target), QByteArray("old backup"));
    }
}

void TstPlatformFiles::pathTaken_data()
{
    // taken is whether anything, even a dangling link, holds the name; a path below a file or in a
    // missing folder is simply not taken.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("taken");

    QTest::newRow("file") << "C:\\windows\\logger.ini" << true;
    QTest::newRow("folder") << "C:\\windows" << true;
    QTest::newRow("dangling link") << "C:\\windows\\dangling" << true;
    QTest::newRow("free") << "C:\\windows\\logger.001" << false;
    QTest::newRow("below a file") << "C:\\windows\\logger.ini\\x" << false;
    QTest::newRow("in a missing folder") << "C:\\nowhere\\x" << false;
}

void TstPlatformFiles::pathTaken()
{
    QFETCH(QString, path);
    QFETCH(bool, taken);
    // The dangling link is made for every row, but only the "dangling link" row asks about it.
    QVERIFY(MakeLink(QStringLiteral("gone"), m_driveC + QStringLiteral("/Windows/dangling")));
    QCOMPARE(Platform::PathTaken(path), taken);
}

// Every file layout below is reached through C:\windows\logger.ini. The
// rewrite and the backup copy must both reach the file the kernel reaches
// (the one marked "old"), never a decoy at the place that editing the path's
// text would give; what is no regular file is refused at once.
void TstPlatformFiles::rewriteAndCopyReachTheKernelsFile_data()
{
    QTest::addColumn<QStringList>("layout"); // relative to the prefix, applied in order
    QTest::addColumn<QString>("file");       // the file that holds "old"; empty: unusable

    // "path=text" a file, "path/" a folder, "path->target" a link ("@" is the
    // prefix), "-path" removes, "path|fifo" and "path|socket" special files.
    const QString ini = QStringLiteral("drive_c/windows/logger.ini");
    // The ini constant names the path as the kernel sees it through drive_c; each layout makes
    // logger.ini, or what it leads to, hold "old".
    QTest::newRow("plain file") << QStringList{ini + "=old"} << ini;
    QTest::newRow("absolute link")
        << QStringList{"elsewhere/", "elsewhere/real.ini=old", ini + "->@/elsewhere/real.ini"}
        << "elsewhere/real.ini";
    QTest::newRow("chain of relative and absolute links")
        << QStringList{"drive_c/Data/real.ini=old",
                       "drive_c/data/middle.ini->@/drive_c/Data/real.ini",
                       ini + "->../data/middle.ini"}
        << "drive_c/Data/real.ini";
    // The path is reached through the drive folder's link, so ".." applied to the path's text
    // would end in dosdevices/shared, the decoy, while the kernel ends in shared.
    QTest::newRow(".. after the linked drive folder")
        << QStringList{"shared/", "shared/logger.ini=old", "dosdevices/shared/",
                       "dosdevices/shared/logger.ini=decoy", ini + "->../../shared/logger.ini"}
        << "shared/logger.ini";
    // The windows folder is itself a link into real, so the link's ".." leads to real/conf, not to
    // drive_c/conf where the decoy sits.
    QTest::newRow(".. inside a linked windows folder")
        << QStringList{"-drive_c/windows",
                       "real/windows/",
                       "real/conf/logger.ini=old",
                       "drive_c/windows->../real/windows",
                       "drive_c/conf/logger.ini=decoy",
                       "real/windows/logger.ini->../conf/logger.ini"}
        << "real/conf/logger.ini";
    // Each layout below lacks a regular file at the end of the path and must be refused at once,
    // the backup included.
    QTest::newRow("no file") << QStringList{} << "";
    QTest::newRow("dangling link") << QStringList{ini + "->gone.ini"} << "";
    QTest::newRow("links in a loop")
        << QStringList{ini + "->loop.ini", "drive_c/windows/loop.ini->logger.ini"} << "";
    QTest::newRow("folder") << QStringList{ini + "/"} << "";
    QTest::newRow("FIFO") << QStringList{ini + "|fifo"} << "";
    QTest::newRow("link to a FIFO")
        << QStringList{"drive_c/windows/pipe|fifo", ini + "->pipe"} << "";
    QTest::newRow("socket") << QStringList{ini + "|socket"} << "";
    QTest::newRow("link to a device") << QStringList{ini + "->/dev/null"} << "";
}

void TstPlatformFiles::rewriteAndCopyReachTheKernelsFile()
{
    QFETCH(QStringList, layout);
    QFETCH(QString, file);

    const QString root = m_prefix->Path() + u'/';
    // The file from init goes, and the folder takes the lower-case name the layouts use.
    QVERIFY(QFile::remove(m_driveC + QStringLiteral("/Windows/Logger.INI")));
    QVERIFY(QDir(m_driveC).rename(QStringLiteral("Windows"), QStringLiteral("windows")));
    // Optional so that a bound socket stays in place until the end of the function.
    std::optional<TUnixSocket> socket;
    QStringList decoys;
    for (const QString &entry : layout) {
        if (entry.startsWith(u'-')) {
            QVERIFY(QDir(root + entry.mid(1)).removeRecursively());
        } else if (entry.endsWith(u'/')) {
            QVERIFY(QDir().mkpath(root + entry));
        } else if (const qsizetype arrow = entry.indexOf(QStringLiteral("->")); arrow > 0) {
            QString target = entry.mid(arrow + 2);
            target.replace(u'@', m_prefix->Path());
            QVERIFY(MakeLink(target, root + entry.left(arrow)));
        } else if (entry.endsWith(QStringLiteral("|fifo"))) {
            // chopped(5) drops "|fifo", and chopped(7) below drops "|socket".
            QVERIFY(::mkfifo(QFile::encodeName(root + entry.chopped(5)).constData(), 0644) == 0);
        } else if (entry.endsWith(QStringLiteral("|socket"))) {
            socket.emplace(root + entry.chopped(7));
            QVERIFY(socket->IsBound());
        } else {
            // The remaining entries are files, their folders made first; decoys are remembered so
            // it can be shown that nothing wrote to them.
            const qsizetype equals = entry.indexOf(u'=');
            QVERIFY(QDir().mkpath(QFileInfo(root + entry.left(equals)).path()));
            QVERIFY(WriteBytes(root + entry.left(equals), entry.mid(equals + 1).toUtf8()));
            if (entry.endsWith(QStringLiteral("=decoy")))
                decoys << root + entry.left(equals);
        }
    }
    const QString ini = QStringLiteral("C:\\windows\\logger.ini");
    // The folder listing, hidden entries included, lets a refusal be shown to leave neither a
    // backup nor a temporary behind.
    const QStringList before = QDir(m_driveC + QStringLiteral("/windows"))
                                   .entryList(QDir::AllEntries | QDir::Hidden | QDir::System);

    // The copy runs first, so on success the backup holds "old" from before the rewrite.
    QCOMPARE(Platform::CopyFileExclusive(ini, QStringLiteral("C:\\windows\\logger.000")),
             file.isEmpty() ? TCopyResult::Failed : TCopyResult::Copied);
    Platform::TFileRewriter rewriter(ini);
    const auto rebuild = Whole([](const QByteArray &current) { return current + "+new"; });
    if (file.isEmpty()) {
        // Both asking for a refusal and rewriting throw EFileUnusable, the refusal that waiting
        // cannot lift.
        QVERIFY_THROWS_EXCEPTION(Platform::EFileUnusable, rewriter.WriteRefusal());
        QVERIFY_THROWS_EXCEPTION(Platform::EFileUnusable, rewriter.Rewrite(rebuild));
        QCOMPARE(QDir(m_driveC + QStringLiteral("/windows"))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System),
                 before);
        return;
    }
    // The rewriter's file is the kernel's canonical file, not the text of the path.
    QCOMPARE(Platform::ResolveFile(ini).Path, QFileInfo(root + file).canonicalFilePath());
    QCOMPARE(rewriter.WriteRefusal(), QString());
    // The rebuild appends "+new" to the current content, so "old+new" shows the rewrite read the
    // kernel's file and wrote it back there.
    rewriter.Rewrite(rebuild);

    QCOMPARE(ReadBytes(root + file), QByteArray("old+new"));
    QCOMPARE(ReadBytes(m_driveC + QStringLiteral("/windows/logger.000")), QByteArray("old"));
    for (const QString &decoy : decoys)
        QCOMPARE(ReadBytes(decoy), QByteArray("decoy"));
    for (const QString &entry : layout) {
        // Every link of the layout is still a link, so the rewrite replaced the file and left each
        // link intact.
        if (const qsizetype arrow = entry.indexOf(QStringLiteral("->")); arrow > 0)
            QVERIFY(QFileInfo(root + entry.left(arrow)).isSymLink());
    }
    QCOMPARE(HiddenEntries(QFileInfo(root + file).path()), QStringList());
    QCOMPARE(HiddenEntries(m_driveC + QStringLiteral("/windows")), QStringList());
}

void TstPlatformFiles::rewriteKeepsModeAndLeavesNoTemporary()
{
    const QString path = m_driveC + QStringLiteral("/Windows/Logger.INI");
    // An unusual mode lets the rewrite be seen to carry the mode over to the new content.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0604) == 0);
    Platform::TFileRewriter rewriter(QStringLiteral("C:\\windows\\logger.ini"));
    // Many small pieces and one larger than what is gathered for a write.
    const QByteArray large(300 * 1024, 'x');
    QList<QByteArray> pieces;
    // 5000 small pieces with a 300 KiB piece after piece 2500 exercise both gathering and a piece
    // larger than one gathered write.
    for (int n = 0; n < 5000; ++n) {
        pieces << QByteArray::number(n) + "\r\n";
        if (n == 2500)
            pieces << large;
    }
    const QByteArray expected = "[System]\r\n" + pieces.join();
    // The rebuild puts the current content before the pieces, so the file must read as the old
    // content followed by all of them.
    rewriter.Rewrite([&pieces](const QByteArray &current) {
        return Pieces(QList<QByteArray>{current} + pieces);
    });
    QCOMPARE(ReadBytes(path), expected);
    QCOMPARE(ModeOf(path), mode_t(0604));
    QCOMPARE(HiddenEntries(QFileInfo(path).absolutePath()), QStringList());
}

// The file vanishes, or is replaced by something else, after the rewriter
// first resolved it: nothing is made in its place.
void TstPlatformFiles::rewriteRefusesAFileThatWentAway()
{
    const QString path = m_driveC + QStringLiteral("/Windows/Logger.INI");
    Platform::TFileRewriter rewriter(QStringLiteral("C:\\windows\\logger.ini"));
    QCOMPARE(rewriter.WriteRefusal(), QString());
    // With the file gone, the rewrite refuses and does not make a new file under the name.
    QVERIFY(QFile::remove(path));
    QVERIFY_THROWS_EXCEPTION(Platform::EFileUnusable,
                             rewriter.Rewrite(Whole([](const QByteArray &) { return "ours"; })));
    QVERIFY(!QFileInfo::exists(path));

    // The path now leads to another file through a new link.
    QVERIFY(WriteBytes(m_driveC + QStringLiteral("/Data/other.ini"), "other"));
    // The name now leads to a different file than the one first resolved, so that file must be
    // refused and left as it was.
    QVERIFY(MakeLink(QStringLiteral("../Data/other.ini"), path));
    QVERIFY_THROWS_EXCEPTION(Platform::EFileUnusable,
                             rewriter.Rewrite(Whole([](const QByteArray &) { return "ours"; })));
    QCOMPARE(ReadBytes(m_driveC + QStringLiteral("/Data/other.ini")), QByteArray("other"));
}

// Another program writing the file is waited for (a refusal the caller
// retries), and so is a change made while the new content was being built;
// the next attempt builds on the other program's content.
void TstPlatformFiles::rewriteRefusesWhileAnotherProgramWrites()
{
    const QString path = m_driveC + QStringLiteral("/Windows/Logger.INI");
    Platform::TFileRewriter rewriter(QStringLiteral("C:\\windows\\logger.ini"));
    const auto append = Whole([](const QByteArray &current) { return current + "ours\n"; });
    {
        // Another writer holds the file open for writing with half a section written; the catches
        // tell a refusal that waiting can lift from one for good.
        QFile other(path);
        QVERIFY(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(other.write("[Half") > 0);
        QVERIFY(other.flush());
        try {
            rewriter.Rewrite(append);
            QFAIL("no refusal");
        } catch (const Platform::EFileUnusable &) {
            QFAIL("refused for good");
        } catch (const EAppError &) {
        }
        QCOMPARE(ReadBytes(path), QByteArray("[Half"));
        // The other writer finishes and closes its file at the end of the block.
        QVERIFY(other.write("]\nk=1\n") > 0);
    }
    // The rebuild itself changes the file while the new content is built; the rewrite notices,
    // refuses, and keeps the other program's content.
    QVERIFY_THROWS_EXCEPTION(EAppError, rewriter.Rewrite([&path](const QByteArray &current) {
        WriteBytes(path, "[Other]\nk=2\n");
        return Pieces({current, "ours\n"});
    }));
    QCOMPARE(ReadBytes(path), QByteArray("[Other]\nk=2\n"));
    // The next attempt builds on the other program's content.
    rewriter.Rewrite(append);
    QCOMPARE(ReadBytes(path), QByteArray("[Other]\nk=2\nours\n"));
    QCOMPARE(HiddenEntries(QFileInfo(path).absolutePath()), QStringList());
}

// A file with a second hard link, or a bind mount that cannot be renamed
// over, is written in place: every name keeps showing the one file.
void TstPlatformFiles::rewriteInPlace_data()
{
    QTest::addColumn<bool>("bindMount");
    QTest::newRow("second hard link") << false;
    QTest::newRow("bind mount") << true;
}

void TstPlatformFiles::rewriteInPlace()
{
    QFETCH(bool, bindMount);
    const QString path = m_driveC + QStringLiteral("/Windows/Logger.INI");
    const QString other = m_driveC + QStringLiteral("/Data/volume.ini");
    // The old content is longer than the new, so an in-place write must also cut the file to the
    // new length.
    QVERIFY(WriteBytes(other, "[System]\r\nLonger=than what follows\r\n"));
    std::optional<TBindMount> mount;
    if (bindMount) {
        // The bind mount puts other over path; without the superuser the mount fails and the case
        // is skipped.
        mount.emplace(other, path);
        if (!mount->IsMounted())
            QSKIP("needs the superuser and a working mount --bind");
    } else {
        QVERIFY(QFile::remove(path));
        QVERIFY(::link(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) ==
                0);
    }
    // Both names lead to one inode, so this mode is what path shows too.
    QVERIFY(::chmod(QFile::encodeName(other).constData(), 0640) == 0);
    struct stat before = {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &before) == 0);

    Platform::TFileRewriter rewriter(QStringLiteral("C:\\windows\\logger.ini"));
    QCOMPARE(rewriter.WriteRefusal(), QString());
    rewriter.Rewrite([](const QByteArray &) { return Pieces({"[System]\r\n", "Short=1\r\n"}); });

    struct stat after = {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &after) == 0);
    // The inode is unchanged, so the file was written in place and not replaced, and the new mode
    // also holds.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode & 07777, mode_t(0640));
    QCOMPARE(ReadBytes(path), QByteArray("[System]\r\nShort=1\r\n"));
    QCOMPARE(ReadBytes(other), QByteArray("[System]\r\nShort=1\r\n"));
    QCOMPARE(HiddenEntries(m_driveC + QStringLiteral("/Windows")), QStringList());
}

// Temporary files are ".<name>.<process id>.tmp"; one left by a process that
// is gone is removed by the next rewrite, one of a live process is not.
void TstPlatformFiles::rewriteRemovesStaleTemporaries()
{
    const QString folder = m_driveC + QStringLiteral("/Windows/");
    const QString stale = folder + QStringLiteral(".Logger.INI.999999999.tmp");
    // The parent of this process is alive, so a temporary named after it must stay.
    const QString live = folder + QStringLiteral(".Logger.INI.%1.tmp").arg(::getppid());
    // A stale temporary of another file is not removed; only temporaries of the rewritten file
    // are.
    const QString other = folder + QStringLiteral(".other.ini.999999999.tmp");
    for (const QString &path : {stale, live, other})
        QVERIFY(WriteBytes(path, "partial"));

    const auto replace = Whole([](const QByteArray &) { return QByteArray("complete"); });
    Platform::TFileRewriter(QStringLiteral("C:\\windows\\logger.ini")).Rewrite(replace);
    QCOMPARE(ReadBytes(folder + QStringLiteral("Logger.INI")), QByteArray("complete"));
    QVERIFY(!QFileInfo::exists(stale));
    QVERIFY(QFileInfo::exists(live));
    QVERIFY(QFileInfo::exists(other));

    // Wildcard characters in the name are just characters.
    const QString bracketed = folder + QStringLiteral(".log[1].ini.999999999.tmp");
    const QString lookalike = folder + QStringLiteral(".log1.ini.999999999.tmp");
    QVERIFY(WriteBytes(folder + QStringLiteral("log[1].ini"), "x"));
    QVERIFY(WriteBytes(bracketed, "partial"));
    QVERIFY(WriteBytes(lookalike, "partial"));
    Platform::TFileRewriter(QStringLiteral("C:\\windows\\log[1].ini")).Rewrite(replace);
    QVERIFY(!QFileInfo::exists(bracketed));
    QVERIFY(QFileInfo::exists(lookalike));
}

void TstPlatformFiles::copyTakesModeAndOwner_data()
{
    // throughLink moves the file into a folder of its own behind a link at the old name;
    // folderMode and folderOfFileGroup describe that folder, and expected is the backup's mode.
    QTest::addColumn<bool>("throughLink"); // the file lies in a folder of its own
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("folderOfFileGroup");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("expected");

    // The backup loses the bits of anyone the file's folder keeps out. With folder 0700 and file
    // 0644 only the owner passes, giving 0600. A 0750 folder of the file's group keeps the group,
    // giving 0640. Execute alone, as in 0711, is enough to pass, so 0644 stays. Beside the file,
    // the folder is not involved.
    QTest::newRow("beside the file: its mode") << false << 0700 << false << 0640 << 0640;
    QTest::newRow("open folder") << true << 0755 << false << 0644 << 0644;
    QTest::newRow("owner-only folder: nobody else") << true << 0700 << false << 0644 << 0600;
    QTest::newRow("folder passes its group") << true << 0750 << true << 0644 << 0640;
    QTest::newRow("folder of another group") << true << 0750 << false << 0644 << 0600;
    QTest::newRow("pass-only folder") << true << 0711 << false << 0644 << 0644;
}

// The backup is as readable as its source and no more, owner and group
// included (the owner only when the tests run as the superuser).
void TstPlatformFiles::copyTakesModeAndOwner()
{
    QFETCH(bool, throughLink);
    QFETCH(int, folderMode);
    QFETCH(bool, folderOfFileGroup);
    QFETCH(int, fileMode);
    QFETCH(int, expected);

    // As the superuser, owner and group are set to ids other than the test's own, so carrying them
    // over is seen; otherwise the test's own ids are used.
    const bool superuser = ::geteuid() == 0;
    const uid_t owner = superuser ? 4321 : ::geteuid();
    const gid_t group = superuser ? 8765 : ::getegid();
    QString file = m_driveC + QStringLiteral("/Windows/Logger.INI");
    const QString folder = m_prefix->Root() + QStringLiteral("/private");
    if (throughLink) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::rename(file, folder + QStringLiteral("/logger.ini")));
        QVERIFY(MakeLink(folder + QStringLiteral("/logger.ini"), file));
        file = folder + QStringLiteral("/logger.ini");
    }
    QVERIFY(::chown(QFile::encodeName(file).constData(), owner, group) == 0);
    QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(fileMode)) == 0);
    if (throughLink) {
        // One more than the file's group gives the folder another group.
        const gid_t folderGroup = folderOfFileGroup ? group : group + 1;
        if (superuser)
            QVERIFY(::chown(QFile::encodeName(folder).constData(), owner, folderGroup) == 0);
        else if (!folderOfFileGroup)
            QSKIP("needs the superuser to give the folder another group");
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)) == 0);
    }

    // The copy reaches the file through the link at the old name.
    QCOMPARE(Platform::CopyFileExclusive(QStringLiteral("C:\\windows\\logger.ini"),
                                         QStringLiteral("C:\\windows\\logger.000")),
             TCopyResult::Copied);

    const QString backup = m_driveC + QStringLiteral("/Windows/logger.000");
    struct stat info = {};
    QVERIFY(::stat(QFile::encodeName(backup).constData(), &info) == 0);
    QCOMPARE(int(info.st_mode & 07777), expected);
    QCOMPARE(info.st_uid, owner);
    QCOMPARE(info.st_gid, group);
    QCOMPARE(ReadBytes(backup), QByteArray("[System]\r\n"));
    if (throughLink)
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
}

// A temporary backup of a process that is gone is removed by the next copy;
// the copy itself leaves none behind.
void TstPlatformFiles::copyRemovesStaleTemporaries()
{
    const QString folder = m_driveC + QStringLiteral("/Windows/");
    // Temporary backups are named ".logger.backup.<process id>.tmp"; this one names a process that
    // is not running.
    const QString stale = folder + QStringLiteral(".logger.backup.999999999.tmp");
    QVERIFY(WriteBytes(stale, "partial"));
    QCOMPARE(Platform::CopyFileExclusive(QStringLiteral("C:\\windows\\logger.ini"),
                                         QStringLiteral("C:\\windows\\logger.000")),
             TCopyResult::Copied);
    // No hidden entries remain: the stale temporary is gone and the copy left none of its own.
    QCOMPARE(HiddenEntries(folder), QStringList());
}

void TstPlatformFiles::measureVolume()
{
    // QStorageInfo measures the same volume for comparison.
    const QStorageInfo storage(m_driveC + QStringLiteral("/Logger Audio"));
    const std::optional<Platform::TVolumeFigures> figures =
        Platform::MeasureVolume(QStringLiteral("C:\\logger audio\\"));
    QVERIFY(figures.has_value());
    QCOMPARE(figures->TotalBytes, quint64(storage.bytesTotal()));
    QVERIFY(figures->TotalBytes > 0);
    QVERIFY(figures->AvailableToCaller <= figures->TotalFree);
    QVERIFY(figures->TotalFree <= figures->TotalBytes);
    // Other programs may write meanwhile; the figures must agree roughly.
    const quint64 slack = 256ULL << 20;
    QVERIFY(qAbs(qint64(figures->AvailableToCaller) - storage.bytesAvailable()) < qint64(slack));
    QVERIFY(qAbs(qint64(figures->TotalFree) - storage.bytesFree()) < qint64(slack));

    // A missing folder, a path below a file, and an empty path all give no figures.
    QCOMPARE(Platform::MeasureVolume(QStringLiteral("C:\\Recordings\\")), std::nullopt);
    QCOMPARE(Platform::MeasureVolume(QStringLiteral("C:\\windows\\logger.ini\\")), std::nullopt);
    QCOMPARE(Platform::MeasureVolume(QString()), std::nullopt);
}

void TstPlatformFiles::volumeMeasurerCanBeReplaced()
{
    // The scripted measurer hands back the given figures and records each folder asked about, in
    // the form it was given.
    const TVolumeScript measurer({Platform::TVolumeFigures{3145727, 10, 20}});
    const auto figures = Platform::MeasureVolume(QStringLiteral("D:\\Rec\\"));
    QVERIFY(figures.has_value());
    QCOMPARE(figures->AvailableToCaller, quint64(3145727));
    QCOMPARE(measurer.Folders(), QStringList{QStringLiteral("D:\\Rec\\")});

    // An empty measurer restores the real one, which finds no D: drive in the prefix but can
    // measure C:.
    Platform::SetVolumeMeasurer({});
    QCOMPARE(Platform::MeasureVolume(QStringLiteral("D:\\Rec\\")), std::nullopt);
    QVERIFY(Platform::MeasureVolume(QStringLiteral("C:\\")).has_value());
}

void TstPlatformFiles::sleepGoesThroughHook()
{
    // While the recorder lives, each pause is recorded, zero included.
    const TPauseRecorder pauses;
    Platform::Sleep(250);
    Platform::Sleep(0);
    QCOMPARE(pauses.Pauses(), (QList<int>{250, 0}));

    // With the hook cleared, pauses no longer reach the recorder.
    Platform::SetSleepHook({});
    Platform::Sleep(0); // the real pause, with nothing to wait for
    QCOMPARE(pauses.Pauses().size(), 2);
}

void TstPlatformFiles::traceIsSilentUnlessEnabled()
{
    // While tracing is off, messages are dropped.
    const TTraceRecorder trace(TTraceRecorder::TTrace::Off);
    Platform::OutputDebugString(QStringLiteral("Retry"));
    QCOMPARE(trace.Messages(), QStringList());

    TTraceRecorder::SwitchOn();
    Platform::OutputDebugString(QStringLiteral("Retry"));
    Platform::OutputDebugString(QStringLiteral("say \"100\""));
    // Once tracing is switched on, messages are recorded under the logger.trace category, quotes
    // kept.
    QCOMPARE(trace.Messages(), (QStringList{QStringLiteral("logger.trace|Retry"),
                                            QStringLiteral("logger.trace|say \"100\"")}));
}

// Another program writes around the commit: into the file just after the
// new one took its name (the write lands in the displaced file), into it
// just before, or renames a new file of its own in just before. The content
// is built again at once from what the other program wrote, and put in place.
// When that keeps happening the rewrite refuses, and the next one goes on
// from the file displaced last.
void TstPlatformFiles::rewriteBuildsOnTheDisplacedFile_data()
{
    // exchange chooses the commit by exchange over a plain rename; everyCommit disturbs every
    // commit instead of only the first.
    QTest::addColumn<TOtherWrite>("otherWrite");
    QTest::addColumn<bool>("exchange");
    QTest::addColumn<bool>("everyCommit");
    QTest::newRow("written just after the exchange")
        << TOtherWrite::JustAfterCommit << true << false;
    QTest::newRow("written just after a rename") << TOtherWrite::JustAfterCommit << false << false;
    QTest::newRow("written just before the exchange")
        << TOtherWrite::JustBeforeCommit << true << false;
    QTest::newRow("new file renamed in before the exchange")
        << TOtherWrite::NewFileRenamedIn << true << false;
    QTest::newRow("new file renamed in before every exchange")
        << TOtherWrite::NewFileRenamedIn << true << true;
}

void TstPlatformFiles::rewriteBuildsOnTheDisplacedFile()
{
    QFETCH(TOtherWrite, otherWrite);
    QFETCH(bool, exchange);
    QFETCH(bool, everyCommit);
    const QString path = m_driveC + QStringLiteral("/Windows/Logger.INI");
    const QByteArray theirs = "[System]\r\ntheirs=1\r\n";
    QByteArray built;
    // built records the current content the last rebuild was given.
    const auto append = [&built](const QByteArray &current) {
        built = current;
        return Pieces({current, "ours=1\r\n"});
    };
    Platform::TFileRewriter rewriter(QStringLiteral("C:\\windows\\logger.ini"));
    int other = -1;
    int commits = 0;
    {
        Platform::TFileTestHooks hooks;
        hooks.NoExchange = !exchange;
        hooks.BeforeCommit = [&] {
            // Only the first commit is disturbed unless everyCommit is set.
            if (++commits > 1 && !everyCommit)
                return;
            if (otherWrite == TOtherWrite::NewFileRenamedIn) {
                QVERIFY(WriteBytes(path + QStringLiteral(".new"), theirs));
                QVERIFY(::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                                 QFile::encodeName(path).constData()) == 0);
                return;
            }
            // The file is opened by name before the commit, so a write after the commit lands in
            // the displaced file through this descriptor.
            other = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND);
            if (otherWrite == TOtherWrite::JustBeforeCommit) {
                QVERIFY(::write(other, "theirs=1\r\n", 10) == 10);
                ::close(other);
            }
        };
        hooks.AfterCommit = [&](const QString &) {
            if (commits == 1 && otherWrite == TOtherWrite::JustAfterCommit) {
                QVERIFY(::write(other, "theirs=1\r\n", 10) == 10);
                ::close(other);
            }
        };
        const THooks installed(hooks);
        if (everyCommit)
            QVERIFY_THROWS_EXCEPTION(EAppError, rewriter.Rewrite(append));
        else
            rewriter.Rewrite(append);
    }
    // Two commits for a single disturbance: the first is disturbed and the second succeeds. With
    // every commit disturbed, the rewriter refuses after four.
    QCOMPARE(commits, everyCommit ? 4 : 2);
    if (everyCommit)
        rewriter.Rewrite(append);
    // Either way, the content last built on is the other program's, taken from the displaced file.
    QCOMPARE(built, theirs);
    QCOMPARE(ReadBytes(path), theirs + "ours=1\r\n");
    QCOMPARE(HiddenEntries(QFileInfo(path).absolutePath()), QStringList());
}

// A file written in place (it has a second hard link): a full disk leaves it
// untouched, a write that fails part-way puts its old bytes back and the
// next attempt builds on those, and without a backup nothing is written.
void TstPlatformFiles::inPlaceWriteCannotCutTheFile_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("full disk") << QStringLiteral("full");
    QTest::newRow("write fails part-way") << QStringLiteral("part-way");
    QTest::newRow("write and its undo fail") << QStringLiteral("undo fails");
    QTest::newRow("no backup") << QStringLiteral("no backup");
}

void TstPlatformFiles::inPlaceWriteCannotCutTheFile()
{
    QFETCH(QString, fault);
    const QString folder = m_prefix->Root() + QStringLiteral("/small");
    // A 1 MiB tmpfs lets the disk be filled; without the superuser the mount fails and the case is
    // skipped.
    const TSmallVolume volume(folder, "size=1m");
    if (!volume.IsMounted())
        QSKIP("needs the superuser to mount a small tmpfs");
    const QString file = folder + QStringLiteral("/logger.ini");
    QByteArray original = "[System]\r\n";
    // 2000 keys of about 108 bytes each make the old file some 216 KB.
    for (int n = 0; n < 2000; ++n)
        original += "Key" + QByteArray::number(n) + "=" + QByteArray(100, 'v') + "\r\n";
    QVERIFY(WriteBytes(file, original));
    // The second hard link forces the write in place, and Logger.INI becomes a link to the file on
    // the small volume.
    QVERIFY(::link(QFile::encodeName(file).constData(),
                   QFile::encodeName(folder + QStringLiteral("/second")).constData()) == 0);
    QVERIFY(QFile::remove(m_driveC + QStringLiteral("/Windows/Logger.INI")));
    QVERIFY(MakeLink(file, m_driveC + QStringLiteral("/Windows/Logger.INI")));

    QByteArray built;
    const QByteArray longer(300 * 1024, 'n');
    const QByteArray saved = "; saved\r\n";
    // The new content is the old with a line in front and 300 KiB appended, so it is longer than
    // the old.
    const auto rebuild = [&](const QByteArray &current) {
        built = current;
        return Pieces({saved + current, longer});
    };
    Platform::TFileRewriter rewriter(QStringLiteral("C:\\windows\\logger.ini"));
    if (fault == u"full") {
        FillVolume(folder);
        // With the disk full the rewrite throws and the file keeps its old bytes.
        QVERIFY_THROWS_EXCEPTION(EAppError, rewriter.Rewrite(rebuild));
        QCOMPARE(ReadBytes(file), original);
        QVERIFY(QFile::remove(folder + QStringLiteral("/filler")));
    } else if (fault != u"no backup") {
        // The first write lands, the second fails; the undo fails too when asked.
        int writes = 0;
        const bool undoFails = fault == u"undo fails";
        Platform::TFileTestHooks hooks;
        // The hook returns the errno to inject: the second write fails with EIO, and the third,
        // the undo, fails too when undoFails.
        hooks.InPlaceWriteFault = [&] {
            return ++writes == 2 || (undoFails && writes == 3) ? EIO : 0;
        };
        const THooks installed(hooks);
        QVERIFY_THROWS_EXCEPTION(EAppError, rewriter.Rewrite(rebuild));
        // Three writes are made: one that lands, one that fails, and the undo.
        QCOMPARE(writes, 3);
        // The file is back to its old bytes only when the undo succeeded.
        QCOMPARE(ReadBytes(file) == original, fault == u"part-way");
    } else {
        // Without a backup the rewrite is refused for good, and the message ends with the reason
        // given here.
        rewriter.SetNoBackup(QStringLiteral("no room"));
        try {
            rewriter.Rewrite(rebuild);
            QFAIL("written without a backup");
        } catch (const Platform::EFileUnusable &error) {
            QVERIFY2(error.Message().endsWith(u"no backup could be made: no room"), error.what());
        }
        QCOMPARE(ReadBytes(file), original);
        return;
    }
    // After a full disk, a successful undo or a failed one, the next rewrite is handed the old
    // bytes as current content, and both names show the result.
    rewriter.Rewrite(rebuild);
    QCOMPARE(built, original);
    QCOMPARE(ReadBytes(file), saved + original + longer);
    QCOMPARE(ReadBytes(folder + QStringLiteral("/second")), saved + original + longer);
}

void TstPlatformFiles::readOnlyFileSystemIsNamed()
{
    const QString folder = m_prefix->Root() + QStringLiteral("/readonly");
    const TSmallVolume volume(folder, "size=64k");
    if (!volume.IsMounted())
        QSKIP("needs the superuser to mount a small tmpfs");
    QVERIFY(WriteBytes(folder + QStringLiteral("/logger.ini"), "[System]\r\n"));
    // The volume turns read-only after the file is written.
    QVERIFY(volume.MakeReadOnly());
    // Waiting cannot make it writable: refused for good, before a write and
    // at the commit.
    const auto refusedForGood = [](const std::function<void()> &step) {
        try {
            step();
            QFAIL("not refused");
        } catch (const Platform::EFileUnusable &error) {
            QVERIFY2(error.Message().endsWith(u": the file system is read-only"), error.what());
        }
    };
    Platform::TFileRewriter rewriter(folder + QStringLiteral("/logger.ini"));
    // The read-only refusal comes both when asked beforehand and from the rewrite itself, and the
    // file is left as it was.
    refusedForGood([&rewriter] { (void)rewriter.WriteRefusal(); });
    refusedForGood(
        [&rewriter] { rewriter.Rewrite(Whole([](const QByteArray &) { return "x"; })); });
    QCOMPARE(ReadBytes(folder + QStringLiteral("/logger.ini")), QByteArray("[System]\r\n"));
}

// A read holds a lease where it can; where it cannot, a writer that holds the
// file open but does not write goes unseen, and a write during the read is
// still caught by the looks before and after.
void TstPlatformFiles::steadyRead_data()
{
    // leases allows leases, writerOpen keeps another writer open during the read, writeDuringRead
    // writes the file mid-read, and unsteady is the expected verdict.
    QTest::addColumn<bool>("leases");
    QTest::addColumn<bool>("writerOpen");
    QTest::addColumn<bool>("writeDuringRead");
    QTest::addColumn<bool>("unsteady");
    // With leases, an open writer alone makes the read unsteady. Without them, the open writer
    // goes unseen, and only a write during the read is caught.
    QTest::newRow("lease, nobody writing") << true << false << false << false;
    QTest::newRow("lease, open for writing") << true << true << false << true;
    QTest::newRow("no lease, open for writing") << false << true << false << false;
    QTest::newRow("no lease, written during the read") << false << false << true << true;
}

void TstPlatformFiles::steadyRead()
{
    QFETCH(bool, leases);
    QFETCH(bool, writerOpen);
    QFETCH(bool, writeDuringRead);
    QFETCH(bool, unsteady);
    const QString path = m_driveC + QStringLiteral("/Windows/Logger.INI");
    QFile writer(path);
    if (writerOpen)
        QVERIFY(writer.open(QIODevice::Append));
    Platform::TFileTestHooks hooks;
    hooks.NoLeases = !leases;
    if (writeDuringRead)
        hooks.DuringRead = [&path] { QVERIFY(WriteBytes(path, "[System]\r\nHalf")); };
    const THooks installed(hooks);
    const Platform::TSteadyRead read =
        Platform::ReadFileSteadily(QStringLiteral("C:\\windows\\logger.ini"));
    // Content is present exactly when the read is steady.
    QCOMPARE(read.Unsteady, unsteady);
    QCOMPARE(read.Content.has_value(), !unsteady);
    if (!unsteady)
        QCOMPARE(*read.Content, QByteArray("[System]\r\n"));
}

void TstPlatformFiles::specialFileKind()
{
    const QString path = m_driveC + QStringLiteral("/Windows/Logger.INI");
    const QString windowsPath = QStringLiteral("C:\\windows\\logger.ini");
    // A regular file and a missing one both give an empty string; a FIFO, a dangling link and a
    // folder are each named.
    QCOMPARE(Platform::SpecialFileKind(windowsPath), QString());
    QVERIFY(QFile::remove(path));
    QCOMPARE(Platform::SpecialFileKind(windowsPath), QString());
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    QCOMPARE(Platform::SpecialFileKind(windowsPath), QStringLiteral("a FIFO"));
    QVERIFY(QFile::remove(path));
    QVERIFY(MakeLink(QStringLiteral("nowhere"), path));
    QCOMPARE(Platform::SpecialFileKind(windowsPath), QStringLiteral("a dangling link"));
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkdir(path));
    QCOMPARE(Platform::SpecialFileKind(windowsPath), QStringLiteral("a folder"));
}

QTEST_GUILESS_MAIN(TstPlatformFiles)
#include "tst_platformfiles.moc"
