#include "textencoding.h"

namespace Platform {

QString EncodingName(TTextEncoding encoding)
{
    switch (encoding) {
    case TTextEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TTextEncoding::Utf16LE:
    case TTextEncoding::Utf16BE:
        return QStringLiteral("UTF-16");
    case TTextEncoding::Windows1252:
        break;
    }
    return QStringLiteral("Windows-1252");
}

qsizetype FirstUnencodable(TTextEncoding encoding, QStringView text)
{
    if (encoding == TTextEncoding::Utf16LE || encoding == TTextEncoding::Utf16BE)
        return -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (IsPairAt(text, i)) {
            if (encoding == TTextEncoding::Windows1252)
                return i;
            ++i;
        } else if (text[i].isSurrogate() ||
                   (encoding == TTextEncoding::Windows1252 && !Cp1252Byte(text[i].unicode()))) {
            return i;
        }
    }
    return -1;
}

QByteArray EncodeCp1252(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (const std::optional<char> byte = Cp1252Byte(text[i].unicode())) {
            bytes.append(*byte);
            continue;
        }
        // Not in the code page. The editors refuse such characters; this is
        // reached only when the file changed its encoding since it was
        // loaded: one question mark per character.
        if (IsPairAt(text, i))
            ++i;
        bytes.append('?');
    }
    return bytes;
}

TUtf8Scan ScanUtf8(const char *data, qsizetype size)
{
    constexpr qsizetype Block = 4 * sizeof(quint64);
    bool multiByte = false;
    qsizetype i = 0;
    while (i < size) {
        // Most files are plain ASCII: skip blocks in which no byte has its
        // high bit set.
        while (size - i >= Block && ((LoadWord(data + i) | LoadWord(data + i + 8) |
                                      LoadWord(data + i + 16) | LoadWord(data + i + 24)) &
                                     HighBits) == 0)
            i += Block;
        if (i == size)
            break;
        const auto lead = uchar(data[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        char32_t code = 0;
        char32_t smallest = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
            smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
            smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
            smallest = 0x10000;
        } else {
            return TUtf8Scan::Invalid;
        }
        if (size - i < length)
            return TUtf8Scan::Invalid;
        for (int k = 1; k < length; ++k) {
            const auto next = uchar(data[i + k]);
            if ((next & 0xC0) != 0x80)
                return TUtf8Scan::Invalid;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return TUtf8Scan::Invalid;
        i += length;
        multiByte = true;
    }
    return multiByte ? TUtf8Scan::Utf8 : TUtf8Scan::Ascii;
}

} // namespace Platform
