#pragma once

#include "lines/linerules.h"

#include <QValidator>

#include <functional>

class QLineEdit;

// What a text box that feeds a text field accepts, as its check answers for
// the typed text: text the check refuses is refused whole (Refused names
// why, as the character rules word it), other text stands as the check
// makes it (cut to the field's width without splitting a character).
class TTextFieldValidator : public QValidator
{
    Q_OBJECT

public:
    using TCheck = std::function<TEditResult(const QString &typed)>;

    explicit TTextFieldValidator(TCheck check, QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;

    // Gives the box this validator and shows each refusal beside the box.
    static void Install(QLineEdit *box, TCheck check);

signals:
    void Refused(const QString &message) const;

private:
    TCheck m_check;
};
