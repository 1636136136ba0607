/*
 * Checks the renumber dialog's Prefix and Suffix boxes against the table's text rule, and rewrites
 * every row's line name in one walk.
 */
#include "lines/renumber.h"

#include "settings/linetable.h"

TEditResult CheckRenumberBox(const TLineTable &table, const QString &typed)
{
    TEditResult checked;
    checked.Detail = table.TextRefusal(typed);
    if (checked.Detail.isEmpty())
        checked.Value = TLineTable::CutToWidth(typed, RenumberBoxWidth);
    else
        checked.Refusal = TEditRefusal::Text;
    return checked;
}

void RenumberLines(TLineTable &table, const QString &prefix, const QString &numberText,
                   const QString &suffix)
{
    bool ok = false;
    // An empty or unreadable number starts at 1, but the padding still follows the typed length:
    // "01" gives 01, 02, … and "x" gives 1, 2, ….
    qint64 number = numberText.toLongLong(&ok, 10);
    if (!ok)
        number = 1;
    // One digit of padding for every character the operator typed.
    const auto padding = numberText.size();
    const TLineTable::TWalk walk(table);
    table.First();
    while (!table.Eof()) {
        table.Edit();
        table.SetString(TLineField::LineName,
                        prefix + QString::number(number).rightJustified(padding, u'0') + suffix);
        table.Post();
        table.Next();
        ++number;
    }
}
