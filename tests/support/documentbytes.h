#pragma once

#include "platform/fileops.h"
#include "platform/profile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// The whole text a profile document hands out, as one byte string.
inline QByteArray DocumentBytes(const Platform::TProfileDocument &document)
{
    QByteArray bytes;
    document.WriteTo([&bytes](QByteArrayView piece) { bytes += piece; });
    return bytes;
}

// The document of the file at a Windows or native path, read as a load reads
// it; nullopt when it cannot be read.
inline std::optional<Platform::TProfileDocument> LoadDocument(const QString &path)
{
    const Platform::TSteadyRead read = Platform::ReadFileSteadily(path);
    if (!read.Content)
        return std::nullopt;
    return Platform::TProfileDocument::FromBytes(*read.Content);
}
