#pragma once

// The content lines of an iCalendar file as RFC 5545 folds them, unfolded, each with the line
// of the file it starts on, so that a refusal can name the line the user sees in an editor.

#include <QByteArray>

#include <vector>

namespace tessara::schedule {

struct ContentLine {
    int line = 0;                // 1-based, in the file
    QByteArray text;             // unfolded, without its line end
    QByteArray name;             // the property name, upper case ("DTSTART", "BEGIN")
    QByteArray rawValue() const; // after the first colon outside a quoted parameter value
};

std::vector<ContentLine> contentLines(const QByteArray& bytes);

} // namespace tessara::schedule
