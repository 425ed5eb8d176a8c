#pragma once

#include "core/ErrorReport.h"

#include <memory>

class QMessageBox;
class QWidget;

// The program's presenter of ErrorReport: a message box titled with the
// application title, with the icon of the report's severity and an OK
// button. The text is shown as plain text, since it quotes database errors,
// paths and other text from outside.
namespace MessageBoxPresenter {

std::unique_ptr<QMessageBox> create(QWidget *parent, const QString &message,
                                    ErrorReport::Severity severity);

// Shows the box over the active window and returns once it is closed.
void present(const QString &message, ErrorReport::Severity severity);

} // namespace MessageBoxPresenter
