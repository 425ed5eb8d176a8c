/*
 * Sends every shown message through show(): it is logged under vorlan.error, passed to AccessScope
 * so the open entry learns its result, and handed to the installed presenter if there is one.
 * guarded() turns an escaping std::exception into such a message; other throws pass through.
 */
#include "core/ErrorReport.h"

#include "core/AccessScope.h"
#include "core/VorlanError.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcError, "vorlan.error")

namespace ErrorReport {
namespace {
Presenter &presenter()
{
    // The presenter starts out empty, and while it is empty show() only logs and notes the
    // message.
    static Presenter p;
    return p;
}
} // namespace

Presenter setPresenter(Presenter next)
{
    Presenter previous = std::move(presenter());
    presenter() = std::move(next);
    return previous;
}

void show(const QString &message, Severity severity)
{
    if (severity == Severity::Error)
        qCWarning(lcError).noquote() << message;
    else
        qCInfo(lcError).noquote() << message;
    // A Warning counts as a failure for the access log, just as an Error does.
    AccessScope::noteShown(message, severity != Severity::Information);
    if (presenter())
        presenter()(message, severity);
}

bool guarded(const std::function<void()> &body)
{
    try {
        body();
        return true;
    } catch (const std::exception &e) {
        show(textOf(e));
    }
    return false;
}

QString textOf(const std::exception &failure)
{
    // A VorlanError gives its own message; any other exception's what() is decoded as local 8-bit
    // text.
    if (const auto *own = dynamic_cast<const VorlanError *>(&failure))
        return own->message();
    return QString::fromLocal8Bit(failure.what());
}

} // namespace ErrorReport
