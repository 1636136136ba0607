#pragma once

#include "platform/profile.h"

#include <QByteArray>
#include <QByteArrayView>

// The whole text a profile document hands out, as one byte string.
inline QByteArray DocumentBytes(const Platform::TProfileDocument &document)
{
    QByteArray bytes;
    document.WriteTo([&bytes](QByteArrayView piece) { bytes += piece; });
    return bytes;
}
