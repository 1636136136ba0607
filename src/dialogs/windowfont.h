#pragma once

#include <QFont>

// The fonts of the program's windows: Tahoma 8 pt for the windows, Arial 8 pt
// for the help text. Where they are missing, faces of the same metrics stand
// in, so that texts laid out for them fit: the Tahoma-metric face shipped for
// Windows programs on Linux, and Liberation Sans for Arial.
QFont WindowFont();
QFont HelpTextFont();
