#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

// The profile (INI) file: one parser and one in-memory document that keeps
// every byte of the file, so that a write changes only the lines it owns.
namespace Platform {

enum class TTextEncoding { Utf8, Utf16LE, Utf16BE, Windows1252 };

// The integer rule of profile values: optional sign, decimal, or hexadecimal
// after "0x"/"0X" or "$". Anything else (including empty text) is no number.
std::optional<qint32> ParseProfileInteger(QStringView text);

class TProfileDocument
{
public:
    TProfileDocument(); // an empty file: UTF-8, no BOM, CRLF for new lines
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
    // its section, or the section at the end of the file. Value unchanged.
    void WriteString(const QString &section, const QString &key, const QString &value);

    // The whole file in its own encoding, byte-order mark and line endings.
    QByteArray ToBytes() const;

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
};

std::unique_ptr<TProfileWriter> OpenProfileWriter(const QString &path);

} // namespace Platform
