#include "lines/textfieldvalidator.h"

#include "settings/linetable.h"

#include <QLineEdit>
#include <QToolTip>

TTextFieldValidator::TTextFieldValidator(const TLineTable &table, int width, QObject *parent)
    : QValidator(parent), m_table(table), m_width(width)
{
}

QValidator::State TTextFieldValidator::validate(QString &input, int &pos) const
{
    const QString refusal = m_table.TextRefusal(input);
    if (!refusal.isEmpty()) {
        emit Refused(refusal);
        return Invalid;
    }
    input = TLineTable::CutToWidth(input, m_width);
    pos = std::min(pos, int(input.size()));
    return Acceptable;
}

void TTextFieldValidator::Install(QLineEdit *box, const TLineTable &table, int width)
{
    auto *validator = new TTextFieldValidator(table, width, box);
    box->setValidator(validator);
    QObject::connect(validator, &TTextFieldValidator::Refused, box, [box](const QString &message) {
        QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), message, box);
    });
}
