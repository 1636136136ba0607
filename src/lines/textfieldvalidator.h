#pragma once

#include <QValidator>

class QLineEdit;
class TLineTable;

// What a text box that feeds a text field of the line table accepts: only
// text the table's character rules allow (an edit that would bring in any
// other character is refused whole, and Refused names the character), cut
// to the box's width without splitting a character.
class TTextFieldValidator : public QValidator
{
    Q_OBJECT

public:
    TTextFieldValidator(const TLineTable &table, int width, QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;

    // Gives the box this validator and shows each refusal beside the box.
    static void Install(QLineEdit *box, const TLineTable &table, int width);

signals:
    void Refused(const QString &message) const;

private:
    const TLineTable &m_table;
    int m_width;
};
