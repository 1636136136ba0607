#pragma once

#include <QString>

class TLineTable;

// Characters of the renumber dialog's Prefix and Suffix boxes.
inline constexpr int RenumberBoxWidth = 20;

// Rewrites every row's LineName in table order: prefix, then the running
// number from numberText (empty or unreadable: 1) zero-padded to the length
// of numberText, then suffix; cut to the field's width. Leaves the cursor on
// the last row.
void RenumberLines(TLineTable &table, const QString &prefix, const QString &numberText,
                   const QString &suffix);
