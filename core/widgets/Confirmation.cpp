#include "core/widgets/Confirmation.h"

#include "core/ApplicationTitle.h"

#include <QMessageBox>

namespace Confirmation {
namespace {
Asker &asker()
{
    static Asker a;
    return a;
}
} // namespace

Asker setAsker(Asker next)
{
    Asker previous = std::move(asker());
    asker() = std::move(next);
    return previous;
}

bool ask(QWidget *parent, const QString &question)
{
    if (asker())
        return asker()(question);
    // The question may quote a file name the user chose: never read it as markup.
    QMessageBox box(QMessageBox::Question, ApplicationTitle::text(), question,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

} // namespace Confirmation
