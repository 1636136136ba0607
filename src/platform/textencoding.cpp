/*
 * Names encodings, finds a file's encoding from its byte-order mark, checks which characters an
 * encoding can hold, and encodes text to Windows-1252 with the inline code-page helpers.
 */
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
    // Reached for Windows1252 and for any value outside the enum.
    return QStringLiteral("Windows-1252");
}

TFileEncoding DetectEncoding(QByteArrayView bytes)
{
    if (bytes.startsWith(QByteArrayView(Utf8Mark, 3)))
        return {TTextEncoding::Utf8, 3};
    if (bytes.startsWith("\xFF\xFE"))
        return {TTextEncoding::Utf16LE, 2};
    if (bytes.startsWith("\xFE\xFF"))
        return {TTextEncoding::Utf16BE, 2};
    // No mark: the default, Windows-1252 with zero mark bytes.
    return {};
}

qsizetype FirstUnencodable(TTextEncoding encoding, QStringView text)
{
    if (encoding == TTextEncoding::Utf16LE || encoding == TTextEncoding::Utf16BE)
        return -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is refused at its high half in Windows-1252 but is valid in UTF-8,
        // where its low half is skipped: "a" followed by a pair gives 1 in Windows-1252 and -1 in
        // UTF-8.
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
    // At most one byte per UTF-16 unit, since a pair yields a single byte.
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

} // namespace Platform
