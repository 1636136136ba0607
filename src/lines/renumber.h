#pragma once

#include "lines/linerules.h"

#include <QString>

class TLineTable;

// Characters of the renumber dialog's Prefix and Suffix boxes.
inline constexpr int RenumberBoxWidth = 20;

// What the Prefix and Number boxes offer each time the dialog opens.
inline constexpr char16_t RenumberDefaultPrefix[] = u"Line";
inline constexpr char16_t RenumberDefaultNumber[] = u"01";

// What a Prefix or Suffix box takes of typed text: text the table's
// character rules refuse is refused whole (Detail says why); other text
// stands cut to RenumberBoxWidth.
TEditResult CheckRenumberBox(const TLineTable &table, const QString &typed);

// Rewrites every row's LineName in table order: prefix, then the running
// number from numberText (empty or unreadable: 1) zero-padded to the length
// of numberText, then suffix; cut to the field's width. Leaves the cursor on
// the last row.
void RenumberLines(TLineTable &table, const QString &prefix, const QString &numberText,
                   const QString &suffix);
