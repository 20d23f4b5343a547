#pragma once

// The requests a schedule entry may hold, and what the schedule needs to know of them: which
// kind of state they set, so that two entries of one minute that contradict each other are
// caught, and a missed one can be caught up on after a stop.

#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace tessara::schedule {

// Why the request line cannot be a schedule entry's action, or empty when it can.
using ActionCheck = std::function<QString(const QString& action)>;

// The shapes of the requests a schedule may fire: scene recall N, power on|off [BLOCK],
// merge BLOCK SOURCE [--input N], unmerge BLOCK, source BLOCK SOURCE, scene-polling on|off,
// roll-polling on|off (BLOCK = TOP,LEFT,BOTTOM,RIGHT). Source names are not known here. The
// program passes the control grammar's own check instead, which also knows the product's
// sources; this one serves where no session stands behind the schedule (tessara-ctl).
QString checkActionWords(const QString& action);

enum class ActionKind {
    Power,
    Scene,
    Other,
};

struct ActionShape {
    ActionKind kind = ActionKind::Other;
    bool powerOn = false;
    std::optional<std::array<int, 4>> block; // power: the block, or the whole wall
    int scene = 0;                           // scene recall: 1 ... 16
};

// What kind of state the request sets; Other for anything that is not a power or scene recall
// request of the shapes above.
ActionShape actionShape(const QString& action);

// True when the two cannot both be applied in the same minute without the order deciding the
// outcome: power on and off on blocks that share a panel, or the recalls of different scenes.
bool contradicts(const ActionShape& a, const ActionShape& b);

// The operations an entry can be given in the schedule window, in the order it offers them.
enum class Operation {
    SceneRecall,
    PowerOn,
    PowerOff,
    Merge,
    Unmerge,
    Source,
    ScenePollingOn,
    ScenePollingOff,
    RollPollingOn,
    RollPollingOff,
};
inline constexpr int kOperationCount = 10;

// A request taken apart into what the window's controls hold: the block text as typed, the
// source name, the matrix input of a merge (0: none).
struct ActionParts {
    Operation operation = Operation::SceneRecall;
    int scene = 1;
    QString block;
    QString source;
    int input = 0;
};

// The request line of the parts; the parts an operation does not use are left out.
QString actionLine(const ActionParts& parts);
// The parts of a request line of the shapes above; nullopt for any other line.
std::optional<ActionParts> actionParts(const QString& action);

} // namespace tessara::schedule
