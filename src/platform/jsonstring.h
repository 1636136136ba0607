#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// The one JSON string writer of the program: --show --json and every value
// that --apply prints go through it, so that a JSON reader gives back
// exactly the text that was written, unit for unit.
namespace Platform {

// Appends text to utf8 as a JSON string, quotes included: '"' and '\' are
// escaped, and so is every character that the character rule does not call
// plain (control characters, DEL, the C1 range, U+FEFF, each as "\u0009"
// and the like; an unpaired surrogate as itself, "\ud800", which no UTF-8
// could carry); everything else goes out as UTF-8.
void AppendJsonString(QByteArray &utf8, QStringView text);

// The same JSON string as text.
QString JsonString(QStringView text);

} // namespace Platform
