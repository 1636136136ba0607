/*
 * Builds the texts the operator reads after a save: the report of what was not written, and notes
 * on overwritten keys and a missing backup. Long lists are cut to the first NamedItems entries,
 * followed by a count of the rest.
 */
#include "app/savereport.h"

#include "platform/winpath.h"

#include <QStringList>

namespace {

const QString IncompleteSaveText =
    QStringLiteral("The settings could not be completely saved to logger.ini.\nNot written: ");
const QString ReasonText = QStringLiteral("\nReason: ");

// A file that refuses every write fails every line: name the first few.
constexpr qsizetype NamedItems = 8;

} // namespace

QString FileNameOf(const QString &path)
{
    // FileNameStart gives the index where the last path part begins; mid takes from there to the
    // end.
    return path.mid(Platform::FileNameStart(path));
}

QString IncompleteSaveReport(const TSaveResult &result)
{
    QString units = result.FailedUnits.mid(0, NamedItems).join(QStringLiteral(", "));
    // With 10 failed units, the first 8 are named and " and 2 more" follows.
    if (result.FailedUnits.size() > NamedItems)
        units += QStringLiteral(" and %1 more").arg(result.FailedUnits.size() - NamedItems);
    QString text = IncompleteSaveText + units + u'.';
    if (!result.Reason.isEmpty())
        text += ReasonText + result.Reason;
    return text;
}

QString ConflictsHeading()
{
    return QStringLiteral("Written over another program's change since the load:");
}

QString ConflictLine(const TKeyConflict &conflict, QString (*quote)(const QString &value))
{
    return QStringLiteral("[%1] %2: %3 (now %4)")
        .arg(conflict.Section, conflict.Key,
             conflict.Theirs ? quote(*conflict.Theirs) : QStringLiteral("removed"),
             quote(conflict.Ours));
}

QString SaveNotes(const TSaveResult &result)
{
    QStringList notes;
    if (!result.Conflicts.empty()) {
        notes << ConflictsHeading();
        const auto inQuotes = [](const QString &value) { return u'"' + value + u'"'; };
        qsizetype named = 0;
        for (const TKeyConflict &conflict : result.Conflicts) {
            // The post-increment tests before counting, so exactly NamedItems lines are written
            // before the loop stops.
            if (named++ == NamedItems)
                break;
            notes << ConflictLine(conflict, inQuotes);
        }
        if (result.Conflicts.size() > NamedItems)
            notes << QStringLiteral("and %1 more").arg(result.Conflicts.size() - NamedItems);
    }
    // Told even when no conflict was found, on a line of its own.
    if (!result.BackupError.isEmpty())
        notes << QStringLiteral("No backup was made: %1").arg(result.BackupError);
    return notes.join(u'\n');
}
