#pragma once

#include <QList>
#include <QString>

// The help text on the line settings grid, one paragraph per entry, in order;
// empty paragraphs are entries with empty text. The help window renders it
// as rich text, the terminal as plain lines.
struct THelpParagraph
{
    QString Text;
    bool Heading = false;
};

const QList<THelpParagraph> &HelpParagraphs();
