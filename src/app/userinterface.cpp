#include "app/userinterface.h"

#include "platform/asciicase.h"

bool HasSwitch(const QStringList &arguments, const QString &name)
{
    for (const QString &argument : arguments) {
        if (argument.size() < 2)
            continue;
        const QChar lead = argument.front();
        if ((lead == u'/' || lead == u'-') &&
            Platform::EqualsIgnoringAsciiCase(QStringView(argument).mid(1), name))
            return true;
    }
    return false;
}
