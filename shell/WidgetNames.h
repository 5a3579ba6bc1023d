#pragma once
// Controls carry their designed names as object names, so that tests and
// style sheets find them.

#include <QString>

namespace vellinor {

template <typename W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace vellinor
