#pragma once

// Matrix roll polling: 25 groups, each naming one AV switcher input per panel (panels 1 to
// 100; input 0 leaves a panel alone), the ticked groups switched onto the wall one after
// another, one interval apart, through the AV switcher.
//
//     RollGroups groups = loadRollGroups(settings);
//     if (auto poll = RollPoll::ofGroups(groups)) {
//         timer.start(rollInterval(intervalText));
//         ... at each tick: planRollRound(groups[poll->next()], context, panels, builder);
//     }

#include "core/files/settings.h"
#include "core/link/plan.h"
#include "core/matrix/switching.h"

#include <QString>

#include <array>
#include <chrono>
#include <optional>
#include <vector>

namespace tessara::matrix {

inline constexpr int kRollGroupCount = 25;
inline constexpr int kRollPanelCount = 100;
inline constexpr int kDefaultRollSeconds = 5;

struct RollGroup {
    bool enabled = false;
    int counter = 0;                           // kept from the settings file; polling does not use it
    std::array<int, kRollPanelCount> inputs{}; // entry n - 1 for panel n

    // The input for a panel; nothing for panel numbers outside 1 to 100.
    [[nodiscard]] std::optional<int> input(int panel) const;
    // False (and nothing changes) for a panel outside 1 to 100.
    bool setInput(int panel, int input);
    void clear() { inputs.fill(0); }
    bool operator==(const RollGroup&) const = default;
};

using RollGroups = std::array<RollGroup, kRollGroupCount>;

// Sections "MatrixRoll0" ... "MatrixRoll24"; missing keys give 0.
RollGroups loadRollGroups(const files::Settings& settings);
// The interval box's text as stored ("Roll_Time_Interval").
QString storedRollInterval(const files::Settings& settings);

// The interval box's seconds: its decimal value, 5 when it holds no positive decimal number.
// An interval of 0 would never tick, which looks like polling that does not work.
int rollSeconds(const QString& intervalText);
// The timer interval for the box, at most what a timer can count.
std::chrono::milliseconds rollInterval(const QString& intervalText);

// The interval (as rollSeconds reads it) and every group: its tick and the inputs of the
// first `panelCount` panels (at most 100, the panels a group has), in one write.
bool saveRollSettings(files::Settings& settings, const RollGroups& groups, const QString& intervalText, int panelCount);

// The order of one polling run, fixed when it starts: the ticked groups in ascending order.
class RollPoll {
public:
    // Nothing when no group is ticked.
    static std::optional<RollPoll> ofGroups(const RollGroups& groups);

    // The group to switch at this tick; the following tick takes the next in the list.
    int next();
    [[nodiscard]] const std::vector<int>& groups() const { return m_groups; }

private:
    explicit RollPoll(std::vector<int> groups);
    std::vector<int> m_groups;
    std::size_t m_position = 0;
};

// One tick: for panels 1 ... panelCount in order, each with an input other than 0, the AV
// switcher routes that input to the panel's AV output, followed by the matrix pause. Panels
// above 100 have no input and get nothing. The chosen AV model comes from the context.
void planRollRound(const RollGroup& group, const MatrixContext& context, int panelCount, link::PlanBuilder& plan);

} // namespace tessara::matrix
