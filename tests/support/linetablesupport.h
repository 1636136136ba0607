#pragma once

#include "settings/linetable.h"

// Whether a field of the table's current row is empty, as the table shows it.
inline bool CurrentIsNull(const TLineTable &table, TLineField field)
{
    return table.Value(table.RecNo(), field).isNull();
}
