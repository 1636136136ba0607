#include "app/savereport.h"

#include <QStringList>

#include <algorithm>

namespace {

const QString IncompleteSaveText =
    QStringLiteral("The settings could not be completely saved to logger.ini.\nNot written: ");
const QString ReasonText = QStringLiteral("\nReason: ");

// A file that refuses every write fails every line: name the first few.
constexpr qsizetype NamedItems = 8;

} // namespace

QString FileNameOf(const QString &path)
{
    const qsizetype folderEnd =
        std::max({path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'), path.lastIndexOf(u':')});
    return path.mid(folderEnd + 1);
}

QString IncompleteSaveReport(const TSaveResult &result)
{
    QString units = result.FailedUnits.mid(0, NamedItems).join(QStringLiteral(", "));
    if (result.FailedUnits.size() > NamedItems)
        units += QStringLiteral(" and %1 more").arg(result.FailedUnits.size() - NamedItems);
    QString text = IncompleteSaveText + units + u'.';
    if (!result.Reason.isEmpty())
        text += ReasonText + result.Reason;
    return text;
}

QString SaveNotes(const TSaveResult &result)
{
    QStringList notes;
    if (!result.Conflicts.empty()) {
        notes << QStringLiteral("Written over another program's change since the load:");
        qsizetype named = 0;
        for (const TKeyConflict &conflict : result.Conflicts) {
            if (named++ == NamedItems)
                break;
            notes << QStringLiteral("[%1] %2: \"%3\" (now \"%4\")")
                         .arg(conflict.Section, conflict.Key, conflict.Theirs.value_or(QString()),
                              conflict.Ours);
            if (!conflict.Theirs)
                notes.last() = QStringLiteral("[%1] %2: removed (now \"%3\")")
                                   .arg(conflict.Section, conflict.Key, conflict.Ours);
        }
        if (result.Conflicts.size() > NamedItems)
            notes << QStringLiteral("and %1 more").arg(result.Conflicts.size() - NamedItems);
    }
    if (!result.BackupError.isEmpty())
        notes << QStringLiteral("No backup was made: %1").arg(result.BackupError);
    return notes.join(u'\n');
}
