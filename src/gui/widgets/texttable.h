#pragma once

// Every visible text exists in Chinese and in English. Each window keeps one table of
// {control name, Chinese, English} rows and applies it with one call when the language changes.

#include "core/session/bilingual.h"
#include "core/session/language.h"

#include <QString>

#include <span>

class QObject;
class QWidget;

namespace tessara::gui {

using session::Chinese;
using session::English;

struct TextPair {
    const char* chinese; // UTF-8
    const char* english;
    [[nodiscard]] QString text(int language) const;
    // Both texts, for what is shown later in the language of that moment (a plan's cause).
    [[nodiscard]] session::Bilingual both() const { return {QString::fromUtf8(chinese), QString::fromUtf8(english)}; }
};

struct ControlText {
    const char* control; // objectName of a widget, action, menu or tab page
    TextPair text;
};

// Sets each row's text on the object of that name below root: a button's or label's text, a
// group box's title, an action's text, a menu's title, a tab page's tab caption.
// Returns the names that named nothing (a test keeps this empty).
QStringList applyTexts(QObject* root, std::span<const ControlText> table, int language);
// Sets each row's text as the accessible name of the widget of that name below root: for the
// controls whose own text does not tell them apart (choices, boxes, pictures). Returns the
// names that named no widget.
QStringList applyAccessibleNames(QObject* root, std::span<const ControlText> table, int language);
// Names the parts Qt builds inside controls after their control, once the controls are named:
// a choice's pop-up list and text field, a spin box's text field, a table's headers.
void nameControlParts(QWidget& window, int language);

} // namespace tessara::gui
