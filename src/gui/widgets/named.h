#pragma once

// A control created with its object name: the name the behaviour tables give it, by which
// its texts are applied and tests and scripts find it.

#include <QString>

#include <utility>

namespace tessara::gui {

template <typename T, typename... Args> T* named(const QString& name, Args&&... args)
{
    auto* object = new T(std::forward<Args>(args)...);
    object->setObjectName(name);
    return object;
}

template <typename T, typename... Args> T* named(const char* name, Args&&... args)
{
    return named<T>(QString::fromLatin1(name), std::forward<Args>(args)...);
}

} // namespace tessara::gui
