#pragma once

#include <QLatin1StringView>
#include <QString>

// Gives a widget its name from the window's design, as object name and as
// accessible description: tests, tools and screen readers find it by that name.
template<typename Widget> Widget *named(Widget *widget, const QString &name)
{
    widget->setObjectName(name);
    widget->setAccessibleDescription(name);
    return widget;
}

template<typename Widget> Widget *named(Widget *widget, const char *name)
{
    return named(widget, QString(QLatin1StringView(name)));
}
