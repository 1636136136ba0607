#pragma once

#include "apperror.h"
#include "textencoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>

// The profile (INI) file: one parser and one in-memory document that keeps
// every byte of the file, so that a write changes only the lines it owns.
namespace Platform {

// Text that can never be written to a profile. Waiting cannot change that,
// so a save gives up the group of writes it belongs to at once.
class ETextRefused : public EAppError
{
public:
    using EAppError::EAppError;
};

// Refuses, with an ETextRefused, a section name, key name or value that
// holds a line break (CR or LF) or NUL: written out, it would end the line
// early and the rest would be read as lines of their own.
void CheckProfileText(QStringView section, QStringView key, QStringView value);

// The integer rule of profile values: optional sign, decimal, or hexadecimal
// after "0x"/"0X" or "$". Anything else (including empty text) is no number.
std::optional<qint32> ParseProfileInteger(QStringView text);

class TProfileDocument
{
public:
    TProfileDocument(); // an empty file: Windows-1252, no BOM, CRLF for new lines
    ~TProfileDocument();
    TProfileDocument(TProfileDocument &&) noexcept;
    TProfileDocument &operator=(TProfileDocument &&) noexcept;

    static TProfileDocument FromBytes(const QByteArray &bytes);

    // The value of the first matching key of the first matching section
    // (names compared folding A-Z only), trimmed of blanks, one pair of
    // matching quotes removed, at most 2047 characters; nullopt when missing.
    std::optional<QString> Value(QStringView section, QStringView key) const;
    QString ReadString(QStringView section, QStringView key, const QString &defaultValue) const;
    qint32 ReadInteger(QStringView section, QStringView key, qint32 defaultValue) const;

    // Replaces the key's value where it stands, or adds the key at the end of
    // its section, or the section at the end of the file. The value is
    // written as it is, or inside double quotes when the read rules would
    // otherwise take blanks or quotes off it, so that a read gives it back
    // exactly. Throws ETextRefused for text that CheckProfileText refuses.
    void WriteString(const QString &section, const QString &key, const QString &value);

    // Where a key stands, found once for a read and a write (a save's merge
    // reads each key it writes). Writes keep it valid.
    struct TKeySpot
    {
        qsizetype Section = -1;
        qsizetype Key = -1; // -1: missing when it was looked for
    };
    TKeySpot Locate(QStringView section, QStringView key) const;
    // The key's value in the bytes the document was made from, whatever has
    // been written since; nullopt when those bytes lack it.
    std::optional<QString> FileValue(const TKeySpot &spot) const;
    // Whether FileValue(spot) is `value`, in most cases without a copy.
    bool FileValueIs(const TKeySpot &spot, const std::optional<QString> &value) const;
    // WriteString to the key at spot, of these names.
    void WriteAt(const TKeySpot &spot, const QString &section, const QString &key,
                 const QString &value);

    // Every key whose line the writes so far change, once, in the order of
    // its first write: its section and name as the file (or the write, for
    // a new key) spells them, its old value (nullopt for a new key) and its
    // new one, as a read gives them.
    using TLineChangeReport = std::function<void(const QString &section, const QString &key,
                                                 std::optional<QString> old, QString now)>;
    void ForEachLineChange(const TLineChangeReport &report) const;

    // The whole file in its own encoding, byte-order mark and line endings,
    // handed to `put` piece by piece, in order.
    void WriteTo(const std::function<void(QByteArrayView piece)> &put) const;

    // Gives back the room that the writes so far grew into, for a document
    // that is held while its text and its changes are made.
    void Squeeze();

    // The file's encoding, as DetectEncoding finds it.
    TTextEncoding Encoding() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace Platform
