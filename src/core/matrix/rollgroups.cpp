/*
 * Loads and saves the roll groups, turns the interval text into a timer period, and plans the
 * switching for one tick. A run starts with RollPoll::ofGroups, which fixes the list of ticked
 * groups; each call of next then gives the index of the group whose inputs planRollRound sends
 * through the AV switcher. Ticks changed after the start do not affect a running RollPoll, because
 * it holds its own list of indices.
 */
#include "core/matrix/rollgroups.h"

#include "core/files/decimal.h"

#include <algorithm>
#include <limits>

namespace tessara::matrix {

namespace {
using files::Setting;

bool hasPanel(int panel)
{
    return panel >= 1 && panel <= kRollPanelCount;
}
} // namespace

std::optional<int> RollGroup::input(int panel) const
{
    return hasPanel(panel) ? std::optional<int>(inputs[static_cast<std::size_t>(panel - 1)]) : std::nullopt;
}

bool RollGroup::setInput(int panel, int input)
{
    if (!hasPanel(panel))
        return false;
    inputs[static_cast<std::size_t>(panel - 1)] = input;
    return true;
}

RollGroups loadRollGroups(const files::Settings& settings)
{
    RollGroups groups;
    for (int g = 0; g < kRollGroupCount; ++g) {
        RollGroup& group = groups[static_cast<std::size_t>(g)];
        group.enabled = settings.flag({Setting::RollEnable, g});
        group.counter = settings.integer({Setting::RollCounter, g});
        for (int k = 0; k < kRollPanelCount; ++k)
            group.inputs[static_cast<std::size_t>(k)] = settings.integer({Setting::RollInput, g, k});
    }
    return groups;
}

QString storedRollInterval(const files::Settings& settings)
{
    return settings.text(Setting::RollTimeInterval);
}

int rollSeconds(const QString& intervalText)
{
    const std::optional<int> seconds = files::parseDecimal(QStringView(intervalText));
    return seconds && *seconds > 0 ? *seconds : kDefaultRollSeconds;
}

std::chrono::milliseconds rollInterval(const QString& intervalText)
{
    using std::chrono::milliseconds;
    const milliseconds longest(std::numeric_limits<int>::max());
    const auto seconds = std::chrono::seconds(rollSeconds(intervalText));
    // The comparison is made in seconds, before converting, so a huge interval cannot overflow the
    // timer's count. The largest int is 2147483647 ms, or 2147483 whole seconds: 2147482 gives
    // 2147482000 ms, while 2147483 and above give the limit.
    return seconds >= std::chrono::duration_cast<std::chrono::seconds>(longest)
        ? longest
        : std::chrono::duration_cast<milliseconds>(seconds);
}

bool saveRollSettings(files::Settings& settings, const RollGroups& groups, const QString& intervalText, int panelCount)
{
    auto batch = settings.edit();
    // Writes the number that polling would use, not the text typed: "abc" or "0" is stored as 5.
    batch.set(Setting::RollTimeInterval, QString::number(rollSeconds(intervalText)));
    // Inputs of panels beyond this count are not put in the batch, and neither is a group's
    // counter. A negative count writes the ticks and no inputs.
    const int stored = std::clamp(panelCount, 0, kRollPanelCount);
    for (int g = 0; g < kRollGroupCount; ++g) {
        const RollGroup& group = groups[static_cast<std::size_t>(g)];
        batch.set({Setting::RollEnable, g}, group.enabled ? 1 : 0);
        for (int k = 0; k < stored; ++k)
            batch.set({Setting::RollInput, g, k}, group.inputs[static_cast<std::size_t>(k)]);
    }
    return batch.commit();
}

RollPoll::RollPoll(std::vector<int> groups)
    : m_groups(std::move(groups))
{
}

std::optional<RollPoll> RollPoll::ofGroups(const RollGroups& groups)
{
    std::vector<int> ticked;
    for (int g = 0; g < kRollGroupCount; ++g) {
        if (groups[static_cast<std::size_t>(g)].enabled)
            ticked.push_back(g);
    }
    // An empty list must never reach the constructor: next indexes the list and takes a remainder
    // by its size.
    if (ticked.empty())
        return std::nullopt;
    return RollPoll(std::move(ticked));
}

int RollPoll::next()
{
    const int group = m_groups[m_position];
    // Wraps to the start after the last group: with groups 2, 5 and 9 ticked, the calls give 2, 5,
    // 9, 2.
    m_position = (m_position + 1) % m_groups.size();
    return group;
}

void planRollRound(const RollGroup& group, const MatrixContext& context, int panelCount, link::PlanBuilder& plan)
{
    const std::optional<int> type = typeNumberOf(Family::Av, context.row(Family::Av).typePosition);
    if (!type)
        return; // no AV model chosen: nothing to switch with
    // Limiting the loop to the panels a group has is also what allows input(panel) to be
    // dereferenced below without a test.
    const int last = std::min(panelCount, kRollPanelCount);
    for (int panel = 1; panel <= last; ++panel) {
        const int input = *group.input(panel);
        if (input == 0)
            continue;
        routeToPanel(context, *type, static_cast<std::uint16_t>(input), panel).appendTo(plan);
        plan.matrixPause();
    }
}

} // namespace tessara::matrix
