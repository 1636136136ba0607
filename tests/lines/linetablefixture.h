/*
 * Builds and reads line tables for the tests from short text descriptions such as "Mode=VOX
 * Pots=1". ParseRow turns a description into typed values through FieldNamed and
 * TLineTable::FieldKind. WriteRow stores those values through the table's setter for each kind.
 * FillTable lays overrides over TypicalRow and appends numbered rows. DescribeRow reads a stored
 * row back in a fixed field order, and ExpectedRow renders layered descriptions in the same form,
 * so a test compares two strings and a failure message shows both rows side by side.
 */
#pragma once

#include "settings/linetable.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

// Short names for the fields a row description sets ("Mode=VOX Pots=1").
inline TLineField FieldNamed(const QString &name)
{
    // Built once, on the first call. A name missing from this map fails the assertion in debug
    // builds; in release builds value() returns a default-constructed TLineField.
    static const QMap<QString, TLineField> names = {
        {QStringLiteral("Line"), TLineField::Line},
        {QStringLiteral("Name"), TLineField::LineName},
        {QStringLiteral("Type"), TLineField::Type},
        {QStringLiteral("Mode"), TLineField::Mode},
        {QStringLiteral("Timeout"), TLineField::Timeout},
        {QStringLiteral("Pots"), TLineField::PotsLine},
        {QStringLiteral("NotUsed"), TLineField::NotUsed},
        {QStringLiteral("Eca"), TLineField::EnableCallAnalysis},
        {QStringLiteral("Trigger"), TLineField::TriggerLevel},
        {QStringLiteral("Max"), TLineField::MaxMegabytes},
    };
    Q_ASSERT(names.contains(name));
    return names.value(name);
}

// "Mode=VOX Pots=1" as field values of the field's own kind.
inline QMap<TLineField, QVariant> ParseRow(const QString &description)
{
    QMap<TLineField, QVariant> row;
    // Pairs are split on spaces, so no value can hold a space, and an empty description gives an
    // empty map. section(u'=', 1) keeps everything after the first '=': "Trigger=-30" gives the
    // name "Trigger" and the text "-30".
    for (const QString &pair : description.split(u' ', Qt::SkipEmptyParts)) {
        const QString name = pair.section(u'=', 0, 0);
        const QString text = pair.section(u'=', 1);
        const TLineField field = FieldNamed(name);
        switch (TLineTable::FieldKind(field)) {
        case TFieldKind::Text:
            row[field] = text;
            break;
        case TFieldKind::Integer:
            // toInt gives 0 for text that is not a number, so "Timeout=" stores 0.
            row[field] = text.toInt();
            break;
        case TFieldKind::Boolean:
            // Only the exact text "1" is true; "0", "true" or anything else is false.
            row[field] = text == QStringLiteral("1");
            break;
        }
    }
    return row;
}

// A consistent phone line recording on VOX.
inline QString TypicalRow()
{
    return QStringLiteral(
        "Type=Phone Mode=VOX Timeout=20 Pots=0 NotUsed=0 Eca=1 Trigger=-30 Max=500");
}

// The caller must have the table in an editing state; FillTable calls this after Append and before
// Post. A QMap iterates in ascending key order, so the fields are set in enum order, not in the
// order the description gave them.
inline void WriteRow(TLineTable &table, const QMap<TLineField, QVariant> &row)
{
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        switch (TLineTable::FieldKind(it.key())) {
        case TFieldKind::Text:
            table.SetString(it.key(), it.value().toString());
            break;
        case TFieldKind::Integer:
            table.SetInteger(it.key(), it.value().toInt());
            break;
        case TFieldKind::Boolean:
            table.SetBoolean(it.key(), it.value().toBool());
            break;
        }
    }
}

// Fills the table with `count` typical rows "Line01".."LineNN", each with
// `overrides` applied, and leaves the cursor on the first row, as loading does.
inline void FillTable(TLineTable &table, int count, const QString &overrides = QString())
{
    // Empty drops any rows from an earlier fill, so the table ends with exactly count rows.
    table.Open();
    table.Empty();
    QMap<TLineField, QVariant> row = ParseRow(TypicalRow());
    // Overrides win over the typical values. "Mode=LoopStart" replaces the typical "Mode=VOX", and
    // the other typical fields stay as they are.
    const auto changes = ParseRow(overrides);
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        row[it.key()] = it.value();
    for (int i = 1; i <= count; ++i) {
        table.Append();
        // The number is zero-padded to at least two digits: row 1 is "Line01" and row 24 is
        // "Line24".
        table.SetString(TLineField::Line, QStringLiteral("Line%1").arg(i, 2, 10, QChar(u'0')));
        // The name is not padded: "Channel 1". The renumber tests expect this form for a name they
        // leave untouched.
        table.SetString(TLineField::LineName, QStringLiteral("Channel %1").arg(i));
        WriteRow(table, row);
        table.Post();
    }
    table.First();
}

// A row as its fields read through the cursor, for comparison in messages.
inline QString DescribeRow(const TLineTable &table, int row)
{
    QStringList parts;
    // Line, Name and Max are left out, so rows that differ only in name or quota describe alike.
    for (const char *name : {"Type", "Mode", "Timeout", "Pots", "NotUsed", "Eca", "Trigger"}) {
        const TLineField field = FieldNamed(QString::fromLatin1(name));
        const QVariant value = table.Value(row, field);
        // toString on a bool QVariant gives "true" or "false". Writing 1 or 0 instead keeps the
        // text in the form ParseRow accepts.
        QString text = value.toString();
        if (TLineTable::FieldKind(field) == TFieldKind::Boolean)
            text = value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        parts.append(QString::fromLatin1(name) + u'=' + text);
    }
    return parts.join(u' ');
}

// The typical row with `before` and then `changes` applied, described as DescribeRow does.
inline QString ExpectedRow(const QString &before, const QString &changes)
{
    QMap<TLineField, QVariant> row = ParseRow(TypicalRow());
    // before is applied first, so a field set in both layers takes its value from changes. With
    // before "Mode=LoopStart" and changes "Mode=Disable", the expected row has Disable.
    for (const QString &layer : {before, changes}) {
        const auto values = ParseRow(layer);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            row[it.key()] = it.value();
    }
    QStringList parts;
    for (const char *name : {"Type", "Mode", "Timeout", "Pots", "NotUsed", "Eca", "Trigger"}) {
        const TLineField field = FieldNamed(QString::fromLatin1(name));
        // TypicalRow sets all seven described fields, so every lookup here finds a value.
        QString text = row.value(field).toString();
        if (TLineTable::FieldKind(field) == TFieldKind::Boolean)
            text = row.value(field).toBool() ? QStringLiteral("1") : QStringLiteral("0");
        parts.append(QString::fromLatin1(name) + u'=' + text);
    }
    return parts.join(u' ');
}
