#include "profile.h"

#include "apperror.h"
#include "asciicase.h"
#include "characterrule.h"
#include "nameindex.h"
#include "packedtext.h"
#include "textencoding.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace Platform {

namespace {

constexpr qsizetype MaxValueLength = 2047;

// Whether the read rules take a pair of quotes off this text: it begins and
// ends with the same quote character.
bool InQuotes(QStringView text)
{
    return text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') &&
           text.back() == text.front();
}

// The value as a read returns it: blanks around it removed, then one pair of
// matching quotes around the whole of it, then cut to the longest value a
// read can return (never in the middle of a surrogate pair).
QString ReadableValue(const QString &raw)
{
    QStringView value = TrimBlanks(raw);
    if (InQuotes(value))
        value = value.mid(1, value.size() - 2);
    if (value.size() > MaxValueLength) {
        qsizetype length = MaxValueLength;
        if (value[length - 1].isHighSurrogate())
            --length;
        value = value.left(length);
    }
    // Most values are given back as they stand: no copy then.
    return value.size() == raw.size() ? raw : value.toString();
}

// The text written for a value, so that ReadableValue gives the value back:
// inside double quotes when it begins or ends with a blank or stands in a
// pair of quotes itself, as it is otherwise.
QString WrittenValue(const QString &value)
{
    if (value.isEmpty() ||
        (!IsBlank(value.front().unicode()) && !IsBlank(value.back().unicode()) && !InQuotes(value)))
        return value;
    return QLatin1Char('"') + value + QLatin1Char('"');
}

} // namespace

std::optional<qint32> ParseProfileInteger(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    } else if (i < text.size() && text[i] == u'$') {
        base = 16;
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // The number must fit a signed 32-bit value as written: 0xFFFFFFFF is
    // 4294967295 and therefore no number, not -1. A value that does not fit
    // reads as the caller's default, like any other text that is no number.
    constexpr qint64 Limit = qint64(std::numeric_limits<qint32>::max()) + 1;
    qint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && FoldAsciiUpper(c) >= u'A' && FoldAsciiUpper(c) <= u'F')
            digit = FoldAsciiUpper(c) - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        magnitude = std::min(magnitude * base + digit, Limit + 1);
    }
    if (magnitude > Limit || (!negative && magnitude == Limit))
        return std::nullopt;
    return qint32(negative ? -magnitude : magnitude);
}

void CheckProfileText(QStringView section, QStringView key, QStringView value)
{
    const auto breaksLine = [](QStringView text) {
        return std::any_of(text.begin(), text.end(),
                           [](QChar c) { return c == u'\r' || c == u'\n' || c == u'\0'; });
    };
    if (breaksLine(section) || breaksLine(key) || breaksLine(value))
        throw ETextRefused(QStringLiteral("A line break or NUL cannot be written to the profile "
                                          "([%1] %2)")
                               .arg(section.left(64), key.left(64)));
}

// The document keeps the file's bytes untouched and records where its
// sections and keys are; writes are kept beside them and spliced in only as
// the new text is handed out (WriteTo), so every line nobody wrote is given
// back byte for byte.
//
// Lines are told apart by these rules: a line whose first non-blank
// character is "[" and which holds a "]" further on is a section header (the
// name is what lies between, text after the "]" is ignored); a "[" line
// without "]" is no header and no key, and the keys below it stay in the
// section before it. A line starting with ";" is a comment. Any other line
// with an "=" after a non-empty name is a key; every other line is ignored.
// Line breaks are CR LF, LF or a lone CR. Keys before the first header
// belong to no section, and the lines of a repeated section are never
// looked at: reads and writes both take the first section of a name.
//
// Loading finds only the section headers; the keys of a section are indexed
// the first time the section is asked for, so the many sections a program
// never reads cost no more than a search for "[". Reads therefore change the
// index behind a const document: one document is not for several threads.
struct TProfileDocument::TImpl
{
    struct TSection
    {
        qsizetype nameBegin = 0;  // byte offset, or -1 - n for the n-th added section
        qsizetype linesBegin = 0; // its lines: after the header, up to the next header
        qsizetype linesEnd = 0;
        mutable qsizetype insertAt = 0; // where added keys go: after its last key line
        mutable qsizetype firstKey = 0; // its keys from the file follow one another
        mutable qint32 fileKeys = 0;
        qint32 nameBytes = 0;
        mutable bool keysIndexed = false;
        mutable bool hashed = false; // its keys are in keyIndex
    };
    struct TKey
    {
        qsizetype nameBegin = 0;  // byte offset, or -1 - n for the n-th added key
        qint32 contentLength = 0; // from nameBegin to the end of the line's text
        qint32 written = -1;      // where its value begins in writtenValues; -1: as in the file
        qsizetype ContentEnd() const { return nameBegin + contentLength; }
    };
    struct TAddedKey
    {
        QString name;
        QString value;
        qsizetype key = 0; // in keys
        qsizetype section = 0;
    };
    // A section of up to this many keys is searched key by key, which costs
    // no index; a larger one, and one that grows past it, is hashed.
    static constexpr qint32 ScannedKeys = 16;

    QByteArray source;
    TTextEncoding encoding = TTextEncoding::Windows1252;
    qsizetype contentStart = 0; // after the byte-order mark
    qsizetype scanEnd = 0;      // end of the whole code units
    qsizetype unitBytes = 1;
    QString lineEnding = QStringLiteral("\r\n");

    // QList grows in place where it can, so a large table never lives
    // twice in memory while it grows.
    QList<TSection> sections;
    mutable QList<TKey> keys;
    TNameIndex sectionIndex;
    mutable TNameIndex keyIndex;

    QStringList addedSections;
    std::vector<TAddedKey> addedKeys;
    QHash<qsizetype, std::vector<qsizetype>> keysAddedToSection; // section -> added keys
    // The values written over keys of the file, end to end, packed (a
    // byte a character for most values; see PackedText).
    QByteArray writtenValues;
    // The keys written or added, each once, in the order of their first
    // write, with their sections.
    QList<std::pair<qint32, qint32>> firstWrites;

    QString WrittenText(const TKey &entry) const
    {
        qsizetype at = entry.written;
        return PackedText::Next(writtenValues, at);
    }

    const uchar *Bytes() const { return reinterpret_cast<const uchar *>(source.constData()); }

    char16_t UnitAt(qsizetype offset) const
    {
        const uchar *bytes = Bytes() + offset;
        switch (encoding) {
        case TTextEncoding::Utf16LE:
            return char16_t(bytes[0] | (bytes[1] << 8));
        case TTextEncoding::Utf16BE:
            return char16_t((bytes[0] << 8) | bytes[1]);
        case TTextEncoding::Windows1252:
            return DecodeCp1252(bytes[0]);
        case TTextEncoding::Utf8:
            break;
        }
        return bytes[0];
    }

    // The unit as the line rules see it. In the one-byte encodings every
    // character those rules name ("[", "]", "=", ";", blanks and line breaks)
    // is the ASCII byte itself and no other byte decodes to one of them, so
    // the raw byte serves.
    char16_t RuleUnitAt(qsizetype offset) const
    {
        return unitBytes == 1 ? char16_t(Bytes()[offset]) : UnitAt(offset);
    }

    bool IsAsciiRange(qsizetype begin, qsizetype end) const
    {
        const char *data = source.constData();
        return std::all_of(data + begin, data + end, [](char c) { return uchar(c) < 0x80; });
    }

    QString Decode(qsizetype begin, qsizetype end) const
    {
        const char *data = source.constData() + begin;
        const qsizetype length = end - begin;
        if (encoding == TTextEncoding::Utf8) {
            // QString::fromUtf8 takes a leading U+FEFF for a byte-order mark
            // and drops it; here it is a character of the text (the file's
            // own mark lies before contentStart).
            if (length >= 3 && std::memcmp(data, Utf8Mark, 3) == 0)
                return QStringDecoder(QStringConverter::Utf8,
                                      QStringConverter::Flag::Stateless |
                                          QStringConverter::Flag::ConvertInitialBom)
                    .decode(QByteArrayView(data, length));
            return QString::fromUtf8(data, length);
        }
        QString text(length / unitBytes, Qt::Uninitialized);
        char16_t *out = reinterpret_cast<char16_t *>(text.data());
        for (qsizetype offset = begin; offset < end; offset += unitBytes)
            *out++ = UnitAt(offset);
        return text;
    }

    QByteArray Encode(QStringView text) const
    {
        switch (encoding) {
        case TTextEncoding::Utf8:
            return text.toUtf8();
        case TTextEncoding::Windows1252:
            return EncodeCp1252(text);
        case TTextEncoding::Utf16LE:
        case TTextEncoding::Utf16BE:
            break;
        }
        QByteArray bytes(text.size() * 2, Qt::Uninitialized);
        const bool little = encoding == TTextEncoding::Utf16LE;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            bytes[2 * i + (little ? 0 : 1)] = char(c & 0xFF);
            bytes[2 * i + (little ? 1 : 0)] = char(c >> 8);
        }
        return bytes;
    }

    // The hash of a name in the file, folded as names are compared.
    quint64 HashRange(quint64 seed, qsizetype begin, qsizetype end) const
    {
        if (unitBytes == 1) {
            // One byte, one unit, except for UTF-8 beyond ASCII (below 0x80
            // the code page's table is the identity).
            quint64 hash = seed;
            for (const uchar *byte = Bytes() + begin; byte < Bytes() + end; ++byte) {
                if (*byte >= 0x80 && encoding == TTextEncoding::Utf8)
                    return HashText(seed, Decode(begin, end));
                hash = HashFolded(hash, DecodeCp1252(*byte));
            }
            return hash;
        }
        for (qsizetype offset = begin; offset < end; offset += unitBytes)
            seed = HashFolded(seed, UnitAt(offset));
        return seed;
    }

    bool RangeNameIs(qsizetype begin, qsizetype end, QStringView name) const
    {
        if (encoding == TTextEncoding::Utf8 && (end - begin) != name.size())
            return !IsAsciiRange(begin, end) && EqualsIgnoringAsciiCase(Decode(begin, end), name);
        if ((end - begin) / unitBytes != name.size())
            return false;
        if (unitBytes == 1) {
            const uchar *bytes = Bytes() + begin;
            for (qsizetype i = 0; i < name.size(); ++i) {
                // UTF-8 beyond ASCII decodes to fewer units than the name has.
                if (bytes[i] >= 0x80 && encoding == TTextEncoding::Utf8)
                    return false;
                if (FoldAsciiUpper(DecodeCp1252(bytes[i])) != FoldAsciiUpper(name[i].unicode()))
                    return false;
            }
            return true;
        }
        qsizetype i = 0;
        for (qsizetype offset = begin; offset < end; offset += unitBytes, ++i) {
            if (FoldAsciiUpper(UnitAt(offset)) != FoldAsciiUpper(name[i].unicode()))
                return false;
        }
        return true;
    }

    bool RangesEqual(qsizetype begin, qsizetype end, qsizetype otherBegin, qsizetype otherEnd) const
    {
        if (encoding == TTextEncoding::Utf8 &&
            (!IsAsciiRange(begin, end) || !IsAsciiRange(otherBegin, otherEnd)))
            return EqualsIgnoringAsciiCase(Decode(begin, end), Decode(otherBegin, otherEnd));
        if (end - begin != otherEnd - otherBegin)
            return false;
        for (qsizetype offset = 0; offset < end - begin; offset += unitBytes) {
            if (FoldAsciiUpper(UnitAt(begin + offset)) !=
                FoldAsciiUpper(UnitAt(otherBegin + offset)))
                return false;
        }
        return true;
    }

    qsizetype KeyNameEnd(const TKey &entry) const
    {
        return TrimBlanksBack(entry.nameBegin, EqualsAt(entry));
    }

    // The "=" of a key line of the file: its first.
    qsizetype EqualsAt(const TKey &entry) const
    {
        return FindUnit(entry.nameBegin, entry.ContentEnd(), u'=');
    }

    bool KeyInSection(qsizetype key, qsizetype section) const
    {
        const TKey &entry = keys[key];
        if (entry.nameBegin < 0)
            return addedKeys[size_t(-1 - entry.nameBegin)].section == section;
        const TSection &owner = sections[section];
        return key >= owner.firstKey && key < owner.firstKey + owner.fileKeys;
    }

    bool SectionNameIs(qsizetype section, QStringView name) const
    {
        const TSection &entry = sections[section];
        if (entry.nameBegin < 0)
            return EqualsIgnoringAsciiCase(addedSections[-1 - entry.nameBegin], name);
        return RangeNameIs(entry.nameBegin, entry.nameBegin + entry.nameBytes, name);
    }

    bool KeyNameIs(qsizetype key, QStringView name) const
    {
        const TKey &entry = keys[key];
        if (entry.nameBegin < 0)
            return EqualsIgnoringAsciiCase(addedKeys[size_t(-1 - entry.nameBegin)].name, name);
        return RangeNameIs(entry.nameBegin, KeyNameEnd(entry), name);
    }

    qsizetype FindSection(QStringView name) const
    {
        return sectionIndex.Find(HashText(SectionSeed(), name),
                                 [&](qsizetype section) { return SectionNameIs(section, name); });
    }

    qsizetype FindKey(qsizetype section, QStringView name) const
    {
        IndexKeys(section);
        const TSection &entry = sections[section];
        if (entry.hashed) {
            return keyIndex.Find(HashText(KeySeed(section), name), [&](qsizetype key) {
                return KeyInSection(key, section) && KeyNameIs(key, name);
            });
        }
        for (qsizetype key = entry.firstKey; key < entry.firstKey + entry.fileKeys; ++key) {
            if (KeyNameIs(key, name))
                return key;
        }
        const auto added = keysAddedToSection.constFind(section);
        if (added != keysAddedToSection.constEnd()) {
            for (const qsizetype index : *added) {
                if (EqualsIgnoringAsciiCase(addedKeys[size_t(index)].name, name))
                    return addedKeys[size_t(index)].key;
            }
        }
        return -1;
    }

    // Enters the keys a section has so far into keyIndex, from now on.
    void HashKeys(qsizetype section) const
    {
        const TSection &entry = sections[section];
        entry.hashed = true;
        for (qsizetype key = entry.firstKey; key < entry.firstKey + entry.fileKeys; ++key) {
            const TKey &found = keys[key];
            keyIndex.FindOrInsert(HashRange(KeySeed(section), found.nameBegin, KeyNameEnd(found)),
                                  key, NoMatch);
        }
        const auto added = keysAddedToSection.constFind(section);
        if (added == keysAddedToSection.constEnd())
            return;
        for (const qsizetype index : *added) {
            const TAddedKey &key = addedKeys[size_t(index)];
            keyIndex.FindOrInsert(HashText(KeySeed(section), key.name), key.key, NoMatch);
        }
    }

    // Where a character of the line rules first stands in the range; -1 if nowhere.
    qsizetype FindUnit(qsizetype begin, qsizetype end, char16_t wanted) const
    {
        if (unitBytes == 1) {
            if (begin >= end)
                return -1;
            const void *found = std::memchr(Bytes() + begin, int(wanted), size_t(end - begin));
            return found != nullptr ? static_cast<const uchar *>(found) - Bytes() : -1;
        }
        for (qsizetype offset = begin; offset < end; offset += unitBytes) {
            if (UnitAt(offset) == wanted)
                return offset;
        }
        return -1;
    }

    qsizetype SkipBlanks(qsizetype begin, qsizetype end) const
    {
        while (begin < end && IsBlank(RuleUnitAt(begin)))
            begin += unitBytes;
        return begin;
    }

    qsizetype TrimBlanksBack(qsizetype begin, qsizetype end) const
    {
        while (end > begin && IsBlank(RuleUnitAt(end - unitBytes)))
            end -= unitBytes;
        return end;
    }

    // The end of the line's text (before its break) from an offset in the line.
    qsizetype LineContentEnd(qsizetype begin) const
    {
        if (unitBytes == 1) {
            const char *data = source.constData();
            const char *p = data + begin;
            const char *const end = data + scanEnd;
            // A word at a time up to the word that holds the break.
            while (end - p >= qsizetype(sizeof(quint64)) && !HasByte(LoadWord(p), '\n') &&
                   !HasByte(LoadWord(p), '\r'))
                p += sizeof(quint64);
            while (p < end && *p != '\n' && *p != '\r')
                ++p;
            return p - data;
        }
        qsizetype offset = begin;
        while (offset < scanEnd && UnitAt(offset) != u'\n' && UnitAt(offset) != u'\r')
            offset += unitBytes;
        return offset;
    }

    // The start of the next line. A stray odd byte at the end of a UTF-16
    // file belongs to no line: it stays last, after any added lines.
    qsizetype LineEnd(qsizetype contentEnd) const
    {
        if (contentEnd >= scanEnd)
            return scanEnd;
        if (RuleUnitAt(contentEnd) == u'\r' && contentEnd + unitBytes < scanEnd &&
            RuleUnitAt(contentEnd + unitBytes) == u'\n')
            return contentEnd + 2 * unitBytes;
        return contentEnd + unitBytes;
    }

    void DetectEncoding()
    {
        const TFileEncoding detected = Platform::DetectEncoding(source);
        encoding = detected.Encoding;
        contentStart = detected.MarkBytes;
        unitBytes =
            encoding == TTextEncoding::Utf16LE || encoding == TTextEncoding::Utf16BE ? 2 : 1;
        scanEnd = contentStart + (source.size() - contentStart) / unitBytes * unitBytes;
    }

    void DetectLineEnding()
    {
        const qsizetype contentEnd = LineContentEnd(contentStart);
        if (contentEnd < scanEnd) {
            lineEnding = LineEnd(contentEnd) - contentEnd == 2 * unitBytes
                             ? QStringLiteral("\r\n")
                             : QString(QChar(UnitAt(contentEnd)));
        }
    }

    // Finds the section headers. A header's "[" is the first non-blank unit
    // of its line, so a search for "[" skips every other line in one sweep.
    void Parse()
    {
        DetectEncoding();
        DetectLineEnding();
        // Room for the sections at once, so that the table keeps no spare
        // room from growing: a header holds a "[" (a "[" byte in UTF-16).
        // A file of many "[" elsewhere gets no more than an entry in 64 bytes.
        const auto opens = std::count(source.cbegin() + contentStart, source.cend(), '[');
        sections.reserve(qsizetype(std::min<qint64>(opens, source.size() / 64)) + 1);
        qsizetype current = -1; // the section being read; -1 for none or a repeated one
        for (qsizetype open = FindUnit(contentStart, scanEnd, u'['); open >= 0;) {
            const qsizetype lineStart = TrimBlanksBack(contentStart, open);
            qsizetype next = open + unitBytes;
            if (AtLineStart(lineStart)) {
                const qsizetype contentEnd = LineContentEnd(open);
                const qsizetype close = FindUnit(open + unitBytes, contentEnd, u']');
                if (close >= 0) {
                    if (current >= 0)
                        sections[current].linesEnd = lineStart;
                    current = AddSourceSection(open + unitBytes, close, LineEnd(contentEnd));
                }
                next = contentEnd;
            }
            open = FindUnit(next, scanEnd, u'[');
        }
    }

    qsizetype AddSourceSection(qsizetype nameBegin, qsizetype nameEnd, qsizetype lineEnd)
    {
        nameBegin = SkipBlanks(nameBegin, nameEnd);
        nameEnd = TrimBlanksBack(nameBegin, nameEnd);
        if (nameEnd - nameBegin > std::numeric_limits<qint32>::max())
            return -1;
        const auto section = qsizetype(sections.size());
        const auto sameName = [&](qsizetype other) {
            const TSection &entry = sections[other];
            return RangesEqual(entry.nameBegin, entry.nameBegin + entry.nameBytes, nameBegin,
                               nameEnd);
        };
        if (sectionIndex.FindOrInsert(HashRange(SectionSeed(), nameBegin, nameEnd), section,
                                      sameName) != section)
            return -1; // a repeated section, or one too many
        sections.push_back(
            TSection{nameBegin, lineEnd, scanEnd, lineEnd, 0, 0, qint32(nameEnd - nameBegin)});
        return section;
    }

    // Enters the keys of a section's lines into the index, once.
    void IndexKeys(qsizetype section) const
    {
        const TSection &entry = sections[section];
        if (entry.keysIndexed)
            return;
        entry.keysIndexed = true;
        entry.firstKey = keys.size();
        for (qsizetype begin = entry.linesBegin; begin < entry.linesEnd;) {
            const qsizetype contentEnd = LineContentEnd(begin);
            const qsizetype end = LineEnd(contentEnd);
            const qsizetype first = SkipBlanks(begin, contentEnd);
            if (first < contentEnd) {
                // A "[" line here holds no "]": it is no key either.
                const char16_t lead = RuleUnitAt(first);
                if (lead != u'[' && lead != u';')
                    AddSourceKey(section, first, contentEnd, end);
            }
            begin = end;
        }
    }

    void AddSourceKey(qsizetype section, qsizetype nameBegin, qsizetype contentEnd,
                      qsizetype lineEnd) const
    {
        const qsizetype equals = FindUnit(nameBegin, contentEnd, u'=');
        if (equals < 0)
            return;
        const qsizetype nameEnd = TrimBlanksBack(nameBegin, equals);
        if (nameEnd == nameBegin || contentEnd - nameBegin > std::numeric_limits<qint32>::max())
            return;
        // Added keys go after the last key line, even a repeated one.
        const TSection &owner = sections[section];
        owner.insertAt = lineEnd;
        const auto key = qsizetype(keys.size());
        const auto sameName = [&](qsizetype other) {
            const TKey &entry = keys[other];
            return KeyInSection(other, section) &&
                   RangesEqual(entry.nameBegin, KeyNameEnd(entry), nameBegin, nameEnd);
        };
        if (!owner.hashed && owner.fileKeys == ScannedKeys)
            HashKeys(section);
        if (owner.hashed) {
            if (keyIndex.FindOrInsert(HashRange(KeySeed(section), nameBegin, nameEnd), key,
                                      sameName) != key)
                return; // a repeated key, or one too many
        } else {
            for (qsizetype other = owner.firstKey; other < key; ++other) {
                if (sameName(other))
                    return; // a repeated key
            }
        }
        keys.push_back(TKey{nameBegin, qint32(contentEnd - nameBegin), -1});
        ++owner.fileKeys;
    }

    // The section and the key of those names, -1 for what is missing.
    std::pair<qsizetype, qsizetype> Find(QStringView sectionName, QStringView keyName) const
    {
        const qsizetype section = FindSection(sectionName);
        return {section, section < 0 ? -1 : FindKey(section, keyName)};
    }

    qsizetype KeyOf(QStringView sectionName, QStringView keyName) const
    {
        return Find(sectionName, keyName).second;
    }

    QString SourceValue(const TKey &entry) const
    {
        return ReadableValue(Decode(EqualsAt(entry) + unitBytes, entry.ContentEnd()));
    }

    std::optional<QString> Value(QStringView sectionName, QStringView keyName) const
    {
        const qsizetype key = KeyOf(sectionName, keyName);
        if (key < 0)
            return std::nullopt;
        const TKey &entry = keys[key];
        if (entry.nameBegin < 0)
            return ReadableValue(addedKeys[size_t(-1 - entry.nameBegin)].value);
        if (entry.written >= 0)
            return ReadableValue(WrittenText(entry));
        return SourceValue(entry);
    }

    std::optional<QString> FileValue(qsizetype key) const
    {
        if (key < 0 || keys[key].nameBegin < 0)
            return std::nullopt;
        return SourceValue(keys[key]);
    }

    // Whether FileValue(key) is `value`; a plain value in a one-byte
    // encoding (no quotes to take off, within the length limit) is compared
    // where it stands, without being decoded.
    bool FileValueIs(qsizetype key, const std::optional<QString> &value) const
    {
        if (key < 0 || keys[key].nameBegin < 0)
            return !value;
        if (!value)
            return false;
        const auto [begin, end] = ValueRange(keys[key]);
        const qsizetype length = end - begin;
        const uchar *bytes = Bytes() + begin;
        const bool plain = unitBytes == 1 && length <= MaxValueLength &&
                           !(length >= 2 && (bytes[0] == '"' || bytes[0] == '\'') &&
                             bytes[length - 1] == bytes[0]);
        if (!plain)
            return SourceValue(keys[key]) == *value;
        if (length != value->size())
            return encoding == TTextEncoding::Utf8 && SourceValue(keys[key]) == *value;
        for (qsizetype i = 0; i < length; ++i) {
            if (encoding == TTextEncoding::Utf8 && bytes[i] >= 0x80)
                return SourceValue(keys[key]) == *value;
            if (DecodeCp1252(bytes[i]) != value->at(i).unicode())
                return false;
        }
        return true;
    }

    // The name of a section as the file or the writes spell it.
    QString SectionName(qsizetype section) const
    {
        const TSection &entry = sections[section];
        if (entry.nameBegin < 0)
            return addedSections[-1 - entry.nameBegin];
        return Decode(entry.nameBegin, entry.nameBegin + entry.nameBytes);
    }

    template <typename TReport> void ForEachLineChange(TReport report) const
    {
        QString sectionName;
        qsizetype named = -1;
        for (const auto &[key, section] : firstWrites) {
            const TKey &entry = keys[key];
            std::optional<QString> old;
            QString now;
            QString name;
            if (entry.nameBegin < 0) {
                const TAddedKey &added = addedKeys[size_t(-1 - entry.nameBegin)];
                now = ReadableValue(added.value);
                name = added.name;
            } else {
                const auto [begin, end] = ValueRange(entry);
                const QString written = WrittenText(entry);
                if (Encode(written) == QByteArrayView(source).sliced(begin, end - begin))
                    continue; // written back as it stood
                old = SourceValue(entry);
                now = ReadableValue(written);
                name = Decode(entry.nameBegin, KeyNameEnd(entry));
            }
            if (section != named) {
                sectionName = SectionName(section);
                named = section;
            }
            report(sectionName, name, std::move(old), std::move(now));
        }
    }

    // A write to the key found at `spot`, or, when it was missing then, to
    // the key of those names.
    void Write(std::pair<qsizetype, qsizetype> spot, const QString &sectionName,
               const QString &keyName, const QString &value)
    {
        auto [section, key] = spot.second >= 0 ? spot : Find(sectionName, keyName);
        if (section < 0) {
            section = qsizetype(sections.size());
            if (sectionIndex.FindOrInsert(HashText(SectionSeed(), sectionName), section, NoMatch) <
                0)
                throw EAppError(QStringLiteral("The profile holds too many sections."));
            addedSections.append(sectionName);
            sections.push_back(TSection{-qsizetype(addedSections.size()), scanEnd, scanEnd, scanEnd,
                                        0, 0, 0, true});
        }
        if (key >= 0) {
            TKey &entry = keys[key];
            const QString written = WrittenValue(value);
            if (entry.nameBegin < 0) {
                addedKeys[size_t(-1 - entry.nameBegin)].value = written;
                return;
            }
            if (entry.written < 0) {
                // A value written as it already stands costs nothing to keep.
                const auto [begin, end] = ValueRange(entry);
                if (Decode(begin, end) == written &&
                    Encode(written) == QByteArrayView(source).sliced(begin, end - begin))
                    return;
            }
            if (writtenValues.size() >= std::numeric_limits<qint32>::max())
                throw EAppError(QStringLiteral("The profile holds too many written values."));
            if (entry.written < 0)
                firstWrites.push_back({qint32(key), qint32(section)});
            entry.written = qint32(writtenValues.size());
            PackedText::Put(writtenValues, written);
            return;
        }
        const auto newKey = qsizetype(keys.size());
        const TSection &owner = sections[section];
        const auto added = keysAddedToSection.constFind(section);
        const qsizetype addedSoFar =
            added == keysAddedToSection.constEnd() ? 0 : qsizetype(added->size());
        if (!owner.hashed && owner.fileKeys + addedSoFar >= ScannedKeys)
            HashKeys(section);
        if (newKey >= qsizetype(TNameIndex::Empty) ||
            (owner.hashed &&
             keyIndex.FindOrInsert(HashText(KeySeed(section), keyName), newKey, NoMatch) < 0))
            throw EAppError(QStringLiteral("The profile holds too many keys."));
        addedKeys.push_back(TAddedKey{keyName, WrittenValue(value), newKey, section});
        keys.push_back(TKey{-qsizetype(addedKeys.size()), 0, -1});
        keysAddedToSection[section].push_back(qsizetype(addedKeys.size()) - 1);
        firstWrites.push_back({qint32(newKey), qint32(section)});
    }

    QByteArray AddedLines(qsizetype section) const
    {
        QByteArray bytes;
        const auto added = keysAddedToSection.constFind(section);
        if (added == keysAddedToSection.constEnd())
            return bytes;
        for (const qsizetype index : *added) {
            const TAddedKey &key = addedKeys[size_t(index)];
            bytes += Encode(QString(key.name + QLatin1Char('=') + key.value + lineEnding));
        }
        return bytes;
    }

    bool Unchanged() const
    {
        return writtenValues.isEmpty() && addedKeys.empty() && addedSections.isEmpty();
    }

    // Hands the file's new text to put, piece by piece, in order.
    template <typename TPut> void Emit(TPut put) const
    {
        // The written values in file order (their keys' lines are), and the
        // sections that gain lines; the bytes of each are made as the output
        // reaches them.
        QList<qint32> values;
        values.reserve(firstWrites.size());
        for (qsizetype key = 0; key < keys.size(); ++key) {
            if (keys[key].nameBegin >= 0 && keys[key].written >= 0)
                values.append(qint32(key));
        }
        std::sort(values.begin(), values.end(),
                  [this](qint32 a, qint32 b) { return keys[a].nameBegin < keys[b].nameBegin; });
        struct TInsertion
        {
            qsizetype at;
            qsizetype section;
        };
        QList<TInsertion> insertions;
        for (qsizetype section = 0; section < sections.size(); ++section) {
            const TSection &entry = sections[section];
            if (entry.nameBegin < 0)
                insertions.append(TInsertion{scanEnd, section});
            else if (keysAddedToSection.contains(section))
                insertions.append(TInsertion{entry.insertAt, section});
        }
        std::stable_sort(insertions.begin(), insertions.end(),
                         [](const TInsertion &a, const TInsertion &b) { return a.at < b.at; });

        const QByteArray lineBreak = Encode(lineEnding);
        const auto inserted = [&](const TInsertion &insertion) {
            const TSection &entry = sections[insertion.section];
            if (entry.nameBegin >= 0)
                return AddedLines(insertion.section);
            return Encode(QString(QLatin1Char('[') + addedSections[-1 - entry.nameBegin] +
                                  QLatin1Char(']') + lineEnding)) +
                   AddedLines(insertion.section);
        };
        qsizetype copied = 0;
        qsizetype insertedAt = -1; // where the last added lines ended, at a line start
        const auto copyUpTo = [&](qsizetype at) {
            put(QByteArrayView(source).sliced(copied, at - copied));
        };
        qsizetype nextValue = 0;
        qsizetype nextInsertion = 0;
        while (nextValue < values.size() || nextInsertion < insertions.size()) {
            const TKey *value = nextValue < values.size() ? &keys[values[nextValue]] : nullptr;
            const std::pair<qsizetype, qsizetype> range =
                value ? ValueRange(*value) : std::pair<qsizetype, qsizetype>{scanEnd, scanEnd};
            // At one offset a written value goes before added lines.
            if (value && (nextInsertion == insertions.size() ||
                          range.first <= insertions[nextInsertion].at)) {
                // The blanks around the old value stay where they were.
                copyUpTo(range.first);
                put(Encode(WrittenText(*value)));
                copied = range.second;
                ++nextValue;
                continue;
            }
            const TInsertion &insertion = insertions[nextInsertion++];
            copyUpTo(insertion.at);
            if (insertion.at != insertedAt && !AtLineStart(insertion.at))
                put(lineBreak);
            put(inserted(insertion));
            copied = insertion.at;
            insertedAt = insertion.at;
        }
        copyUpTo(source.size());
    }

    template <typename TPut> void WriteTo(TPut put) const
    {
        if (Unchanged())
            put(QByteArrayView(source));
        else
            Emit(put);
    }

    // Where a key's value stands in the file, without the blanks around it.
    std::pair<qsizetype, qsizetype> ValueRange(const TKey &entry) const
    {
        const qsizetype begin = SkipBlanks(EqualsAt(entry) + unitBytes, entry.ContentEnd());
        return {begin, TrimBlanksBack(begin, entry.ContentEnd())};
    }

    bool AtLineStart(qsizetype offset) const
    {
        if (offset <= contentStart)
            return true;
        const char16_t before = RuleUnitAt(offset - unitBytes);
        return before == u'\n' || before == u'\r';
    }
};

TProfileDocument::TProfileDocument() : m_impl(std::make_unique<TImpl>()) {}
TProfileDocument::~TProfileDocument() = default;
TProfileDocument::TProfileDocument(TProfileDocument &&) noexcept = default;
TProfileDocument &TProfileDocument::operator=(TProfileDocument &&) noexcept = default;

TProfileDocument TProfileDocument::FromBytes(const QByteArray &bytes)
{
    TProfileDocument document;
    document.m_impl->source = bytes;
    document.m_impl->Parse();
    return document;
}

std::optional<QString> TProfileDocument::Value(QStringView section, QStringView key) const
{
    return m_impl->Value(section, key);
}

QString TProfileDocument::ReadString(QStringView section, QStringView key,
                                     const QString &defaultValue) const
{
    return Value(section, key).value_or(defaultValue);
}

qint32 TProfileDocument::ReadInteger(QStringView section, QStringView key,
                                     qint32 defaultValue) const
{
    const std::optional<QString> text = Value(section, key);
    return text ? ParseProfileInteger(*text).value_or(defaultValue) : defaultValue;
}

void TProfileDocument::WriteString(const QString &section, const QString &key, const QString &value)
{
    CheckProfileText(section, key, value);
    m_impl->Write({-1, -1}, section, key, value);
}

TProfileDocument::TKeySpot TProfileDocument::Locate(QStringView section, QStringView key) const
{
    const auto [sectionAt, keyAt] = m_impl->Find(section, key);
    return TKeySpot{sectionAt, keyAt};
}

std::optional<QString> TProfileDocument::FileValue(const TKeySpot &spot) const
{
    return m_impl->FileValue(spot.Key);
}

bool TProfileDocument::FileValueIs(const TKeySpot &spot, const std::optional<QString> &value) const
{
    return m_impl->FileValueIs(spot.Key, value);
}

void TProfileDocument::WriteAt(const TKeySpot &spot, const QString &section, const QString &key,
                               const QString &value)
{
    CheckProfileText(section, key, value);
    m_impl->Write({spot.Section, spot.Key}, section, key, value);
}

void TProfileDocument::ForEachLineChange(const TLineChangeReport &report) const
{
    m_impl->ForEachLineChange(report);
}

void TProfileDocument::WriteTo(const std::function<void(QByteArrayView piece)> &put) const
{
    m_impl->WriteTo([&put](QByteArrayView piece) { put(piece); });
}

void TProfileDocument::Squeeze()
{
    m_impl->writtenValues.squeeze();
    m_impl->firstWrites.squeeze();
}

TTextEncoding TProfileDocument::Encoding() const
{
    return m_impl->encoding;
}

} // namespace Platform
