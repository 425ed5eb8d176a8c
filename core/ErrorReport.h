#pragma once

#include <QString>
#include <concepts>
#include <exception>
#include <functional>

// The one place where failures that no handler catches end up: the failure's
// text is shown in a message box titled with the application title and the
// program goes on. The same box tells the supervisor of a success or asks
// them to act, with the icon of its severity. Tests install their own
// presenter instead of the box.
namespace ErrorReport {

enum class Severity {
    Error, // a failure
    Information, // a success
    Warning, // a notice asking the user to act
};

using Presenter = std::function<void(const QString &message, Severity severity)>;

// Replaces the presenter; returns the previous one.
Presenter setPresenter(Presenter presenter);

// A presenter that only needs the text.
template<typename F>
requires std::invocable<F, const QString &> &&(!std::invocable<F, const QString &, Severity>)
    Presenter setPresenter(F presenter)
{
    return setPresenter(
        Presenter([presenter](const QString &message, Severity) { presenter(message); }));
}

void show(const QString &message, Severity severity = Severity::Error);

// Runs a handler body; a VorlanError or any std::exception it throws is shown
// and swallowed. Returns false when the body failed.
bool guarded(const std::function<void()> &body);

// A connect() target that runs object's handler through guarded(): Qt's
// signals must never carry an exception back into the event loop.
template<typename Object, typename... Args>
auto guardedSlot(Object *object, void (Object::*handler)(Args...))
{
    return [object, handler](Args... args) {
        guarded([&] { (object->*handler)(args...); });
    };
}

// The text a failure is shown with: a VorlanError's message, else what().
QString textOf(const std::exception &failure);

} // namespace ErrorReport
