/*
 * Upper-cases the field through a validator that rewrites the input in place and always accepts
 * it, so both typed and pasted text are changed.
 */
#include "core/widgets/UpperCaseLineEdit.h"

#include <QValidator>

namespace {

class UpperCaseValidator final : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

} // namespace

UpperCaseLineEdit::UpperCaseLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setValidator(new UpperCaseValidator(this));
}
