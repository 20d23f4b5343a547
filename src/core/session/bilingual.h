#pragma once

// A text the operator reads in Chinese or in English, made where the words are known (the
// decoder's reading of a command, the operation that caused a plan) and shown in the language
// of the moment. A plain text (a name the operator gave, a caller's own words) reads the same in
// both.

#include "core/session/language.h"

#include <QString>

#include <utility>

namespace tessara::session {

struct Bilingual {
    Bilingual() = default;
    // Implicit: any text can stand where a pair is asked for, as it is.
    Bilingual(const QString& text) // NOLINT(google-explicit-constructor)
        : chinese(text)
        , english(text)
    {
    }
    Bilingual(QString chineseText, QString englishText)
        : chinese(std::move(chineseText))
        , english(std::move(englishText))
    {
    }

    [[nodiscard]] const QString& text(int language) const { return language == Chinese ? chinese : english; }
    // Both with their lowest %n replaced, as QString::arg() does.
    template <typename T> [[nodiscard]] Bilingual arg(const T& value) const
    {
        return {chinese.arg(value), english.arg(value)};
    }
    bool operator==(const Bilingual&) const = default;

    QString chinese;
    QString english;
};

// What caused a plan: the operation, for whoever follows the sending ("Merge", "Scene 3 recall").
using Cause = Bilingual;

} // namespace tessara::session
