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
    // Reads the file at a Windows or native path; nullopt when it cannot be read.
    static std::optional<TProfileDocument> Load(const QString &path);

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

    // The whole file in its own encoding, byte-order mark and line endings.
    QByteArray ToBytes() const;
    // The same bytes, handed to `put` piece by piece, in order.
    void WriteTo(const std::function<void(QByteArrayView piece)> &put) const;

    // A byte-order mark names the encoding: UTF-8, UTF-16LE or UTF-16BE.
    // A file without one is in the recorder's code page, Windows-1252,
    // whatever its bytes: the recorder reads it so, and a guess from the
    // content would let one written value change how the whole file reads.
    // Only the file's first bytes are a mark; a U+FEFF further on is a
    // character of its line.
    TTextEncoding Encoding() const;
    bool HasByteOrderMark() const;
    QByteArray LineEnding() const; // as encoded text, e.g. "\r\n"

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

// The INI access object of a save: holds the path and the writes; Flush
// applies them to the file as it is on disk at that moment and commits the
// result atomically.
class TProfileWriter
{
public:
    virtual ~TProfileWriter() = default;
    // Throws EAppError when the file system refuses the write.
    virtual void WriteString(const QString &section, const QString &key, const QString &value) = 0;
    // Commits every write so far; throws EAppError when that fails.
    virtual void Flush() = 0;
    // No backup of the file exists, for that reason: a commit that could
    // only write the file in place refuses instead.
    virtual void SetNoBackup(const QString &reason) { (void)reason; }
};

std::unique_ptr<TProfileWriter> OpenProfileWriter(const QString &path);

} // namespace Platform
