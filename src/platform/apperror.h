#pragma once

#include <QString>

#include <cstring>
#include <stdexcept>

// The application's one common error class. The INI layer raises it when the
// file system refuses a write, and saving retries exactly these errors.
class EAppError : public std::runtime_error
{
public:
    explicit EAppError(const QString &message) : std::runtime_error(message.toStdString()) {}

    QString Message() const { return QString::fromUtf8(what()); }
};

namespace Platform {

// The system's text for an errno value, for the messages of EAppError.
inline QString SystemMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace Platform
