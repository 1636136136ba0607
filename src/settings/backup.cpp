/*
 * Makes numbered copies of the settings file beside it, each in the lowest slot that nothing
 * occupies. A slot that fails to copy ends the search with a reason.
 */
#include "settings/backup.h"

#include "settings/settingutil.h"

#include "platform/fileops.h"
#include "platform/winpath.h"

QString BackupName(const QString &iniFileName, int slot)
{
    // A dot counts as the extension's start only at or after where the file name begins, so a dot
    // in a folder name is never cut; "logger.ini" with slot 7 gives "logger.007", the slot padded
    // to three digits.
    const qsizetype dot = iniFileName.lastIndexOf(QLatin1Char('.'));
    const QString stem =
        dot >= Platform::FileNameStart(iniFileName) ? iniFileName.left(dot) : iniFileName;
    return stem + QStringLiteral(".%1").arg(slot, 3, 10, QLatin1Char('0'));
}

QString BackupIniFile(const QString &iniFileName, QString *error)
{
    QString ignored;
    QString &reason = error ? *error : ignored;
    reason.clear();
    // Free-looking slots are still copied exclusively, so a slot taken between the check and the
    // copy is never overwritten.
    for (int slot = 0; slot < BackupSlots; ++slot) {
        const QString candidate = BackupName(iniFileName, slot);
        if (Platform::PathTaken(candidate))
            continue;
        int failure = 0;
        switch (Platform::CopyFileExclusive(iniFileName, candidate, &failure)) {
        case Platform::TCopyResult::TargetTaken:
            continue; // taken since we looked: the next slot
        case Platform::TCopyResult::Copied:
            return candidate;
        case Platform::TCopyResult::Failed: // e.g. no logger.ini: the slot stays free
            reason = QStringLiteral("Cannot copy %1 to %2: %3")
                         .arg(LoggerIniName(), BackupName(LoggerIniName(), slot),
                              Platform::FileErrorText(failure));
            return {};
        }
    }
    reason = QStringLiteral("every backup name from %1 to %2 is taken")
                 .arg(BackupName(LoggerIniName(), 0), BackupName(LoggerIniName(), BackupSlots - 1));
    return {};
}
