/*
 * Turns a check into a QValidator: refused text is Invalid and its Detail appears as a tooltip
 * under the box; accepted text is replaced by the check's value.
 */
#include "lines/textfieldvalidator.h"

#include <QLineEdit>
#include <QToolTip>

TTextFieldValidator::TTextFieldValidator(TCheck check, QObject *parent)
    : QValidator(parent), m_check(std::move(check))
{
}

QValidator::State TTextFieldValidator::validate(QString &input, int &pos) const
{
    const TEditResult checked = m_check(input);
    if (!checked.Accepted()) {
        if (!checked.Detail.isEmpty())
            emit Refused(checked.Detail);
        return Invalid;
    }
    input = checked.Value.toString();
    // The check may shorten the text, so the cursor is kept within it.
    pos = std::min(pos, int(input.size()));
    return Acceptable;
}

void TTextFieldValidator::Install(QLineEdit *box, TCheck check)
{
    auto *validator = new TTextFieldValidator(std::move(check), box);
    box->setValidator(validator);
    QObject::connect(validator, &TTextFieldValidator::Refused, box, [box](const QString &message) {
        QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), message, box);
    });
}
