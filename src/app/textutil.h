#pragma once

#include <QString>
#include <QStringList>

// Text helpers of the front-ends: switches in the command line, text made
// safe for a terminal, and text wrapped to a width.

// True if some argument is "/" or "-" followed by the name, ignoring case (A-Z).
bool HasSwitch(const QStringList &arguments, const QString &name);
// Text as it may go to a terminal: every character that the character rule
// does not call plain, but the line break, made visible ("^[" for ESC, "^?"
// for DEL, "\x9B" for a C1 control, "\uFEFF", "\uD800" for an unpaired
// surrogate), so that text from logger.ini or the input cannot move the
// cursor, clear the screen or retitle the window, and nothing is hidden.
QString PrintableText(const QString &text);

// Splits text into lines of at most width characters at blanks; a word
// longer than a line stands on its own. Only the blanks at a break go: the
// text's other blanks, runs of them included, stay as they were.
QStringList WrapText(const QString &text, int width);
