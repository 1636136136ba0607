#include "dialogs/windowfont.h"

#include <QFile>
#include <QFontDatabase>
#include <QStringList>

namespace {

// The Tahoma-metric faces of the Debian package fonts-wine. Fontconfig does
// not list their folder, so they are added to this program alone.
const char *const TahomaFiles[] = {"/usr/share/wine/fonts/tahoma.ttf",
                                   "/usr/share/wine/fonts/tahomabd.ttf"};

void AddTahoma()
{
    for (const char *path : TahomaFiles)
        if (const QString file = QString::fromLatin1(path); QFile::exists(file))
            QFontDatabase::addApplicationFont(file);
}

QFont FontOf(const QString &family, int pointSize)
{
    static const bool added = (AddTahoma(), true);
    Q_UNUSED(added);
    QFont font(family, pointSize);
    font.setFamilies({family, QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    return font;
}

} // namespace

QFont WindowFont()
{
    return FontOf(QStringLiteral("Tahoma"), 8);
}

QFont HelpTextFont()
{
    return FontOf(QStringLiteral("Arial"), 8);
}
