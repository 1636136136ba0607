#pragma once

#include <QString>

#include <stdexcept>

// The application's one common error class. The INI layer raises it when the
// file system refuses a write, and saving retries exactly these errors.
class EAppError : public std::runtime_error
{
public:
    explicit EAppError(const QString &message) : std::runtime_error(message.toStdString()) {}

    QString Message() const { return QString::fromUtf8(what()); }
};
