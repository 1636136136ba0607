#include "lines/fmhelp.h"

#include "lines/helptext.h"
#include "dialogs/windowfont.h"
#include "dialogs/windowplace.h"

#include <QPalette>
#include <QShowEvent>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

TFrmHelp *FrmHelp = nullptr;

namespace {

void FillHelp(QTextDocument &document)
{
    document.clear();
    QTextCursor cursor(&document);
    const QFont font = HelpTextFont();
    bool first = true;
    for (const THelpParagraph &paragraph : HelpParagraphs()) {
        if (!first)
            cursor.insertBlock();
        first = false;
        QTextCharFormat format;
        format.setFont(font);
        format.setFontWeight(paragraph.Heading ? QFont::Bold : QFont::Normal);
        cursor.setBlockCharFormat(format);
        cursor.insertText(paragraph.Text, format);
    }
}

} // namespace

TFrmHelp::TFrmHelp(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmHelp"));
    setWindowTitle(QStringLiteral("Help"));
    setFont(WindowFont());
    setFixedSize(469, 491);
    setModal(false);

    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setGeometry(13, 11, 444, 469);
    RichEdit1->setReadOnly(true);
    RichEdit1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    RichEdit1->setAcceptRichText(false);
    RichEdit1->setFocusPolicy(Qt::ClickFocus); // skipped by Tab
    // The selection stays visible when the text loses the focus.
    QPalette palette = RichEdit1->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    RichEdit1->setPalette(palette);
}

void TFrmHelp::showEvent(QShowEvent *event)
{
    // A fixed frame with a close box only, placed where the line settings
    // window puts it even when that is partly off the screen.
    RequestFrameWithoutBoxes(this);
    // The text is laid out when it is first needed, not at start-up.
    if (RichEdit1->document()->isEmpty()) {
        FillHelp(*RichEdit1->document());
        RichEdit1->moveCursor(QTextCursor::Start);
    }
    QDialog::showEvent(event);
}
