/*
 * Builds and shows the program's message boxes. create maps each severity to an icon, with Error
 * keeping Critical, and sets the text as plain text. present shows the box modally over the active
 * window, or without a parent when no window is active.
 */
#include "app/MessageBoxPresenter.h"

#include "core/ApplicationTitle.h"

#include <QApplication>
#include <QMessageBox>

namespace MessageBoxPresenter {

std::unique_ptr<QMessageBox> create(QWidget *parent, const QString &message,
                                    ErrorReport::Severity severity)
{
    QMessageBox::Icon icon = QMessageBox::Critical;
    switch (severity) {
    case ErrorReport::Severity::Error:
        break;
    case ErrorReport::Severity::Information:
        icon = QMessageBox::Information;
        break;
    case ErrorReport::Severity::Warning:
        icon = QMessageBox::Warning;
        break;
    }
    auto box = std::make_unique<QMessageBox>(icon, ApplicationTitle::text(), QString(),
                                             QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    box->setText(message);
    return box;
}

void present(const QString &message, ErrorReport::Severity severity)
{
    // The box is deleted when the temporary unique_ptr ends, after exec returns.
    create(QApplication::activeWindow(), message, severity)->exec();
}

} // namespace MessageBoxPresenter
