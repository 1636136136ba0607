/*
 * Qt Test cases that pin down how TProfileDocument reads, writes and gives back INI-style profile
 * text. Each case builds file bytes from literals, the Utf16 helper, fixtures, generated or random
 * data. It loads them with FromBytes or LoadDocument and queries Value, ReadString or ReadInteger.
 * It applies WriteString calls, then compares DocumentBytes with the expected bytes, and often
 * reloads the result to check the round trip. Data-driven slots take their rows from the matching
 * _data slot, which QTest runs first. Free functions for integer parsing, encoding detection and
 * character rules, and the file-backed TProfileWriter, are checked alongside.
 */
#include "platform/apperror.h"
#include "platform/characterrule.h"
#include "platform/profile.h"
#include "platform/profilewriter.h"
#include "platform/textencoding.h"
#include "support/documentbytes.h"
#include "support/testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <sys/stat.h>

using Platform::TProfileDocument;
using Platform::TTextEncoding;

// Registers these types with Qt's meta-type system so QTest::addColumn and QFETCH can carry them
// as table columns.
Q_DECLARE_METATYPE(std::optional<qint32>)
Q_DECLARE_METATYPE(Platform::TTextEncoding)

namespace {

// One WriteString call held as data, so a table row can list several writes that Apply replays in
// order.
struct TWrite
{
    QString Section;
    QString Key;
    QString Value;
};
using TWrites = QList<TWrite>;

// Builds UTF-16 file bytes: a byte-order mark, then each 16-bit unit of the text split into low
// and high byte, in the order the flag picks. For example, "A" little-endian gives FF FE 41 00,
// and big-endian gives FE FF 00 41. A character beyond 16 bits is already two units in QString, so
// it comes out as a pair.
QByteArray Utf16(const QString &text, bool littleEndian)
{
    // The mark always comes first, which is why callers drop two bytes with mid(2) when they want
    // the bare encoding of some text.
    QByteArray bytes(littleEndian ? "\xFF\xFE" : "\xFE\xFF");
    for (const QChar c : text) {
        const char low = char(c.unicode() & 0xFF);
        const char high = char(c.unicode() >> 8);
        bytes.append(littleEndian ? low : high).append(littleEndian ? high : low);
    }
    return bytes;
}

// Order matters: a later write to the same key replaces an earlier one, and new keys and sections
// land in the order they are first written.
void Apply(TProfileDocument &document, const TWrites &writes)
{
    for (const TWrite &write : writes)
        document.WriteString(write.Section, write.Key, write.Value);
}

} // namespace

// Declared after the anonymous namespace closes so writePlacement_data can use the list type as a
// column.
Q_DECLARE_METATYPE(TWrites)

class TstProfileDocument : public QObject
{
    Q_OBJECT

private slots:
    // Each *_data slot fills the table that its namesake then runs once per row.
    void readRules_data();
    void readRules();
    void longValueIsCut();
    void integerRule_data();
    void integerRule();
    void readInteger();
    void encodings_data();
    void encodings();
    void codePageWithoutByteOrderMark_data();
    void codePageWithoutByteOrderMark();
    void valuesReadBackExactly_data();
    void valuesReadBackExactly();
    void plainCharactersReadBack_data();
    void plainCharactersReadBack();
    void lineBreaksAreNeverWritten_data();
    void lineBreaksAreNeverWritten();
    void untouchedFixtureRoundTrips();
    void writtenFixtureChangesOnlyWrittenLines();
    void writePlacement_data();
    void writePlacement();
    void writtenValuesReadBack();
    void manyAddedKeys();
    void sectionsOfEverySize_data();
    void sectionsOfEverySize();
    void hostileInput_data();
    void hostileInput();
    void hugeFile();
    void onlyRegularFilesLoad();
    void randomDocumentsKeepUnwrittenKeys();
};

// Each row gives file bytes, a section and key to look up, and the expected result, where an empty
// optional means the lookup finds nothing. The rows cover case folding, first occurrence winning,
// trimming, quote removal, line breaks and what counts as a header.
void TstProfileDocument::readRules_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<std::optional<QString>>("expected");

    // Kept distinct from value(""): a key with an empty value exists and must not read as missing.
    const auto missing = std::optional<QString>();
    const auto value = [](const char *text) {
        return std::optional<QString>(QString::fromUtf8(text));
    };

    QTest::newRow("exact") << QByteArray("[System]\r\nDevice=LD8\r\n") << "System"
                           << "Device" << value("LD8");
    QTest::newRow("section and key fold A-Z") << QByteArray("[SYSTEM]\ndevice=LD8\n") << "System"
                                              << "DEVICE" << value("LD8");
    // Folding covers only A-Z, so an accented letter matches only in its exact case; the next row
    // shows the same name found when the case agrees, while K still folds to k.
    QTest::newRow("accented section not folded") << QByteArray("[Sal\xE9]\nk=1\n") << "SAL\xC3\x89"
                                                 << "k" << missing;
    QTest::newRow("accented section exact") << QByteArray("[Sal\xE9]\nk=1\n") << "SAL\xC3\xA9"
                                            << "K" << value("1");
    QTest::newRow("accented key not folded") << QByteArray("[A]\n\xE9t\xE9=1\n") << "A"
                                             << "\xC3\x89T\xC3\x89" << missing;
    // A section name seen a second time opens nothing new: lookups see only the first, so j, which
    // lives only in the repeat, is missing.
    QTest::newRow("first section wins") << QByteArray("[A]\nk=1\n[a]\nk=2\nj=3\n") << "A"
                                        << "k" << value("1");
    QTest::newRow("repeated section ignored") << QByteArray("[A]\nk=1\n[a]\nk=2\nj=3\n") << "A"
                                              << "j" << missing;
    QTest::newRow("first key wins") << QByteArray("[A]\nk=1\nK=2\n") << "A"
                                    << "k" << value("1");
    // Blanks and tabs around the header name, key and value are trimmed while inner runs stay, so
    // " A b " matches "a B" once trimmed and folded.
    QTest::newRow("blanks around names and value")
        << QByteArray("  [ A b ]  \n \t key one \t= \t v  w \t\n") << "a B"
        << "KEY ONE" << value("v  w");
    // The line splits at its first equals sign; later ones belong to the value.
    QTest::newRow("value after first equals") << QByteArray("[A]\nk = a=b \n") << "A"
                                              << "k" << value("a=b");
    // After trimming, one pair of matching outer quotes, double or single, comes off; the rows
    // below show that inner blanks stay and that mismatched or lone quotes are kept as text.
    QTest::newRow("double quotes") << QByteArray("[A]\nk= \"Front desk\" \n") << "A"
                                   << "k" << value("Front desk");
    QTest::newRow("single quotes") << QByteArray("[A]\nk='x'\n") << "A"
                                   << "k" << value("x");
    QTest::newRow("blanks inside quotes kept") << QByteArray("[A]\nk=\" x \"\n") << "A"
                                               << "k" << value(" x ");
    QTest::newRow("mismatched quotes kept") << QByteArray("[A]\nk=\"x'\n") << "A"
                                            << "k" << value("\"x'");
    QTest::newRow("lone quote kept") << QByteArray("[A]\nk=\"\n") << "A"
                                     << "k" << value("\"");
    QTest::newRow("empty quotes") << QByteArray("[A]\nk=\"\"\n") << "A"
                                  << "k" << value("");
    // An empty value makes ReadString return the empty string rather than its default.
    QTest::newRow("empty value is not missing") << QByteArray("[A]\nMode=\n") << "A"
                                                << "Mode" << value("");
    QTest::newRow("blank value is empty") << QByteArray("[A]\nMode= \t\n") << "A"
                                          << "Mode" << value("");
    QTest::newRow("missing key") << QByteArray("[A]\nMode=VOX\n") << "A"
                                 << "Timeout" << missing;
    QTest::newRow("missing section") << QByteArray("[A]\nMode=VOX\n") << "B"
                                     << "Mode" << missing;
    QTest::newRow("line without equals") << QByteArray("[A]\nMode\n") << "A"
                                         << "Mode" << missing;
    // Lines before the first header belong to no section, not even the one with an empty name,
    // whereas "[]" opens a real empty-named section (see "empty section name").
    QTest::newRow("keys before any section") << QByteArray("k=1\n[A]\nj=2\n") << "A"
                                             << "k" << missing;
    QTest::newRow("keys before any section, empty name") << QByteArray("k=1\n[A]\nj=2\n") << ""
                                                         << "k" << missing;
    // "[B" has no closing bracket, so it is not a header and j=2 still belongs to [A].
    QTest::newRow("header without bracket is no header") << QByteArray("[A]\nk=1\n[B\nj=2\n") << "A"
                                                         << "j" << value("2");
    QTest::newRow("header without bracket opens nothing")
        << QByteArray("[A]\nk=1\n[B\nj=2\n") << "B"
        << "j" << missing;
    // Anything after the closing bracket on a header line is ignored.
    QTest::newRow("text after header ignored") << QByteArray("[A] ; note\nk=1\n") << "A"
                                               << "k" << value("1");
    // A line starting with a semicolon is a comment, so the later k=2 is the first real k.
    QTest::newRow("comment line") << QByteArray("[A]\n;k=1\nk=2\n") << "A"
                                  << "k" << value("2");
    // A lone CR ends a line just as LF and CRLF do, and the next row shows a header may be
    // indented with blanks or tabs.
    QTest::newRow("lone CR breaks lines") << QByteArray("[A]\rk=1\rj=2") << "A"
                                          << "j" << value("2");
    QTest::newRow("indented header after lone CR") << QByteArray("[A]\rk=1\r \t[B]\rk=2") << "B"
                                                   << "k" << value("2");
    // A bracket opens a section only at the start of a line, so text before it or a bracket inside
    // a value opens nothing.
    QTest::newRow("bracket after text opens nothing") << QByteArray("[A]\nx [B]\nk=1\n") << "A"
                                                      << "k" << value("1");
    QTest::newRow("bracket in a value opens nothing") << QByteArray("[A]\nj=[B]\nk=1\n") << "B"
                                                      << "k" << missing;
    // Big-endian UTF-16 with CR, CRLF and LF mixed: k=0 sits before any header, and the indented
    // [B] with trailing text still opens B.
    QTest::newRow("UTF-16 indented header after mixed breaks")
        << Utf16(QStringLiteral("k=0\r[A]\r\n  [B] x\nk=2\n"), false) << "b"
        << "K" << value("2");
    QTest::newRow("empty section name") << QByteArray("k=1\n[]\nk=2\n") << ""
                                        << "k" << value("2");
    // Only the file's first bytes are a byte-order mark: a U+FEFF in a
    // value is a character of it, at its start too.
    QTest::newRow("U+FEFF starting a UTF-8 value")
        << QByteArray("\xEF\xBB\xBF[A]\nk=\xEF\xBB\xBF\xEF\xBB\xBFx\nj=\" \xEF\xBB\xBF\"\n") << "A"
        << "k" << std::optional<QString>(QStringLiteral("\uFEFF\uFEFFx"));
    QTest::newRow("U+FEFF alone in quotes, UTF-8")
        << QByteArray("\xEF\xBB\xBF[A]\nk=\xEF\xBB\xBF\xEF\xBB\xBFx\nj=\"\xEF\xBB\xBF\"\n") << "A"
        << "j" << std::optional<QString>(QStringLiteral("\uFEFF"));
    QTest::newRow("U+FEFF starting a UTF-16 value")
        << Utf16(QStringLiteral("[A]\nk=\uFEFFx\n"), true) << "A"
        << "k" << std::optional<QString>(QStringLiteral("\uFEFFx"));
    // A U+FEFF after the mark stays part of the key name, so plain "k" does not match it.
    QTest::newRow("U+FEFF starts a key name of its own")
        << QByteArray("\xEF\xBB\xBF[A]\n\xEF\xBB\xBFk=1\n") << "A"
        << "k" << missing;
}

// Checks both reading paths: Value returns the optional, and ReadString must return the default
// exactly when Value finds nothing.
void TstProfileDocument::readRules()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(std::optional<QString>, expected);

    const TProfileDocument document = TProfileDocument::FromBytes(file);
    QCOMPARE(document.Value(section, key), expected);
    QCOMPARE(document.ReadString(section, key, QStringLiteral("default")),
             expected.value_or(QStringLiteral("default")));
}

// Values are cut to 2047 UTF-16 units: 3000 'v's read back as 2047 of them.
void TstProfileDocument::longValueIsCut()
{
    const QByteArray value(3000, 'v');
    const TProfileDocument plain = TProfileDocument::FromBytes("[A]\nk=" + value + "\n");
    QCOMPARE(plain.Value(u"A", u"k"), QString(2047, u'v'));

    // Quotes come off before the cut, and the cut never splits a character
    // made of two UTF-16 units.
    const QByteArray smile("\xF0\x9F\x98\x80");
    // The mark makes the bytes read as UTF-8. Without quotes the value is 2046 'v's plus a
    // two-unit character, 2048 units in all. A cut at 2047 would split the pair, so both units go
    // and 2046 remain.
    const TProfileDocument quoted = TProfileDocument::FromBytes(
        "\xEF\xBB\xBF[A]\nk=\"" + QByteArray(2046, 'v') + smile + "\"\n");
    QCOMPARE(quoted.Value(u"A", u"k"), QString(2046, u'v'));
}

// ParseProfileInteger takes an optional sign and then decimal digits, or hex digits after 0x, 0X
// or $. The signed result must fit in qint32; anything else gives an empty optional.
void TstProfileDocument::integerRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<qint32>>("expected");

    const auto none = std::optional<qint32>();
    QTest::newRow("decimal") << "20" << std::optional<qint32>(20);
    QTest::newRow("negative") << "-12" << std::optional<qint32>(-12);
    QTest::newRow("plus sign") << "+7" << std::optional<qint32>(7);
    QTest::newRow("leading zeros") << "007" << std::optional<qint32>(7);
    QTest::newRow("hex 0x") << "0x1E" << std::optional<qint32>(30);
    QTest::newRow("hex 0X lower digits") << "0X1e" << std::optional<qint32>(30);
    QTest::newRow("hex dollar") << "$1E" << std::optional<qint32>(30);
    QTest::newRow("negative hex") << "-0x10" << std::optional<qint32>(-16);
    QTest::newRow("largest") << "2147483647" << std::optional<qint32>(2147483647);
    // Written as a subtraction because 2147483648 on its own does not fit in an int literal.
    QTest::newRow("smallest") << "-2147483648" << std::optional<qint32>(-2147483647 - 1);
    QTest::newRow("largest hex") << "0x7FFFFFFF" << std::optional<qint32>(2147483647);
    QTest::newRow("above 32 bits") << "2147483648" << none;
    QTest::newRow("below 32 bits") << "-2147483649" << none;
    // Hex magnitudes are checked against the 32-bit range after the sign is applied, so one past
    // the smallest value fails in both hex forms.
    QTest::newRow("hex below 32 bits") << "-0x80000001" << none;
    QTest::newRow("dollar hex below 32 bits") << "-$80000001" << none;
    // Truncating this to 32 bits would give 0, so the parser must reject it rather than wrap.
    QTest::newRow("-2^32, 0 in 32 bits") << "-4294967296" << none;
    QTest::newRow("very long negative") << "-99999999999999999999999" << none;
    // Hex is read as a positive magnitude, so 0xFFFFFFFF is out of range instead of becoming -1.
    QTest::newRow("hex above 32 bits") << "0xFFFFFFFF" << none;
    QTest::newRow("very long") << "99999999999999999999999" << none;
    QTest::newRow("letters") << "abc" << none;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("sign only") << "-" << none;
    QTest::newRow("prefix only") << "0x" << none;
    QTest::newRow("dollar only") << "$" << none;
    QTest::newRow("trailing junk") << "12ab" << none;
    // Hex digits are accepted only after a prefix.
    QTest::newRow("hex digits without prefix") << "1E" << none;
    QTest::newRow("hex junk") << "0x1G" << none;
    QTest::newRow("inner blank") << "1 2" << none;
    // Only ASCII digits count; a digit from another script is rejected.
    QTest::newRow("non-ASCII digit") << QString::fromUtf8("\xD9\xA1") << none;
}

void TstProfileDocument::integerRule()
{
    QFETCH(QString, text);
    QFETCH(std::optional<qint32>, expected);
    QCOMPARE(Platform::ParseProfileInteger(text), expected);
}

// ReadInteger trims and unquotes the value as Value does, then parses it. An empty, unparseable or
// missing value gives the caller's default, not 0, and the section lookup folds case.
void TstProfileDocument::readInteger()
{
    const TProfileDocument document = TProfileDocument::FromBytes(
        "[Line01]\nVoxTimeout = 0x1E \nMaxMegabytes=\nVoxTriggerLevel=\"-30\"\nMode=abc\n");
    QCOMPARE(document.ReadInteger(u"line01", u"VoxTimeout", 20), 30);
    QCOMPARE(document.ReadInteger(u"Line01", u"MaxMegabytes", 100), 100);
    QCOMPARE(document.ReadInteger(u"Line01", u"VoxTriggerLevel", 0), -30);
    QCOMPARE(document.ReadInteger(u"Line01", u"Mode", 5), 5);
    QCOMPARE(document.ReadInteger(u"Line01", u"Missing", 7), 7);
}

// Columns: the file bytes, the encoding it must be detected as, whether it starts with a mark, the
// bytes of its line break in that encoding, and how [S] k reads.
void TstProfileDocument::encodings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<TTextEncoding>("encoding");
    QTest::addColumn<bool>("bom");
    QTest::addColumn<QByteArray>("lineEnding");
    QTest::addColumn<QString>("value");

    // One text, encoded differently per row, so every row expects the same decoded value except
    // where the bytes are read in the code page.
    const QString text = QString::fromUtf8("[S]\r\nk=\xC3\x9C\xE2\x82\xAC x\r\n");
    const QString expected = QString::fromUtf8("\xC3\x9C\xE2\x82\xAC x");
    QTest::newRow("UTF-16LE") << Utf16(text, true) << TTextEncoding::Utf16LE << true
                              << QByteArray("\r\0\n\0", 4) << expected;
    QTest::newRow("UTF-16BE") << Utf16(text, false) << TTextEncoding::Utf16BE << true
                              << QByteArray("\0\r\0\n", 4) << expected;
    QTest::newRow("UTF-8 with BOM") << "\xEF\xBB\xBF" + text.toUtf8() << TTextEncoding::Utf8 << true
                                    << QByteArray("\r\n") << expected;
    // Without a mark UTF-8 reads as the recorder reads it, in its code page.
    QString codePage;
    // The expected reading of unmarked UTF-8 is built byte by byte through DecodeCp1252, the same
    // per-byte mapping the document uses.
    for (const char byte : expected.toUtf8())
        codePage += QChar(Platform::DecodeCp1252(uchar(byte)));
    QTest::newRow("UTF-8 without a mark")
        << text.toUtf8() << TTextEncoding::Windows1252 << false << QByteArray("\r\n") << codePage;
    // ASCII reads the same in the code page; written text then goes out in it.
    QTest::newRow("plain ASCII, LF") << QByteArray("[S]\nk=abc\n") << TTextEncoding::Windows1252
                                     << false << QByteArray("\n") << "abc";
    // 0x81, 0x8D, 0x8F, 0x90 and 0x9D are undefined in the code page.
    QTest::newRow("Windows-1252")
        << QByteArray("[S]\r\nk=\x80\xC4\x81\x8D\x8F\x90\x9D\x9F\xFF\r\n")
        << TTextEncoding::Windows1252 << false << QByteArray("\r\n")
        << QString::fromUtf8("\xE2\x82\xAC\xC3\x84\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"
                             "\xC5\xB8\xC3\xBF");
    // Bytes that are not valid UTF-8 are still read one byte per character in the code page.
    QTest::newRow("invalid UTF-8 read as Windows-1252")
        << QByteArray("[S]\nk=\xC3\x28\xED\xA0\x80\n") << TTextEncoding::Windows1252 << false
        << QByteArray("\n") << QString::fromUtf8("\xC3\x83(\xC3\xAD\xC2\xA0\xE2\x82\xAC");
    QTest::newRow("overlong UTF-8 read as Windows-1252")
        << QByteArray("[S]\nk=\xC0\xAF\n") << TTextEncoding::Windows1252 << false
        << QByteArray("\n") << QString::fromUtf8("\xC3\x80\xC2\xAF");
}

// First checks detection, decoding and that an unwritten document gives back its exact bytes. Then
// it adds a key to an existing section and a new section, and requires the old bytes untouched as
// a prefix, the same encoding and mark state after reload, and all three values readable.
void TstProfileDocument::encodings()
{
    QFETCH(QByteArray, file);
    QFETCH(TTextEncoding, encoding);
    QFETCH(bool, bom);
    QFETCH(QByteArray, lineEnding);
    QFETCH(QString, value);

    TProfileDocument document = TProfileDocument::FromBytes(file);
    QCOMPARE(document.Encoding(), encoding);
    QCOMPARE(Platform::DetectEncoding(file).Encoding, encoding);
    QCOMPARE(Platform::DetectEncoding(file).MarkBytes > 0, bom);
    QCOMPARE(document.Value(u"s", u"K"), value);
    QCOMPARE(DocumentBytes(document), file);

    // New text goes out in the file's own encoding and line breaks, after the
    // untouched bytes of the old lines.
    const QString written = QString::fromUtf8("\xC3\xA9\xE2\x82\xAC");
    document.WriteString(QStringLiteral("S"), QStringLiteral("n"), written);
    document.WriteString(QStringLiteral("T"), QStringLiteral("m"), QStringLiteral("1"));
    const QByteArray bytes = DocumentBytes(document);
    QVERIFY(bytes.startsWith(file));
    const TProfileDocument reread = TProfileDocument::FromBytes(bytes);
    QCOMPARE(reread.Encoding(), encoding);
    QCOMPARE(Platform::DetectEncoding(bytes).MarkBytes > 0, bom);
    QCOMPARE(reread.Value(u"S", u"k"), value);
    QCOMPARE(reread.Value(u"S", u"n"), written);
    QCOMPARE(reread.Value(u"T", u"m"), QStringLiteral("1"));
    // The added lines end in the line break the file's first line ends in.
    const QString one = QStringLiteral("1");
    // The bare encoding of "1" in the file's encoding: for UTF-16 the helper's two mark bytes are
    // dropped, so little-endian gives 31 00, and for the byte encodings it is the ASCII byte. It
    // is followed by the line-ending bytes.
    const QByteArray lastValue = encoding == TTextEncoding::Utf16LE   ? Utf16(one, true).mid(2)
                                 : encoding == TTextEncoding::Utf16BE ? Utf16(one, false).mid(2)
                                                                      : one.toLatin1();
    QVERIFY(bytes.endsWith(lastValue + lineEnding));
}

// Each row loads a file without a mark, reads [Line01] ChannelName, writes a value to [Line02]
// ChannelName, and gives the exact bytes expected afterwards.
void TstProfileDocument::codePageWithoutByteOrderMark_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<TTextEncoding>("encoding");
    QTest::addColumn<QString>("old");         // [Line01] ChannelName as read
    QTest::addColumn<QString>("written");     // to [Line02] ChannelName
    QTest::addColumn<QByteArray>("expected"); // the file after the write

    // Four characters that the code page writes as four bytes, as the expected bytes below show.
    const QString cafe = QString::fromUtf8("Caf\xC3\xA9");
    // The bytes of "é" in UTF-8, read in the code page.
    const QString disguised = QString::fromUtf8("\xC3\x83\xC2\xA9");
    QTest::newRow("ASCII, CRLF: the recorder's code page")
        << QByteArray("[Line01]\r\nChannelName=Desk\r\n[Line02]\r\nChannelName=x\r\n")
        << TTextEncoding::Windows1252 << "Desk" << cafe
        << QByteArray("[Line01]\r\nChannelName=Desk\r\n[Line02]\r\nChannelName=Caf\xE9\r\n");
    QTest::newRow("a code-page byte written by the recorder")
        << QByteArray("[Line01]\nChannelName=R\xE9"
                      "ception\n[Line02]\nChannelName=x\n")
        << TTextEncoding::Windows1252
        << QString::fromUtf8("R\xC3\xA9"
                             "ception")
        << cafe
        << QByteArray("[Line01]\nChannelName=R\xE9"
                      "ception\n[Line02]\nChannelName=Caf\xE9\n");
    // Hand-edited in UTF-8: read as the recorder shows it, and the line
    // nobody wrote stays byte for byte.
    QTest::newRow("UTF-8 without a mark")
        << QByteArray("[Line01]\nChannelName=R\xC3\xA9"
                      "ception\n[Line02]\nChannelName=x\n")
        << TTextEncoding::Windows1252 << QStringLiteral("R") + disguised + QStringLiteral("ception")
        << cafe
        << QByteArray("[Line01]\nChannelName=R\xC3\xA9"
                      "ception\n[Line02]\nChannelName=Caf\xE9\n");
    // A name whose bytes are valid UTF-8 changes no other name of the file.
    QTest::newRow("a name that looks like UTF-8")
        << QByteArray("[Line01]\nChannelName=R\xE9"
                      "ception\n[Line02]\nChannelName=x\n")
        << TTextEncoding::Windows1252
        << QString::fromUtf8("R\xC3\xA9"
                             "ception")
        << disguised
        << QByteArray("[Line01]\nChannelName=R\xE9"
                      "ception\n[Line02]\nChannelName=\xC3\xA9\n");
    // UTF-8 bytes and a lone code-page byte on one line are still read byte by byte, and the line
    // keeps its bytes when another section is written.
    QTest::newRow("UTF-8 sequence beside a code-page byte")
        << QByteArray("[Line01]\nChannelName=\xC3\xA9\xE9\n[Line02]\nChannelName=x\n")
        << TTextEncoding::Windows1252 << QString::fromUtf8("\xC3\x83\xC2\xA9\xC3\xA9") << cafe
        << QByteArray("[Line01]\nChannelName=\xC3\xA9\xE9\n[Line02]\nChannelName=Caf\xE9\n");
    // An empty file gets the code page and CRLF breaks, and the write creates the section.
    QTest::newRow("new file") << QByteArray() << TTextEncoding::Windows1252 << "" << cafe
                              << QByteArray("[Line02]\r\nChannelName=Caf\xE9\r\n");
}

// A file without a byte-order mark is read and written in the recorder's
// code page, whatever its bytes; a name written into it reads back the same
// after the next load, and so does every other name.
void TstProfileDocument::codePageWithoutByteOrderMark()
{
    // The Line01 read must stay the same after the Line02 write and a reload, so writing one name
    // never changes how another reads.
    QFETCH(QByteArray, file);
    QFETCH(TTextEncoding, encoding);
    QFETCH(QString, old);
    QFETCH(QString, written);
    QFETCH(QByteArray, expected);

    TProfileDocument document = TProfileDocument::FromBytes(file);
    QCOMPARE(document.Encoding(), encoding);
    QCOMPARE(document.ReadString(u"Line01", u"ChannelName", QString()), old);
    document.WriteString(QStringLiteral("Line02"), QStringLiteral("ChannelName"), written);
    QCOMPARE(DocumentBytes(document), expected);
    const TProfileDocument reread = TProfileDocument::FromBytes(expected);
    QCOMPARE(reread.Encoding(), encoding);
    QCOMPARE(reread.Value(u"Line02", u"ChannelName"), written);
    QCOMPARE(reread.ReadString(u"Line01", u"ChannelName", QString()), old);
}

// Each row pairs a value with the exact line the write must produce. Quotes are added when the
// bare text would read back differently, that is when it has outer blanks or tabs or begins and
// ends with the same quote. For example, "x" in quotes is written as ""x"", and reading strips one
// outer pair to give the quoted x back.
void TstProfileDocument::valuesReadBackExactly_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("line"); // as written

    QTest::newRow("plain") << "Front Desk" << QByteArray("k=Front Desk");
    QTest::newRow("inner blanks") << "a  b" << QByteArray("k=a  b");
    QTest::newRow("empty") << "" << QByteArray("k=");
    QTest::newRow("blanks around") << "  Front Desk  " << QByteArray("k=\"  Front Desk  \"");
    QTest::newRow("leading blank") << " x" << QByteArray("k=\" x\"");
    QTest::newRow("trailing tab") << "x\t" << QByteArray("k=\"x\t\"");
    QTest::newRow("blank only") << " " << QByteArray("k=\" \"");
    QTest::newRow("in double quotes") << "\"x\"" << QByteArray("k=\"\"x\"\"");
    QTest::newRow("in single quotes") << "'x'" << QByteArray("k=\"'x'\"");
    QTest::newRow("two double quotes") << "\"\"" << QByteArray("k=\"\"\"\"");
    // A quote at one end only is not a matching pair, so reading keeps it and no quotes are
    // needed.
    QTest::newRow("quote at the start only") << "\"x" << QByteArray("k=\"x");
    QTest::newRow("quote at the end only") << "x\"" << QByteArray("k=x\"");
    QTest::newRow("lone quote") << "\"" << QByteArray("k=\"");
    QTest::newRow("mismatched quotes") << "\"x'" << QByteArray("k=\"x'");
    QTest::newRow("quotes and blanks") << " \"x\" " << QByteArray("k=\" \"x\" \"");
    QTest::newRow("quote then blank") << "\"x " << QByteArray("k=\"\"x \"");
}

// Every value written reads back as it was stored, after a save and a new
// load; quotes are added only where the read rules need them.
void TstProfileDocument::valuesReadBackExactly()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, line);

    for (const QByteArray &file : {QByteArray("[S]\nk=old\n"), QByteArray("[S]\n")}) {
        TProfileDocument document = TProfileDocument::FromBytes(file);
        document.WriteString(QStringLiteral("S"), QStringLiteral("k"), value);
        QCOMPARE(document.Value(u"S", u"k"), value);
        const QByteArray bytes = DocumentBytes(document);
        QCOMPARE(bytes, "[S]\n" + line + '\n');
        QCOMPARE(TProfileDocument::FromBytes(bytes).Value(u"S", u"k"), value);
    }
}

// Files holding only a header, one per encoding, each with CRLF breaks.
void TstProfileDocument::plainCharactersReadBack_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<TTextEncoding>("encoding");
    QTest::newRow("Windows-1252") << QByteArray("[A]\r\n") << TTextEncoding::Windows1252;
    QTest::newRow("UTF-8") << QByteArray("\xEF\xBB\xBF[A]\r\n") << TTextEncoding::Utf8;
    QTest::newRow("UTF-16LE") << Utf16(QStringLiteral("[A]\r\n"), true) << TTextEncoding::Utf16LE;
    QTest::newRow("UTF-16BE") << Utf16(QStringLiteral("[A]\r\n"), false) << TTextEncoding::Utf16BE;
}

// Every character that the character rule calls plain and the file's
// encoding holds reads back as written, alone (at both ends of the value)
// and inside a value. (The rule refuses the rest, so no editor can store them.)
void TstProfileDocument::plainCharactersReadBack()
{
    QFETCH(QByteArray, file);
    QFETCH(TTextEncoding, encoding);

    QStringList values;
    const auto add = [&](char32_t code) {
        const QString character = QString::fromUcs4(&code, 1);
        if (Platform::FirstNonPlainCharacter(character) >= 0 ||
            Platform::FirstUnencodable(encoding, character) >= 0)
            return;
        values << character << u'x' + character + u'y';
    };
    // Every 16-bit code point except surrogates, then every 0xFFF-th code point above and the last
    // one.
    for (char32_t code = 0; code < 0x10000; ++code) {
        if (!QChar::isSurrogate(code))
            add(code);
    }
    for (char32_t code = 0x10000; code <= 0x10FFFF; code += 0xFFF)
        add(code);
    add(0x10FFFF);
    // Guards against the rules rejecting nearly everything, which would let the test pass while
    // checking nothing. At least 200 characters must survive for the code page and 60000 for the
    // Unicode encodings, doubled for the two forms.
    QVERIFY(values.size() > (encoding == TTextEncoding::Windows1252 ? 2 * 200 : 2 * 60000));

    TProfileDocument document = TProfileDocument::FromBytes(file);
    // Keys are the decimal indices, so each value gets its own line in the one section.
    for (qsizetype i = 0; i < values.size(); ++i)
        document.WriteString(QStringLiteral("A"), QString::number(i), values[i]);
    const TProfileDocument reread = TProfileDocument::FromBytes(DocumentBytes(document));
    QCOMPARE(reread.Encoding(), encoding);
    for (qsizetype i = 0; i < values.size(); ++i) {
        const std::optional<QString> read = reread.Value(u"A", QString::number(i));
        // On failure a single code point is reported by name, since many of them do not print.
        if (read != values[i])
            QFAIL(qPrintable(QStringLiteral("%1 reads back as %2")
                                 .arg(values[i].toUcs4().size() == 1
                                          ? Platform::CodePointName(values[i].toUcs4().front())
                                          : values[i],
                                      read.value_or(QStringLiteral("nothing")))));
    }
}

// Each row puts a CR, LF or NUL into a value, a key or a section name; raw, text such as "[Zz]"
// would start a section of its own.
void TstProfileDocument::lineBreaksAreNeverWritten_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("CR in a value") << "Line01"
                                   << "ChannelName"
                                   << "A\r[Zz]\rB";
    QTest::newRow("LF in a value") << "Line01"
                                   << "ChannelName"
                                   << "A\n[Zz]";
    QTest::newRow("CR LF at the end") << "Line01"
                                      << "ChannelName"
                                      << "A\r\n";
    QTest::newRow("NUL in a value") << "Line01"
                                    << "ChannelName" << QString::fromUtf8("A\0B", 3);
    QTest::newRow("LF in a key") << "Line01"
                                 << "Channel\nName"
                                 << "A";
    QTest::newRow("CR in a section") << "Line01]\r[Zz"
                                     << "ChannelName"
                                     << "A";
}

// Neither the document nor the save's writer takes a line break or NUL:
// the write is refused with the application's error and nothing of it lands.
void TstProfileDocument::lineBreaksAreNeverWritten()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);

    const QByteArray file("[Line01]\r\nChannelName=Desk\r\nMode=VOX\r\n");
    TProfileDocument document = TProfileDocument::FromBytes(file);
    QVERIFY_THROWS_EXCEPTION(EAppError, document.WriteString(section, key, value));
    QCOMPARE(DocumentBytes(document), file);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("logger.ini"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
    out.close();
    {
        const std::unique_ptr<Platform::TProfileWriter> writer = Platform::OpenProfileWriter(path);
        QVERIFY_THROWS_EXCEPTION(EAppError, writer->WriteString(section, key, value));
        writer->WriteString(QStringLiteral("Line01"), QStringLiteral("Mode"),
                            QStringLiteral("Disable"));
        writer->Flush();
    }
    QFile in(path);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(), QByteArray("[Line01]\r\nChannelName=Desk\r\nMode=Disable\r\n"));
}

// Loading and giving back with no writes must return each fixture unchanged, mixed line endings
// included.
void TstProfileDocument::untouchedFixtureRoundTrips()
{
    for (const char *name : {"recorder.ini", "recorder-lf.ini", "mixed-endings.ini"}) {
        const QByteArray file = Fixture(QString::fromLatin1(name));
        QCOMPARE(DocumentBytes(TProfileDocument::FromBytes(file)), file);
    }
}

// The fixture pairs show, byte for byte, where writes land: values replaced
// where they stand, new keys after the last key of their section (before its
// trailing blank lines), new sections at the end; comments, foreign sections,
// repeated sections, odd spacing and the missing final line break of the old
// file untouched.
void TstProfileDocument::writtenFixtureChangesOnlyWrittenLines()
{
    // One list for both fixtures. "SYSTEM" and "System" name the same section through A-Z folding,
    // and Line03 exists in neither, so it becomes a new section.
    const TWrites writes = {
        {"System", "UseRelativeMinFreeSpace", "Yes"},
        {"System", "PurgeMode", "Simple"},
        {"SYSTEM", "SetBlankFieldToNone", "No"},
        {"Line01", "Mode", "Complex"},
        {"Line01", "MaxMegabytes", "250"},
        {"Line02", "ChannelName", "Back office"},
        {"Line02", "VoxTimeout", ""},
        {"RKUT1", "T1Type", "Standard"},
        {"Line03", "ChannelName", "New line"},
        {"Line03", "Mode", "VOX"},
    };
    for (const char *name : {"recorder.ini", "recorder-lf.ini"}) {
        const QString fixture = QString::fromLatin1(name);
        TProfileDocument document = TProfileDocument::FromBytes(Fixture(fixture));
        Apply(document, writes);
        // The expected file name drops ".ini" and adds ".written.ini", so "recorder.ini" is
        // compared with "recorder.written.ini".
        QCOMPARE(DocumentBytes(document),
                 Fixture(fixture.chopped(4) + QStringLiteral(".written.ini")));
    }
}

// Each row gives a file, writes applied in order, and the exact bytes afterwards.
void TstProfileDocument::writePlacement_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<TWrites>("writes");
    QTest::addColumn<QByteArray>("expected");

    // A replace swaps only the value text, keeping indentation and the blanks around the equals
    // sign and after the value.
    QTest::newRow("replace keeps spacing")
        << QByteArray("[A]\r\n  Mode =  VOX  \r\n") << TWrites{{"a", "MODE", "Disable"}}
        << QByteArray("[A]\r\n  Mode =  Disable  \r\n");
    // The old quotes go too, because the new value needs none.
    QTest::newRow("replace quoted value")
        << QByteArray("[A]\nName=\"Front\"\n") << TWrites{{"A", "Name", "Back"}}
        << QByteArray("[A]\nName=Back\n");
    QTest::newRow("replace empty value")
        << QByteArray("[A]\nMode=\nk=1\n") << TWrites{{"A", "Mode", "VOX"}}
        << QByteArray("[A]\nMode=VOX\nk=1\n");
    QTest::newRow("replace with empty value")
        << QByteArray("[A]\nMode=VOX\n") << TWrites{{"A", "Mode", ""}}
        << QByteArray("[A]\nMode=\n");
    QTest::newRow("replace first of repeated keys")
        << QByteArray("[A]\nk=1\nk=2\n") << TWrites{{"A", "k", "3"}}
        << QByteArray("[A]\nk=3\nk=2\n");
    QTest::newRow("replace twice")
        << QByteArray("[A]\nk=1\n") << TWrites{{"A", "k", "2"}, {"A", "k", "3"}}
        << QByteArray("[A]\nk=3\n");
    QTest::newRow("new key after last key, before blank lines")
        << QByteArray("[A]\nk=1\n\n\n[B]\nj=2\n") << TWrites{{"A", "n", "5"}}
        << QByteArray("[A]\nk=1\nn=5\n\n\n[B]\nj=2\n");
    // In a section with no key lines, a new key goes straight after the header, ahead of comments
    // and blank lines.
    QTest::newRow("new key in section without keys")
        << QByteArray("[A]\n; nothing yet\n\n[B]\n") << TWrites{{"A", "n", "5"}}
        << QByteArray("[A]\nn=5\n; nothing yet\n\n[B]\n");
    // X folds to x, so the third write replaces the second line added rather than adding another.
    QTest::newRow("new keys keep their order, then rewritten")
        << QByteArray("[A]\nk=1\n") << TWrites{{"A", "x", "1"}, {"A", "y", "2"}, {"A", "X", "3"}}
        << QByteArray("[A]\nk=1\nx=3\ny=2\n");
    QTest::newRow("new key goes to first of repeated sections")
        << QByteArray("[A]\nk=1\n[a]\nk=2\n") << TWrites{{"A", "n", "5"}}
        << QByteArray("[A]\nk=1\nn=5\n[a]\nk=2\n");
    // When the last line has no break, one in the file's style is added before the new line. When
    // the file shows no break at all, CRLF is used, as in the next row.
    QTest::newRow("new key into last line without break")
        << QByteArray("[A]\r\nk=1") << TWrites{{"A", "n", "5"}}
        << QByteArray("[A]\r\nk=1\r\nn=5\r\n");
    QTest::newRow("new key after header without break")
        << QByteArray("[A]") << TWrites{{"A", "n", "5"}} << QByteArray("[A]\r\nn=5\r\n");
    QTest::newRow("replaced last value and new key without break")
        << QByteArray("[A]\nk=1") << TWrites{{"A", "k", "22"}, {"A", "n", "5"}}
        << QByteArray("[A]\nk=22\nn=5\n");
    QTest::newRow("new section at the end")
        << QByteArray("[A]\nk=1\n\n") << TWrites{{"B", "n", "5"}, {"B", "m", "6"}}
        << QByteArray("[A]\nk=1\n\n[B]\nn=5\nm=6\n");
    QTest::newRow("new section after last line without break")
        << QByteArray("; only a comment") << TWrites{{"B", "n", "5"}}
        << QByteArray("; only a comment\r\n[B]\r\nn=5\r\n");
    QTest::newRow("new key and new section after last line without break")
        << QByteArray("[A]\nk=1") << TWrites{{"B", "n", "5"}, {"A", "j", "2"}}
        << QByteArray("[A]\nk=1\nj=2\n[B]\nn=5\n");
    QTest::newRow("new sections in order of writing")
        << QByteArray("[A]\n") << TWrites{{"C", "c", "1"}, {"B", "b", "2"}, {"C", "d", "3"}}
        << QByteArray("[A]\n[C]\nc=1\nd=3\n[B]\nb=2\n");
    // The k before the header is outside [A], so writing A's k adds a new line there.
    QTest::newRow("keys before any section stay there")
        << QByteArray("k=1\n[A]\nj=2\n") << TWrites{{"A", "k", "3"}}
        << QByteArray("k=1\n[A]\nj=2\nk=3\n");
    // "[B" is not a header, so j below it belongs to [A] and is replaced, while writing B appends
    // a real [B] section.
    QTest::newRow("header without bracket does not end the section")
        << QByteArray("[A]\nk=1\n[B\nj=2\n") << TWrites{{"A", "j", "3"}, {"B", "x", "4"}}
        << QByteArray("[A]\nk=1\n[B\nj=3\n[B]\nx=4\n");
    QTest::newRow("new file") << QByteArray() << TWrites{{"System", "PurgeMode", "Simple"}}
                              << QByteArray("[System]\r\nPurgeMode=Simple\r\n");
    // A value with a quote at one end only, an equals sign and a semicolon is written bare, since
    // reading gives it back unchanged.
    QTest::newRow("value written unchanged")
        << QByteArray() << TWrites{{"S", "k", "\"a=b ; c"}} << QByteArray("[S]\r\nk=\"a=b ; c\r\n");
    // The outer blanks force quotes, while the line's own spacing around the equals sign and after
    // the value is kept.
    QTest::newRow("value with outer blanks written in quotes")
        << QByteArray("[S]\nk = old \n") << TWrites{{"S", "k", " \"a=b\" ; c "}}
        << QByteArray("[S]\nk = \" \"a=b\" ; c \" \n");
    // New lines take the break of the file's first line (CRLF here), and the old lines keep their
    // own breaks.
    QTest::newRow("mixed endings: new lines take the first")
        << QByteArray("[A]\r\nk=1\nj=2\r") << TWrites{{"A", "n", "5"}}
        << QByteArray("[A]\r\nk=1\nj=2\rn=5\r\n");
    QTest::newRow("lone CR file") << QByteArray("[A]\rk=1\r") << TWrites{{"A", "n", "5"}}
                                  << QByteArray("[A]\rk=1\rn=5\r");
}

void TstProfileDocument::writePlacement()
{
    QFETCH(QByteArray, file);
    QFETCH(TWrites, writes);
    QFETCH(QByteArray, expected);

    TProfileDocument document = TProfileDocument::FromBytes(file);
    Apply(document, writes);
    QCOMPARE(DocumentBytes(document), expected);
}

// Reads straight from the document after writes, with no save: a new section, a hex value parsed
// by ReadInteger, an empty value that exists, and a key never written that is absent.
void TstProfileDocument::writtenValuesReadBack()
{
    TProfileDocument document = TProfileDocument::FromBytes("[A]\nk=1\n");
    document.WriteString(QStringLiteral("a"), QStringLiteral("K"), QStringLiteral(" \"2\" "));
    document.WriteString(QStringLiteral("B"), QStringLiteral("n"), QStringLiteral("0x10"));
    document.WriteString(QStringLiteral("A"), QStringLiteral("e"), QString());
    QCOMPARE(document.Value(u"A", u"k"), QStringLiteral(" \"2\" "));
    QCOMPARE(document.ReadInteger(u"b", u"N", 0), 16);
    QCOMPARE(document.Value(u"A", u"e"), QString());
    QCOMPARE(document.Value(u"A", u"missing"), std::nullopt);
}

// A save of the largest logger: many new sections of several keys each, all
// of which must land and read back.
void TstProfileDocument::manyAddedKeys()
{
    // 2400 sections of seven keys, 16800 writes in all. Names are zero-padded to at least two
    // digits, so 1 gives Line01 and 100 gives Line100. The reread looks them up as LINE to check
    // folding, at points where the digit count changes.
    TProfileDocument document = TProfileDocument::FromBytes("[System]\r\nDevice=LD8\r\n");
    const QStringList keys = {"ChannelName",     "Mode",         "MaxMegabytes", "VoxTimeout",
                              "VoxTriggerLevel", "CallAnalysis", "SignPattern"};
    for (int line = 1; line <= 2400; ++line) {
        for (const QString &key : keys) {
            document.WriteString(QStringLiteral("Line%1").arg(line, 2, 10, QLatin1Char('0')), key,
                                 QString::number(line));
        }
    }
    const TProfileDocument reread = TProfileDocument::FromBytes(DocumentBytes(document));
    for (const int line : {1, 9, 10, 99, 100, 1234, 2400}) {
        for (const QString &key : keys) {
            QCOMPARE(reread.Value(QStringLiteral("LINE%1").arg(line, 2, 10, QLatin1Char('0')), key),
                     QString::number(line));
        }
    }
    QCOMPARE(reread.Value(u"System", u"Device"), QStringLiteral("LD8"));
}

void TstProfileDocument::sectionsOfEverySize_data()
{
    // Rows pick how many keys section S has and how many new keys are added to it, with sizes on
    // both sides of 16 keys.
    QTest::addColumn<int>("keys");  // keys of the section in the file
    QTest::addColumn<int>("added"); // keys the writes add to it
    QTest::newRow("small") << 3 << 2;
    QTest::newRow("small, grown past the search by key") << 14 << 5;
    QTest::newRow("at the edge") << 16 << 0;
    QTest::newRow("one past the edge") << 17 << 1;
    QTest::newRow("large") << 60 << 20;
}

// Whatever a section's size, a repeated key name reads its first line, a
// write replaces that line's value alone, a value written as it stands
// changes no byte, and added keys go after the last key line and read back.
void TstProfileDocument::sectionsOfEverySize()
{
    // [Before] and [After] both hold keys with the same names, so a lookup or write that strays
    // out of S shows up. S also ends with a repeated K1 and a comment line.
    QFETCH(int, keys);
    QFETCH(int, added);
    QByteArray file = "[Before]\r\nk0=other\r\n[S]\r\n";
    for (int k = 0; k < keys; ++k)
        file += "k" + QByteArray::number(k) + " = v" + QByteArray::number(k) + "\r\n";
    file += "K1=repeated\r\n; note\r\n[After]\r\nk1=other\r\n";
    TProfileDocument document = TProfileDocument::FromBytes(file);
    // K1 folds to k1, and the first line (k1 = v1) wins over the later repeat.
    QCOMPARE(document.Value(u"s", u"K1"), QStringLiteral("v1"));
    QCOMPARE(document.Value(u"S", QStringLiteral("k%1").arg(keys - 1)),
             QStringLiteral("v%1").arg(keys - 1));

    // Writing the value already there must change no byte, spacing included.
    document.WriteString(QStringLiteral("S"), QStringLiteral("k0"), QStringLiteral("v0"));
    QCOMPARE(DocumentBytes(document), file);
    document.WriteString(QStringLiteral("s"), QStringLiteral("K1"), QStringLiteral("new"));
    for (int k = 0; k < added; ++k)
        document.WriteString(QStringLiteral("S"), QStringLiteral("add%1").arg(k),
                             QString::number(k));
    // Repeating the unchanged write after the additions must still change nothing.
    document.WriteString(QStringLiteral("S"), QStringLiteral("k0"), QStringLiteral("v0"));
    QCOMPARE(document.Value(u"S", u"k1"), QStringLiteral("new"));
    QCOMPARE(document.Value(u"After", u"k1"), QStringLiteral("other"));

    QByteArray expected = file;
    // "k1 = v1" cannot match k11 or other longer names, because a digit follows their k1, and
    // [After]'s k1 has no blanks; so only S's first k1 line changes.
    expected.replace("k1 = v1\r\n", "k1 = new\r\n");
    QByteArray lines;
    for (int k = 0; k < added; ++k)
        lines += "add" + QByteArray::number(k) + "=" + QByteArray::number(k) + "\r\n";
    // Added lines go after the last key line of S, which is the repeated K1, and before the
    // comment.
    expected.replace("K1=repeated\r\n", "K1=repeated\r\n" + lines);
    QCOMPARE(DocumentBytes(document), expected);
    const TProfileDocument reread = TProfileDocument::FromBytes(expected);
    for (int k = 0; k < added; ++k)
        QCOMPARE(reread.Value(u"S", QStringLiteral("ADD%1").arg(k)), QString::number(k));
}

// Every row must load, give back its exact bytes, take writes and read them back. The column gives
// how [A] k reads before any write.
void TstProfileDocument::hostileInput_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<std::optional<QString>>("value"); // of [A] k

    QTest::newRow("empty") << QByteArray() << std::optional<QString>();
    QTest::newRow("BOM only") << QByteArray("\xEF\xBB\xBF") << std::optional<QString>();
    // UTF-16LE with one byte left over at the end: the whole lines still read, so k is x.
    QTest::newRow("UTF-16 BOM and odd byte")
        << QByteArray("\xFF\xFE[\0A\0]\0\n\0k\0=\0x\0\n\0\x01", 19) << std::optional<QString>("x");
    // NUL bytes inside a value are kept as characters, and text after the header's bracket is
    // ignored.
    QTest::newRow("NUL bytes") << QByteArray("[A]\0junk\nk=\0v\0\n\0\0\n", 18)
                               << std::optional<QString>(QString::fromUtf8("\0v\0", 3));
    QTest::newRow("brackets only")
        << QByteArray("[\n]\n[]\n[[]]\n=\n==\n[A]\nk=[]\n") << std::optional<QString>("[]");
    // A one-megabyte value with no final break is cut to 2047 units.
    QTest::newRow("one-megabyte line without break")
        << "[A]\nk=" + QByteArray(1 << 20, 'x') << std::optional<QString>(QString(2047, u'x'));
    QTest::newRow("one-megabyte name")
        << "[" + QByteArray(1 << 20, 'A') + "]\n[A]\nk=1" << std::optional<QString>("1");

    // 64 KiB of random bytes from a fixed seed, so each run sees the same data.
    QByteArray binary(1 << 16, Qt::Uninitialized);
    QRandomGenerator random(42);
    for (char &byte : binary)
        byte = char(random.bounded(256));
    QTest::newRow("binary") << binary << std::optional<QString>();
    QByteArray newlines(1 << 20, '\n');
    QTest::newRow("a million empty lines") << newlines << std::optional<QString>();
}

// Beyond the byte round trip and the read, one replace-or-add in A and one new section Z must
// survive a save and reload in every file.
void TstProfileDocument::hostileInput()
{
    QFETCH(QByteArray, file);
    QFETCH(std::optional<QString>, value);

    TProfileDocument document = TProfileDocument::FromBytes(file);
    QCOMPARE(DocumentBytes(document), file);
    QCOMPARE(document.Value(u"A", u"k"), value);
    document.WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("new"));
    document.WriteString(QStringLiteral("Z"), QStringLiteral("z"), QStringLiteral("last"));
    const TProfileDocument reread = TProfileDocument::FromBytes(DocumentBytes(document));
    QCOMPARE(reread.Value(u"Z", u"z"), QStringLiteral("last"));
}

// A file of a hundred megabytes in sections of the usual shape: it is read
// in one piece, its last key found, and given back unchanged.
void TstProfileDocument::hugeFile()
{
    // Writes chunks of 500 sections, each with a 1000-dash comment line, until the size reaches
    // 100 MiB, counting sections. The last section's name and lowercased lookups check folding at
    // the far end, and the first section's integer checks the start.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("huge.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray comment = "; " + QByteArray(1000, '-') + "\r\n";
    int sections = 0;
    qint64 size = 0;
    while (size < (qint64(100) << 20)) {
        QByteArray chunk;
        for (int i = 0; i < 500; ++i, ++sections) {
            chunk += "[Line" + QByteArray::number(sections) + "]\r\n" + comment +
                     "ChannelName=Line " + QByteArray::number(sections) +
                     "\r\nMode=VOX\r\nMaxMegabytes=100\r\n\r\n";
        }
        QVERIFY(file.write(chunk) == chunk.size());
        size += chunk.size();
    }
    file.close();
    QCOMPARE(QFileInfo(path).size(), size);

    const std::optional<TProfileDocument> document = LoadDocument(path);
    QVERIFY(document.has_value());
    const QString last = QStringLiteral("line%1").arg(sections - 1);
    QCOMPARE(document->Value(last, u"channelname"), QStringLiteral("Line %1").arg(sections - 1));
    QCOMPARE(document->ReadInteger(u"Line0", u"MaxMegabytes", 0), 100);
    QCOMPARE(DocumentBytes(*document).size(), size);
}

// Loading reads a regular file, through links, and refuses anything else
// without blocking: a FIFO with no writer would hang a plain read forever.
void TstProfileDocument::onlyRegularFilesLoad()
{
    // Builds a regular file, a symbolic link to it, a FIFO made with mkfifo and a link to the
    // FIFO. LoadDocument must give an empty optional for the FIFO, for the link to it, for the
    // directory itself and for a missing path.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("file.ini"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write("[System]\r\nDevice=PQ5\r\n") > 0);
    out.close();
    const QString link = dir.filePath(QStringLiteral("link.ini"));
    QVERIFY(QFile::link(file, link));
    const QString fifo = dir.filePath(QStringLiteral("fifo.ini"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString linkToFifo = dir.filePath(QStringLiteral("fifo-link.ini"));
    QVERIFY(QFile::link(fifo, linkToFifo));

    QCOMPARE(LoadDocument(file)->ReadString(u"System", u"Device", {}), u"PQ5");
    QCOMPARE(LoadDocument(link)->ReadString(u"System", u"Device", {}), u"PQ5");
    QVERIFY(!LoadDocument(fifo));
    QVERIFY(!LoadDocument(linkToFifo));
    QVERIFY(!LoadDocument(dir.path()));
    QVERIFY(!LoadDocument(dir.filePath(QStringLiteral("missing.ini"))));
}

// Random files of header, key, comment and stray lines in every encoding and
// line break style, with random writes: the written keys read back as
// written, every other key as before, and an unwritten file comes back
// byte for byte.
void TstProfileDocument::randomDocumentsKeepUnwrittenKeys()
{
    // Built from UTF-8: the Latin-1 form of the last two pieces is no UTF-8.
    QStringList pieces = {"[A]",  "[a]", " [ B ] ", "[C",   "[]", "k=1", "K = 2 ", "j=\"q\"",
                          ";k=9", "",    " \t ",    "junk", "=x", "n=",  "[D] x",  "\t j\t=3"};
    // Adds the two non-ASCII pieces after the rest, from UTF-8 source bytes.
    pieces << QString::fromUtf8("m = \xC3\xA9") << QString::fromUtf8("k=\xC2\x81");
    const QStringList endings = {"\r\n", "\n", "\r"};
    const QStringList sections = {"A", "B", "C", "D", ""};
    const QStringList keys = {"k", "j", "n", "m", "K"};
    QRandomGenerator random(7);
    // Each of 1500 rounds builds up to 11 lines from the pieces; the last line gets a break only
    // half the time.
    for (int round = 0; round < 1500; ++round) {
        QString text;
        const int lines = int(random.bounded(12));
        for (int line = 0; line < lines; ++line) {
            text += pieces[random.bounded(pieces.size())];
            if (line + 1 < lines || random.bounded(2) == 0)
                text += endings[random.bounded(endings.size())];
        }
        QByteArray file;
        // The text is stored as UTF-8 without a mark, as Latin-1, or in two cases out of four as
        // UTF-16 of random byte order with a mark.
        switch (random.bounded(4)) {
        case 0:
            file = text.toUtf8();
            break;
        case 1:
            file = text.toLatin1();
            break;
        default:
            file = Utf16(text, random.bounded(2) == 0);
        }
        const TProfileDocument original = TProfileDocument::FromBytes(file);
        QCOMPARE(DocumentBytes(original), file);

        TProfileDocument document = TProfileDocument::FromBytes(file);
        QHash<QString, QString> written; // "SECTION|KEY" -> value
        const int writes = int(random.bounded(5));
        for (int i = 0; i < writes; ++i) {
            // The bound leaves out the last, empty-named section, so writes never target it while
            // lookups still do.
            const QString section = sections[random.bounded(sections.size() - 1)];
            const QString key = keys[random.bounded(keys.size())];
            const QString value =
                random.bounded(4) == 0 ? QString() : QString::number(random.bounded(1000));
            document.WriteString(section, key, value);
            // Keys are upper-cased here because the document folds A-Z, and all names are ASCII,
            // so a later write to the same folded pair replaces the earlier entry just as in the
            // document.
            written.insert(section.toUpper() + u'|' + key.toUpper(), value);
        }
        const TProfileDocument reread = TProfileDocument::FromBytes(DocumentBytes(document));
        for (const QString &section : sections) {
            for (const QString &key : keys) {
                const auto found = written.constFind(section.toUpper() + u'|' + key.toUpper());
                // The expected value is the last written one if the pair was written, and
                // otherwise whatever the untouched load reads, absence included.
                const std::optional<QString> expected = found != written.constEnd()
                                                            ? std::optional<QString>(*found)
                                                            : original.Value(section, key);
                // The failure message percent-encodes the file so the exact bytes of the failing
                // round can be rebuilt.
                QVERIFY2(reread.Value(section, key) == expected,
                         qPrintable(QStringLiteral("[%1] %2 in %3")
                                        .arg(section, key,
                                             QString::fromLatin1(file.toPercentEncoding()))));
            }
        }
    }
}

// Runs the tests without a GUI application object; the moc include supplies the meta-object code
// for the Q_OBJECT class defined in this source file.
QTEST_GUILESS_MAIN(TstProfileDocument)
#include "tst_profiledocument.moc"
