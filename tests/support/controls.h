#pragma once

// Finds a window's control by its name, as the behaviour tables name it.

#include <QWidget>

namespace tessara::test {

template <typename T> T* control(const QObject& window, const char* name)
{
    return window.findChild<T*>(QString::fromLatin1(name));
}

} // namespace tessara::test
