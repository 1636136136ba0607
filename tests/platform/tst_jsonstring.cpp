#include "platform/jsonstring.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

class TstJsonString : public QObject
{
    Q_OBJECT

private slots:
    void textReadsBackExactly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("json");

        QTest::newRow("plain") << "Front Desk" << QByteArray("\"Front Desk\"");
        QTest::newRow("empty") << "" << QByteArray("\"\"");
        QTest::newRow("quote and backslash")
            << "a \"b\" \\ c" << QByteArray("\"a \\\"b\\\" \\\\ c\"");
        QTest::newRow("beyond ASCII as UTF-8")
            << QString::fromUtf8("R\xC3\xA9 \xE2\x82\xAC \xC2\xA0 \xF0\x9F\x98\x80")
            << QByteArray("\"R\xC3\xA9 \xE2\x82\xAC \xC2\xA0 \xF0\x9F\x98\x80\"");
        // The length argument keeps the leading NUL, which would otherwise end the C string.
        QTest::newRow("C0 controls") << QString::fromUtf8("\0\t\n\x1b\x1f", 5)
                                     << QByteArray("\"\\u0000\\u0009\\u000a\\u001b\\u001f\"");
        QTest::newRow("DEL and the C1 range") << QString::fromUtf8("\x7f\xC2\x80\xC2\x81\xC2\x9F")
                                              << QByteArray("\"\\u007f\\u0080\\u0081\\u009f\"");
        QTest::newRow("U+FEFF") << QStringLiteral("\uFEFFx") << QByteArray("\"\\ufeffx\"");
        QTest::newRow("unpaired surrogates")
            << QString(QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDFFF) +
                       QChar(0xDC00) + QChar(0xDBFF))
            << QByteArray("\"a\\ud800b\\udfff\\udc00\\udbff\"");
        // Only the lone surrogate is escaped; the valid pair after it is written as UTF-8.
        QTest::newRow("unpaired surrogate before a pair")
            << QString(QChar(0xD800)) + QString::fromUtf8("\xF0\x9F\x98\x80")
            << QByteArray("\"\\ud800\xF0\x9F\x98\x80\"");
    }

    // What the writer prints, and what Qt's JSON reader (that of --apply)
    // makes of it again: the same UTF-16 text, unit for unit.
    void textReadsBackExactly()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, json);

        // The literal goes into a one-element array because QJsonDocument::fromJson needs an array
        // or object at top level; comparing the whole bytes shows nothing is written outside the
        // quotes.
        QByteArray written("[");
        Platform::AppendJsonString(written, text);
        written += ']';
        QCOMPARE(written, '[' + json + ']');
        QCOMPARE(Platform::JsonString(text), QString::fromUtf8(json));
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(written, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(document.array().at(0).toString(), text);
    }
};

QTEST_APPLESS_MAIN(TstJsonString)
#include "tst_jsonstring.moc"
