#pragma once

// Plans compared step by step (port, bytes, pause), as the wire sees them. On a mismatch both
// plans are printed one step a line with the first differing step marked, so a failure says
// which command went wrong instead of only that two plans differ.
//
//     COMPARE_PLAN(builder.plan(), test::planOf({{PortRole::Bus, "E0 10 07 02 ...", 250ms}}));

#include "core/link/plan.h"
#include "support/hexbytes.h"

#include <QByteArray>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace tessara::test {

struct ExpectedStep {
    link::PortRole port = link::PortRole::Bus;
    std::string_view hex; // empty: a pause of its own
    link::Millis pause{0};
};

inline link::Plan planOf(std::initializer_list<ExpectedStep> steps)
{
    link::Plan plan;
    for (const ExpectedStep& step : steps)
        plan.steps.emplace_back(step.port, hexBytes(step.hex), step.pause);
    return plan;
}

inline QByteArray portName(link::PortRole port)
{
    switch (port) {
    case link::PortRole::Bus:
        return "bus";
    case link::PortRole::AvMatrix:
        return "AV matrix";
    case link::PortRole::VgaMatrix:
        return "VGA matrix";
    case link::PortRole::HdmiMatrix:
        return "HDMI matrix";
    }
    return "port " + QByteArray::number(static_cast<int>(port));
}

// "bus: E0 10 07 02 ... +250 ms", or "pause 250 ms" for a step without bytes.
inline QByteArray stepText(const link::PlanStep& step)
{
    const QByteArray pause = QByteArray::number(static_cast<qint64>(step.pauseAfter.count())) + " ms";
    if (step.bytes.empty())
        return portName(step.port) + ": pause " + pause;
    return portName(step.port) + ": " + hexText(step.bytes) + " +" + pause;
}

// Every step on a line of its own, the one at `marked` flagged with '>'.
inline QByteArray planText(const link::Plan& plan, std::size_t marked = SIZE_MAX)
{
    if (plan.steps.empty())
        return "      (no steps)\n";
    QByteArray text;
    for (std::size_t i = 0; i < plan.steps.size(); ++i) {
        text += (i == marked ? "  > " : "    ") + QByteArray::number(static_cast<qulonglong>(i + 1)).rightJustified(2)
            + ' ' + stepText(plan.steps[i]) + '\n';
    }
    return text;
}

// Empty when the plans put the same steps on the wire; otherwise both plans with the first
// difference marked.
inline QByteArray planMismatch(const link::Plan& actual, const link::Plan& expected)
{
    if (actual == expected)
        return {};
    const auto differs
        = std::mismatch(actual.steps.begin(), actual.steps.end(), expected.steps.begin(), expected.steps.end()).first;
    const auto first = static_cast<std::size_t>(differs - actual.steps.begin());
    return "The plans differ at step " + QByteArray::number(static_cast<qulonglong>(first + 1)) + ".\n   Actual ("
        + QByteArray::number(static_cast<qulonglong>(actual.steps.size())) + " steps):\n" + planText(actual, first)
        + "   Expected (" + QByteArray::number(static_cast<qulonglong>(expected.steps.size())) + " steps):\n"
        + planText(expected, first);
}

} // namespace tessara::test

namespace QTest {
// For QCOMPARE on plans inside other values.
template <> inline char* toString(const tessara::link::Plan& plan)
{
    return qstrdup(tessara::test::planText(plan).constData());
}
} // namespace QTest

#define COMPARE_PLAN(actual, expected)                                                                                 \
    do {                                                                                                               \
        const QByteArray planMismatch_ = ::tessara::test::planMismatch((actual), (expected));                          \
        if (!planMismatch_.isEmpty())                                                                                  \
            QFAIL(planMismatch_.constData());                                                                          \
    } while (false)
