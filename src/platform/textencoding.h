#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

// The text encodings of a profile file and what each can hold. The
// per-character and per-word helpers are inline: the profile document calls
// them for every byte it decodes or scans, eight bytes at a time where it can.
namespace Platform {

enum class TTextEncoding { Utf8, Utf16LE, Utf16BE, Windows1252 };

inline constexpr char Utf8Mark[] = "\xEF\xBB\xBF";

// The encoding of a file's bytes. A byte-order mark names it: UTF-8,
// UTF-16LE or UTF-16BE. A file without one is in the recorder's code page,
// Windows-1252, whatever its bytes: the recorder reads it so, and a guess
// from the content would let one written value change how the whole file
// reads. Only the file's first bytes are a mark; a U+FEFF further on is a
// character of its line.
struct TFileEncoding
{
    TTextEncoding Encoding = TTextEncoding::Windows1252;
    qsizetype MarkBytes = 0; // the byte-order mark's; 0 without one
};
TFileEncoding DetectEncoding(QByteArrayView bytes);

// The encoding's name for messages: "Windows-1252", "UTF-8", "UTF-16".
QString EncodingName(TTextEncoding encoding);

// Where text first holds a character that a file in this encoding cannot
// hold (a Windows-1252 file holds only its code page, a UTF-8 file no
// unpaired surrogate, a UTF-16 file anything); -1 when it holds them all.
qsizetype FirstUnencodable(TTextEncoding encoding, QStringView text);

// Windows-1252: bytes 0x80 to 0x9F. The five bytes the code page leaves
// undefined map to the control characters of the same number, so that they
// survive a round trip.
inline constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

inline char16_t DecodeCp1252(uchar byte)
{
    return byte >= 0x80 && byte < 0xA0 ? Cp1252High[byte - 0x80] : char16_t(byte);
}

// The code page's byte for a character; nullopt when it has none.
inline std::optional<char> Cp1252Byte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    const auto *const found = std::find(Cp1252High.begin(), Cp1252High.end(), c);
    if (found != Cp1252High.end())
        return char(0x80 + (found - Cp1252High.begin()));
    return std::nullopt;
}

inline bool IsPairAt(QStringView text, qsizetype i)
{
    return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
}

// The text in Windows-1252; a character the code page lacks becomes "?".
QByteArray EncodeCp1252(QStringView text);

inline constexpr quint64 EveryByte = 0x0101010101010101ULL;
inline constexpr quint64 HighBits = 0x8080808080808080ULL;

inline quint64 LoadWord(const char *data)
{
    quint64 word = 0;
    std::memcpy(&word, data, sizeof word);
    return word;
}

// Whether a byte of the word is the given ASCII byte.
inline bool HasByte(quint64 word, char byte)
{
    const quint64 differences = word ^ (EveryByte * uchar(byte));
    return ((differences - EveryByte) & ~differences & HighBits) != 0;
}

} // namespace Platform
