/*
 * Holds the state of one running program: its settings, its four ports, the runner that sends
 * plans, and what is known of the wall. load() replaces the defaults with the stored values, and
 * most setters write their value back through store(). Ports are opened on threads of their own,
 * and openingEnded() takes each result back on the session's thread. Plans pass through submit()
 * to the runner, whose reports come back to commandDone(), which updates the sent wall, and
 * planFinished(), which settles the marks on cells that were not sent.
 */
#include "core/session/session.h"

#include <algorithm>
#include <utility>

namespace tessara::session {

namespace {
constexpr std::array kRoles{
    link::PortRole::Bus, link::PortRole::AvMatrix, link::PortRole::VgaMatrix, link::PortRole::HdmiMatrix};
} // namespace

Session::Session(const QString& dataDir, QObject* parent)
    : QObject(parent)
    , m_dataDir(dataDir)
    , m_settings(m_dataDir.settingsFile())
{
    m_portTable.offerVirtual(true);
    for (const link::PortRole role : kRoles) {
        // The role's number is the index into m_ports, m_openers and m_opening alike.
        auto& port = m_ports[static_cast<std::size_t>(role)];
        // The bytes come on the runner's thread; the wall takes them on the session's.
        port = std::make_unique<link::ComPort>(m_portTable, [this, role](const link::Bytes& bytes) {
            // The bytes are captured by value because the call runs after the port's callback has
            // returned.
            QMetaObject::invokeMethod(
                this,
                [this, role, bytes] {
                    // Set before each apply(), since the matrix settings may have changed since
                    // the last bytes.
                    m_virtualWall.setPreferredModels(configuredModels());
                    m_virtualWall.apply(role, bytes);
                    Q_EMIT virtualWallChanged();
                },
                Qt::QueuedConnection);
        });
        // The runner gets a plain pointer while the session keeps ownership, so the runner has to
        // stop before the ports go.
        m_runner.setPort(role, port.get());
    }
    connect(&m_runner, &link::PlanRunner::finished, this, &Session::planFinished);
    connect(&m_runner, &link::PlanRunner::commandDone, this, &Session::commandDone);
    connect(&m_runner, &link::PlanRunner::portLost, this, &Session::portsChanged);
    connect(&m_runner, &link::PlanRunner::portReopened, this, &Session::portsChanged);
    // The file's defaults until load(), as the commands that read them expect.
    m_signalType = m_settings.integer(files::Setting::SourceSelect);
    m_inputId = m_settings.integer(files::Setting::InputId);
}

bool Session::load()
{
    // A failed load does not end the method: the state is still read from m_settings, and the
    // result tells the caller.
    const bool loaded = m_settings.load();
    StoredState stored = readStoredState(m_settings);
    stored.setUpPorts(m_portTable);
    m_productType = stored.productType;
    m_mergeMode = stored.mergeMode;
    m_matrixRateIndex = stored.matrixRateIndex;
    m_matrixRate = stored.matrixRate;
    m_powerTimer = stored.powerTimer;
    m_currentScene = stored.currentScene;
    m_language = stored.language;
    m_signalType = stored.signalType;
    m_inputId = stored.inputId;
    m_matrix = stored.matrix;
    m_matrixInputNames = std::move(stored.matrixInputNames);
    m_outputs = stored.outputs;
    m_company = std::move(stored.company);
    return loaded;
}

Session::~Session()
{
    // The runner stops first so that nothing is sent to a port being closed. The openers hold
    // references to the ports and to this object, and destroying a joinable std::thread would end
    // the program, so they are joined before the members go.
    m_runner.stop();
    for (auto& port : m_ports)
        port->Close();
    for (std::thread& opener : m_openers) {
        if (opener.joinable())
            opener.join();
    }
}

void Session::store(files::SettingKey key, int value)
{
    // Commits at once. The setters that call this change their member first, so after a failed
    // write the new value still holds for this run.
    checkWritten(m_settings.edit().set(key, value).commit());
}

void Session::refreshPorts()
{
    m_portTable.refresh();
    checkWritten(m_settings.rememberPorts(m_portTable.remembered()));
}

bool Session::checkWritten(bool written, const QString& reason)
{
    // Without a reason of its own, the failure is explained by the settings' last error. The
    // result is passed through for the caller to use.
    if (!written)
        Q_EMIT writeFailed(reason.isEmpty() ? m_settings.error() : reason);
    return written;
}

link::ComPort& Session::portToChange(link::PortRole role)
{
    return *m_ports[static_cast<std::size_t>(role)];
}

const link::ComPort& Session::port(link::PortRole role) const
{
    return *m_ports[static_cast<std::size_t>(role)];
}

link::OpenPorts Session::openPorts() const
{
    link::OpenPorts open;
    // A closed port that reopens on write counts as open, so new plans still include its commands.
    for (const link::PortRole role : kRoles)
        open = open.with(role, port(role).IsOpened() || port(role).reopensOnWrite());
    return open;
}

void Session::openPort(link::PortRole role, int comNumber, int baud)
{
    // A second request during an opening is dropped. This also protects m_openers[index], because
    // assigning to a thread that is still joinable would end the program.
    if (isOpening(role))
        return;
    link::ComPort& port = portToChange(role);
    port.Close();
    const auto index = static_cast<std::size_t>(role);
    m_opening[index] = true;
    // The table is read here: it may be refreshed on this thread while the opener runs.
    const std::string device = m_portTable.deviceFor(comNumber);
    // The result is posted although it is known already, so portOpened comes after openPort() has
    // returned, just as it does with a thread.
    if (device.empty()) { // no device has the number: the port says so at once
        const bool opened = port.Open(comNumber, baud);
        QMetaObject::invokeMethod(
            this, [this, role, opened] { openingEnded(role, opened); }, Qt::QueuedConnection);
    } else {
        // Device and baud are copied into the thread; the port is taken by reference and outlives
        // it, as the destructor joins first.
        m_openers[index] = std::thread([this, role, &port, device, baud] {
            const bool opened = port.OpenDevice(device, baud);
            // Posted to the session's thread because openingEnded() joins this one, and a thread
            // cannot join itself.
            QMetaObject::invokeMethod(
                this, [this, role, opened] { openingEnded(role, opened); }, Qt::QueuedConnection);
        });
    }
    // Announces the start of the opening; openingEnded() emits the signal again for its end.
    Q_EMIT portsChanged();
}

bool Session::isOpening(link::PortRole role) const
{
    return m_opening[static_cast<std::size_t>(role)];
}

void Session::openingEnded(link::PortRole role, bool opened)
{
    const auto index = static_cast<std::size_t>(role);
    // No thread was started when the number had no device. Otherwise posting this call was the
    // thread's last step, so the join hardly waits.
    if (m_openers[index].joinable())
        m_openers[index].join();
    // Cleared before the signals, so a slot that calls openPort() again is not turned away.
    m_opening[index] = false;
    Q_EMIT portsChanged();
    Q_EMIT portOpened(role, opened, opened ? QString() : QString::fromStdString(port(role).lastError()));
}

void Session::closePort(link::PortRole role)
{
    portToChange(role).Close();
    Q_EMIT portsChanged();
}

void Session::checkPortPresent(link::PortRole role)
{
    link::ComPort& checked = portToChange(role);
    // Signals only if a port that counted as open turns out to be gone.
    if (checked.IsOpened() && !checked.CheckPresent())
        Q_EMIT portsChanged();
}

void Session::setProductType(int type)
{
    m_productType = type;
    store(files::Setting::ProductType, type);
    Q_EMIT productTypeChanged();
}

void Session::setMergeMode(int mode)
{
    m_mergeMode = mode;
    store(files::Setting::MergeModeSelect, mode);
}

void Session::setMatrixRate(int index, int rate)
{
    m_matrixRateIndex = index;
    m_matrixRate = rate;
    // One commit for both keys, so that index and rate are written together.
    checkWritten(
        m_settings.edit().set(files::Setting::BaudRateIndex, index).set(files::Setting::BaudRate, rate).commit());
}

void Session::setPowerTimer(const PowerTimer& timer)
{
    // Changes the value in memory and announces it; nothing is written to the settings here.
    m_powerTimer = timer;
    Q_EMIT powerTimerChanged(timer.enabled);
}

void Session::setRollPollingRunning(bool running)
{
    // exchange() returns the old value, so setting the same state again emits nothing.
    if (std::exchange(m_rollPollingRunning, running) != running)
        Q_EMIT pollingChanged();
}

void Session::setScenePollingRunning(bool running)
{
    if (std::exchange(m_scenePollingRunning, running) != running)
        Q_EMIT pollingChanged();
}

void Session::setSignalType(int entry)
{
    m_signalType = entry;
    store(files::Setting::SourceSelect, entry);
}

void Session::setInputId(int id)
{
    m_inputId = id;
    store(files::Setting::InputId, id);
}

link::PlanBuilder Session::newPlan() const
{
    // The builder is given the ports as they stand at this call, so a plan should be begun when it
    // is needed and not kept for later.
    return link::PlanBuilder(openPorts(), m_matrix.delayIndex);
}

// Returns the runner's ticket, or 0 when nothing was queued because the plan was empty or was
// refused. Commands left out for a closed port are reported apart from the queued ones.
quint64 Session::submit(link::Plan plan, const Cause& cause)
{
    for (const link::CellBlock& cells : plan.closedWhenPlanned)
        mark(cells, link::NotSent::PortClosed);
    if (!plan.closedWhenPlanned.empty())
        Q_EMIT notSentChanged();
    // Taken out now, because the signals below need them after the plan itself has been moved to
    // the runner.
    const std::vector<link::PlanStep> closed = std::move(plan.closedCommands);
    const bool windowsOwn = !servesRemoteRequest();
    // The check concerns plans of the program's own windows; those made while serving a remote
    // request skip it, as do plans with nothing to send.
    if (windowsOwn && !plan.empty() && refuseWindowPlan(plan, cause))
        return 0;
    // A plan whose commands were all left out is still announced, under ticket 0.
    if (plan.empty()) {
        if (!closed.empty()) {
            Q_EMIT closedWhenPlanned(closed, cause, 0);
            if (windowsOwn)
                Q_EMIT windowPlanSubmitted(0, int(closed.size()), cause.english);
        }
        return 0;
    }
    // Marks, command count and pause are read before the move into the runner, which leaves the
    // plan unusable here.
    MarksOfPlan marks{{}, plan.closedWhenPlanned};
    for (const link::PlanStep& step : plan.steps) {
        if (!step.shows.empty())
            marks.shown.push_back(step.shows);
    }
    const int commands = plan.commandCount();
    const qint64 pauseMs = plan.totalPause().count();
    const quint64 ticket = m_runner.submit(std::move(plan));
    // Stored only if the plan touches cells; planFinished() ignores tickets it does not find.
    if (!marks.shown.empty() || !marks.closedWhenPlanned.empty())
        m_marksOfPlan[ticket] = std::move(marks);
    if (!closed.empty())
        Q_EMIT closedWhenPlanned(closed, cause, ticket);
    Q_EMIT causeSubmitted(ticket, cause);
    Q_EMIT submitted(ticket, commands, pauseMs, cause.english);
    if (windowsOwn)
        Q_EMIT windowPlanSubmitted(ticket, int(closed.size()), cause.english);
    return ticket;
}

bool Session::refuseWindowPlan(const link::Plan& plan, const Cause& cause)
{
    // With no check installed, or an empty reason from it, the plan may go.
    const QString reason = m_windowPlanCheck ? m_windowPlanCheck() : QString();
    if (reason.isEmpty())
        return false;
    // The refused plan never reaches planFinished(), so its cells are marked here.
    for (const link::PlanStep& step : plan.steps) {
        if (!step.shows.empty())
            mark(step.shows, link::NotSent::Unlogged);
    }
    Q_EMIT notSentChanged();
    Q_EMIT windowPlanRefused(cause, reason);
    return true;
}

std::optional<link::NotSent> Session::notSent(int row, int column) const
{
    // A position outside the largest wall has no mark, and must not reach the array.
    if (row < 0 || row >= files::kMaxWallRows || column < 0 || column >= files::kMaxWallColumns)
        return std::nullopt;
    // Rows lie one after another at full width: row 1, column 0 is at index kMaxWallColumns,
    // whatever the size of the actual wall.
    return m_notSent[static_cast<std::size_t>(row * files::kMaxWallColumns + column)];
}

void Session::mark(const link::CellBlock& cells, std::optional<link::NotSent> why)
{
    // Both edges are inclusive and cut to the array: rows -1 to 2 mark rows 0, 1 and 2, and a
    // block wholly outside marks nothing.
    for (int row = std::max(cells.top, 0); row <= std::min(cells.bottom, files::kMaxWallRows - 1); ++row) {
        for (int column = std::max(cells.left, 0); column <= std::min(cells.right, files::kMaxWallColumns - 1);
             ++column)
            m_notSent[static_cast<std::size_t>(row * files::kMaxWallColumns + column)] = why;
    }
}

// Only what went out: a stopped or stalled plan leaves the panels as its sent part left them.
void Session::commandDone(quint64, const link::CommandDone& done)
{
    if (done.notSent || done.port != link::PortRole::Bus)
        return;
    m_sentWall.apply(done.port, done.bytes);
    Q_EMIT sentWallChanged();
}

// Plans finish in the order they were queued, so the marks end as the last plan for each cell
// left them: what it sent is cleared, what it left out or could not send is marked.
void Session::planFinished(quint64 ticket, const link::PlanReport& report)
{
    const auto found = m_marksOfPlan.find(ticket);
    if (found == m_marksOfPlan.end())
        return;
    // Clearing has to come first. If a plan shows two cells and one could not be sent, both are
    // cleared here and the failed one is marked again below; the other order would wipe that mark.
    for (const link::CellBlock& cells : found->second.shown)
        mark(cells, std::nullopt);
    for (const link::CellBlock& cells : found->second.closedWhenPlanned)
        mark(cells, link::NotSent::PortClosed);
    for (const link::UnsentCells& unsent : report.unsent)
        mark(unsent.cells, unsent.why);
    // Erased last, as the loops above read from the entry.
    m_marksOfPlan.erase(found);
    Q_EMIT notSentChanged();
}

void Session::editWall(const std::function<void(files::SceneSlot&)>& change)
{
    // The change works on the live slot in place and is announced once, however many fields it
    // touches, so related edits belong in one call.
    change(m_live);
    Q_EMIT wallChanged();
}

void Session::setMatrixSettings(const matrix::MatrixSettings& settings)
{
    // Compared after normalising, so settings that differ only in what normalising evens out cause
    // no signal.
    const matrix::MatrixSettings now = matrix::normalised(settings);
    if (now == m_matrix)
        return;
    // Slots get the old settings as the argument and find the new ones already in the session.
    const matrix::MatrixSettings before = m_matrix;
    m_matrix = now;
    Q_EMIT matrixSettingsChanged(before);
}

// Written whatever the name: the key then holds the item's text as the choice shows it.
void Session::setMatrixInputName(int item, const QString& name)
{
    m_matrixInputNames[item] = name;
    checkWritten(m_settings.edit().set({files::Setting::MatrixInputName, item}, name).commit());
}

matrix::MatrixContext Session::matrixContext() const
{
    return matrix::contextOf(m_matrix, openPorts(), m_outputs);
}

std::vector<int> Session::configuredModels() const
{
    std::vector<int> configured;
    for (const matrix::Family family : matrix::kFamilies) {
        // The stored numbers count from 1 and the lookup from 0: number 3 asks for item 2. A
        // family for which the lookup finds nothing is left out, so the list can be shorter than
        // kFamilies.
        const int item = m_matrix.typeNumbers[std::size_t(matrix::indexOf(family))] - 1;
        if (const auto type = matrix::typeNumberOf(family, item))
            configured.push_back(*type);
    }
    return configured;
}

void Session::setAdministrator(bool administrator)
{
    m_administrator = administrator;
    Q_EMIT roleChanged(administrator);
}

void Session::setLanguage(int language)
{
    // Anything but Chinese is stored as English: 7 becomes 1.
    m_language = language == Chinese ? Chinese : English;
    store(files::Setting::LanguageSelect, m_language);
    Q_EMIT languageChanged(m_language);
}

} // namespace tessara::session
