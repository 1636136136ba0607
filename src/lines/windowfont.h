#pragma once

#include <QFont>
#include <QStringList>

// The fonts of the line settings windows. Where Tahoma or Arial is missing, a
// font of the same widths stands in, so that columns sized in characters
// still hold their titles.
inline QFont LinesFont(const QString &family, int pointSize)
{
    QFont font(family, pointSize);
    font.setFamilies({family, QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica")});
    return font;
}

inline QFont WindowFont()
{
    return LinesFont(QStringLiteral("Tahoma"), 8);
}

inline QFont HelpTextFont()
{
    return LinesFont(QStringLiteral("Arial"), 8);
}
