/*
 * Turns a routing request into command bytes for a matrix switcher and the port they leave on. The
 * send operations first pass guardOpen, then have the bytes built, and end in onFamilyPort, which
 * picks the port and sets the pauses. A failure on the way comes back as a SwitchResult with a
 * Refusal and no steps. Nothing is sent here: the caller hands the result to appendTo, which adds
 * the steps to a plan.
 */
#include "core/matrix/switching.h"

namespace tessara::matrix {

namespace {

link::PortRole dedicatedPort(Family family)
{
    switch (family) {
    case Family::Av:
        return link::PortRole::AvMatrix;
    case Family::Vga:
        return link::PortRole::VgaMatrix;
    case Family::Dvi:
        return link::PortRole::HdmiMatrix;
    }
    return link::PortRole::Bus;
}

bool guardOpen(const MatrixContext& context)
{
    // The first ticked box decides, even when its port is closed: with AV and VGA ticked, only the
    // AV port is tested.
    for (const Family family : kFamilies) {
        if (context.row(family).ownPort)
            return context.openPorts.contains(dedicatedPort(family));
    }
    return context.openPorts.contains(link::PortRole::Bus);
}

link::PortRole portFor(const MatrixContext& context, Family family)
{
    return context.row(family).ownPort ? dedicatedPort(family) : link::PortRole::Bus;
}

SwitchResult refused(Refusal why)
{
    return {{}, why};
}

// The commands on the family's port, the matrix pause between them.
SwitchResult onFamilyPort(const MatrixContext& context, Family family, std::vector<link::Bytes> commands)
{
    if (commands.empty())
        return refused(Refusal::NoCommandForValues);
    const link::PortRole port = portFor(context, family);
    // Needed although the guard has passed, since the guard may have tested another port: with AV
    // and VGA ticked, an open AV port lets a VGA command through to here while the VGA port is
    // closed.
    if (!context.openPorts.contains(port))
        return refused(Refusal::PortClosed);
    SwitchResult result;
    for (auto& bytes : commands) {
        // The pause is set on the previous step once another follows, so three commands get two
        // pauses and the last step none.
        if (!result.steps.empty())
            result.steps.back().pauseAfter = link::matrixPause(context.delayIndex);
        result.steps.push_back({port, std::move(bytes)});
    }
    return result;
}

// Panel 0 stands for output 0; panels outside the table have none.
std::optional<int> outputOf(const MatrixContext& context, Family family, int panel)
{
    return panel == 0 ? std::optional<int>(0) : context.outputs.output(family, panel);
}

} // namespace

Addresses MatrixContext::addresses() const
{
    Addresses values{};
    for (const Family family : kFamilies)
        values[static_cast<std::size_t>(indexOf(family))] = addressValue(row(family).addressText);
    return values;
}

bool SwitchResult::appendTo(link::PlanBuilder& builder) const
{
    // Only a closed port is reported to the builder; other refusals leave the plan untouched and
    // just return false.
    if (refusal == Refusal::PortClosed)
        builder.leftOutAsClosed();
    bool added = false;
    for (const auto& step : steps) {
        // sendBytes stands left of the ||, so it runs for each step even after one was added.
        added = builder.sendBytes(step.port, step.bytes) || added;
        if (step.pauseAfter > link::Millis{0})
            builder.pause(step.pauseAfter);
    }
    return added;
}

SwitchResult routeToPanel(const MatrixContext& context, int typeNumber, std::uint16_t input, int panel)
{
    if (!guardOpen(context))
        return refused(Refusal::PortClosed);
    const Family family = familyOf(typeNumber);
    const auto output = outputOf(context, family, panel);
    // Tests for a missing entry, not for zero: output 0 is a valid value and goes on.
    if (!output)
        return refused(Refusal::NoOutput);
    BuiltCommand command = switchCommand(typeNumber, context.addresses(), input, *output);
    if (command.bytes.empty())
        return refused(command.refusal);
    return onFamilyPort(context, family, {std::move(command.bytes)});
}

SwitchResult routeToPanels(
    const MatrixContext& context, int typeNumber, std::uint16_t input, std::span<const int> panels)
{
    if (!guardOpen(context))
        return refused(Refusal::PortClosed);
    if (!hasMultiOutputCommand(typeNumber))
        return refused(Refusal::NoMultiCommand);
    const Family family = familyOf(typeNumber);
    std::vector<int> outputs;
    for (const int panel : panels) {
        if (const auto output = outputOf(context, family, panel))
            outputs.push_back(*output);
    }
    // Refuses only when panels were listed and none had an entry; an empty list goes on to
    // multiOutputCommands, and is refused in onFamilyPort if that builds nothing.
    if (outputs.empty() && !panels.empty())
        return refused(Refusal::NoOutput);
    return onFamilyPort(context, family, multiOutputCommands(input, outputs));
}

SwitchResult setAvSwitcherAddress(const MatrixContext& context)
{
    if (!guardOpen(context))
        return refused(Refusal::PortClosed);
    const FamilyChoice& av = context.row(Family::Av);
    BuiltCommand command = avAddressCommand(av.typePosition, addressValue(av.addressText));
    if (command.bytes.empty())
        return refused(command.refusal);
    return onFamilyPort(context, Family::Av, {std::move(command.bytes)});
}

std::optional<std::string_view> matrixTypeLabel(const MatrixContext& context, int signalPosition, int productType)
{
    const auto family = labelFamily(signalPosition, productType);
    if (!family)
        return std::nullopt;
    const auto model = modelAt(*family, context.row(*family).typePosition);
    return model ? model->label : std::string_view();
}

} // namespace tessara::matrix
