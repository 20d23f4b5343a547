#pragma once

// What every window of one run shares: the data directory and its settings, the port table
// and the four ports, the plan runner, the live wall state, the matrix settings and output
// table, the role and the language. Windows are built with the session and talk to each other
// only through it. Its setters store what the settings file keeps and announce the change by a
// signal, and each window shows it.
//
//     session::Session session(dataDir);
//     session.load(); // before the windows are built

#include "core/files/datadir.h"
#include "core/files/sceneslot.h"
#include "core/files/settings.h"
#include "core/link/comport.h"
#include "core/link/planrunner.h"
#include "core/link/porttable.h"
#include "core/matrix/matrixsettings.h"
#include "core/matrix/outputtable.h"
#include "core/matrix/virtualwall.h"
#include "core/session/bilingual.h"
#include "core/session/language.h"
#include "core/session/storedstate.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace tessara::session {

class Session : public QObject {
    Q_OBJECT
public:
    explicit Session(const QString& dataDir, QObject* parent = nullptr);
    // Stops the runner and closes every port.
    ~Session() override;

    // Reads the settings file and takes what it holds for the run (readStoredState). Called
    // once, before the windows are built: it announces nothing. False when the file exists but
    // cannot be read (settings().error() says why); every value then has its default.
    bool load();

    [[nodiscard]] const files::DataDir& dataDir() const { return m_dataDir; }
    [[nodiscard]] files::Settings& settings() { return m_settings; }
    [[nodiscard]] const files::Settings& settings() const { return m_settings; }
    // A settings file that cannot be written leaves the change in force for this run only,
    // and says so (writeFailed).
    void store(files::SettingKey key, int value);
    // Reports a write of the settings file or the scene store that failed (writeFailed with
    // the reason, for the settings file the reason its last commit gave). Returns written.
    bool checkWritten(bool written, const QString& reason = {});

    [[nodiscard]] link::PortTable& portTable() { return m_portTable; }
    // Lists the machine's ports anew; the numbers given to adapters seen for the first time are
    // kept in the settings file, so that they keep them in later runs.
    void refreshPorts();
    [[nodiscard]] const link::ComPort& port(link::PortRole role) const;
    // Opens the role's port on COM comNumber, closing what it had open, on a thread of its own:
    // a device server that does not answer holds no window. Announces the start and the end
    // (portsChanged) and the result (portOpened). Ignored while that port is opening.
    void openPort(link::PortRole role, int comNumber, int baud);
    [[nodiscard]] bool isOpening(link::PortRole role) const;
    // Cuts an opening short too (it then fails).
    void closePort(link::PortRole role);
    // An open port whose device has gone is announced (portsChanged).
    void checkPortPresent(link::PortRole role);
    // What the ports opened on the virtual wall have sent to it (virtualWallChanged).
    [[nodiscard]] const matrix::VirtualWall& virtualWall() const { return m_virtualWall; }
    [[nodiscard]] link::OpenPorts openPorts() const;

    [[nodiscard]] link::PlanRunner& runner() { return m_runner; }
    // A plan builder for the ports open now and the delay index of the matrix settings.
    [[nodiscard]] link::PlanBuilder newPlan() const;
    // Queues the plan on the runner behind what is queued; cause names the operation for
    // whoever follows the sending ("Merge", "Scene 3 recall"), in both languages or as one text
    // shown as it is. An empty plan is not queued: 0.
    quint64 submit(link::Plan plan, const Cause& cause);

    // Marks the span in which a way in from outside serves one request: the plans it submits
    // and the settings it writes meanwhile are its own to put in the audit log, so that they
    // are not taken for the window's.
    class RemoteRequest {
    public:
        explicit RemoteRequest(Session& session)
            : m_session(session)
        {
            ++m_session.m_remoteRequests;
        }
        ~RemoteRequest() { --m_session.m_remoteRequests; }
        RemoteRequest(const RemoteRequest&) = delete;
        RemoteRequest& operator=(const RemoteRequest&) = delete;

    private:
        Session& m_session;
    };
    [[nodiscard]] bool servesRemoteRequest() const { return m_remoteRequests > 0; }
    // Why a plan of the window's own may not be queued now (empty: it may). A refused plan is
    // not queued; the cells it would have shown are marked Unlogged (windowPlanRefused).
    void setWindowPlanCheck(std::function<QString()> refusal) { m_windowPlanCheck = std::move(refusal); }

    // The wall as the program believes it to be, with the matrix part of the last scene.
    [[nodiscard]] const files::SceneSlot& live() const { return m_live; }
    [[nodiscard]] const files::WallScene& wall() const { return m_live.scene; }
    // Makes the change to the live wall (cells or size) and announces it (wallChanged) so that
    // grids repaint. A change that throws is not announced.
    void editWall(const std::function<void(files::SceneSlot&)>& change);
    // The matrix part a scene save captured in the live state; no grid shows it, so it is not
    // announced.
    void setLiveLink(const files::SceneMatrixLink& link) { m_live.link = link; }
    // Why the last command for a cell of the live wall did not reach it; nothing when it did.
    // A cell stays marked until a later command for it goes out.
    [[nodiscard]] std::optional<link::NotSent> notSent(int row, int column) const;
    // What the bus commands that went out so far have sent each panel of the live wall, as the
    // boxes would take them: whether it is powered and frozen, besides its source. Fed as each
    // command leaves (sentWallChanged), so commands stopped or never sent change nothing.
    [[nodiscard]] const matrix::VirtualWall& sentWall() const { return m_sentWall; }
    // The main grid's selection: what the commands "to the selection" address.
    [[nodiscard]] const link::CellBlock& selection() const { return m_selection; }
    void setSelection(const link::CellBlock& block) { m_selection = block; }
    // The region bytes of the selection on the live wall.
    [[nodiscard]] link::Region selectionRegion() const { return files::regionOf(m_selection, m_live.scene); }

    [[nodiscard]] const matrix::MatrixSettings& matrixSettings() const { return m_matrix; }
    // Takes the settings normalised (matrix::normalised) and announces a change
    // (matrixSettingsChanged).
    void setMatrixSettings(const matrix::MatrixSettings& settings);
    // The names given to items of the matrix input choice (0 ...); an item not named shows its
    // number.
    [[nodiscard]] const std::map<int, QString>& matrixInputNames() const { return m_matrixInputNames; }
    void setMatrixInputName(int item, const QString& name);
    [[nodiscard]] const matrix::MatrixOutputTable& outputs() const { return m_outputs; }
    void setOutputs(const matrix::MatrixOutputTable& outputs) { m_outputs = outputs; }
    // What the switch operations read now: the matrix settings, the open ports, the outputs.
    [[nodiscard]] matrix::MatrixContext matrixContext() const;
    // The switcher models the matrix settings name, for reading their commands back.
    [[nodiscard]] std::vector<int> configuredModels() const;

    [[nodiscard]] int productType() const { return m_productType; }
    // Stores the type and announces it (productTypeChanged): source lists and grids are rebuilt.
    void setProductType(int type);
    // The boxes' irregular merge mode (0 or 1): while it is 1 the grid offers irregular merge.
    [[nodiscard]] int mergeMode() const { return m_mergeMode; }
    void setMergeMode(int mode);
    // The index (0 ... 9) of the dedicated matrix ports' rate, and the rate itself.
    [[nodiscard]] int matrixRateIndex() const { return m_matrixRateIndex; }
    [[nodiscard]] int matrixRate() const { return m_matrixRate; }
    void setMatrixRate(int index, int rate);
    // The PC's own power timer: powers the whole wall on and off at these times of day.
    [[nodiscard]] const PowerTimer& powerTimer() const { return m_powerTimer; }
    // Announces the change with powerTimerChanged. Not stored: a product choice stops the timer
    // for this run and keeps the stored switch (system::switchPowerTimer stores).
    void setPowerTimer(const PowerTimer& timer);
    // The source group's signal-type entry and input ID, as the main window's choices show them.
    [[nodiscard]] int signalType() const { return m_signalType; }
    void setSignalType(int entry);
    [[nodiscard]] int inputId() const { return m_inputId; }
    void setInputId(int id);
    // The company line under the logo.
    [[nodiscard]] const QString& company() const { return m_company; }
    // The scene (1 ... 17) the last load or save concerned; Ctrl+S saves to it.
    [[nodiscard]] int currentScene() const { return m_currentScene; }
    void setCurrentScene(int n)
    {
        m_currentScene = n;
        Q_EMIT currentSceneChanged(n);
    }
    // A scene save has stored scene n (1 ... 16) (sceneSaved).
    void announceSceneSaved(int n) { Q_EMIT sceneSaved(n); }
    // Scene n's stored name was changed (sceneRenamed).
    void announceSceneRenamed(int n) { Q_EMIT sceneRenamed(n); }
    // Scene roll polling and matrix roll polling exclude each other; app::Polling runs them and
    // sets these (pollingChanged).
    [[nodiscard]] bool rollPollingRunning() const { return m_rollPollingRunning; }
    void setRollPollingRunning(bool running);
    [[nodiscard]] bool scenePollingRunning() const { return m_scenePollingRunning; }
    void setScenePollingRunning(bool running);

    [[nodiscard]] bool isAdministrator() const { return m_administrator; }
    void setAdministrator(bool administrator);
    // The user logged in at the window by name and password; empty while nobody is (the desktop
    // user then answers for what the window does).
    [[nodiscard]] const QString& windowUser() const { return m_windowUser; }
    void setWindowUser(const QString& name) { m_windowUser = name; }
    [[nodiscard]] int language() const { return m_language; }
    // Stores the language and announces it (languageChanged); any value but Chinese is English.
    void setLanguage(int language);

Q_SIGNALS:
    void roleChanged(bool administrator);
    void languageChanged(int language);
    void portsChanged();
    // An opening begun by openPort() has ended; when it failed, error says why.
    void portOpened(tessara::link::PortRole role, bool opened, const QString& error);
    void virtualWallChanged();
    void wallChanged();
    void productTypeChanged();
    // The current scene (1 ... 16) was set.
    void currentSceneChanged(int n);
    // Scene n was stored in the scene store.
    void sceneSaved(int n);
    void sceneRenamed(int n);
    void powerTimerChanged(bool enabled);
    // Scene roll polling or matrix roll polling started or stopped.
    void pollingChanged();
    // Cells were marked as not sent, or their marks cleared: grids repaint.
    void notSentChanged();
    // A bus command went out and sentWall() took it: grids repaint.
    void sentWallChanged();
    // The matrix settings changed; `before` is what they were.
    void matrixSettingsChanged(const tessara::matrix::MatrixSettings& before);
    // A file could not be written; the file on disk is as it was. reason names it and why.
    void writeFailed(const QString& reason);
    // A plan was queued: its ticket, its commands (steps with bytes), its pauses in ms, its
    // cause in English (for records and replies, which stay in one language).
    void submitted(quint64 ticket, int commandCount, qint64 pauseMs, const QString& cause);
    // The same plan's cause in both languages, just before submitted(), for what the operator reads.
    void causeSubmitted(quint64 ticket, const tessara::session::Cause& cause);
    // Commands of a plan being submitted that were left out: their port was closed. ticket is
    // the plan's, or 0 when nothing of it was queued.
    void closedWhenPlanned(
        const std::vector<tessara::link::PlanStep>& commands, const tessara::session::Cause& cause, quint64 ticket);
    // A plan of the window's own (submitted outside a remote request): queued (ticket), or not
    // queued because all its commands were left out (ticket 0); closed counts those left out.
    void windowPlanSubmitted(quint64 ticket, int closed, const QString& cause);
    // A plan of the window's own was not queued: reason says why (setWindowPlanCheck).
    void windowPlanRefused(const tessara::session::Cause& cause, const QString& reason);

private:
    // What one queued plan does to the not-sent marks when it has finished.
    struct MarksOfPlan {
        std::vector<link::CellBlock> shown;
        std::vector<link::CellBlock> closedWhenPlanned;
    };
    [[nodiscard]] link::ComPort& portToChange(link::PortRole role);
    void planFinished(quint64 ticket, const link::PlanReport& report);
    void commandDone(quint64 ticket, const link::CommandDone& done);
    void mark(const link::CellBlock& cells, std::optional<link::NotSent> why);
    // Refuses a plan of the window's own when the check says so; true when refused.
    bool refuseWindowPlan(const link::Plan& plan, const Cause& cause);
    void openingEnded(link::PortRole role, bool opened);

    files::DataDir m_dataDir;
    files::Settings m_settings;
    link::PortTable m_portTable;
    std::array<std::unique_ptr<link::ComPort>, link::kPortRoleCount> m_ports;
    // The thread opening each port, joined when its opening has ended.
    std::array<std::thread, link::kPortRoleCount> m_openers;
    std::array<bool, link::kPortRoleCount> m_opening{};
    matrix::VirtualWall m_virtualWall;
    matrix::VirtualWall m_sentWall;
    link::PlanRunner m_runner;
    files::SceneSlot m_live = files::defaultLiveState();
    link::CellBlock m_selection = link::CellBlock::cell(0, 0);
    std::array<std::optional<link::NotSent>, files::kMaxWallRows * files::kMaxWallColumns> m_notSent{};
    std::map<quint64, MarksOfPlan> m_marksOfPlan;
    matrix::MatrixSettings m_matrix;
    std::map<int, QString> m_matrixInputNames;
    matrix::MatrixOutputTable m_outputs;
    int m_productType = 0;
    int m_mergeMode = 0;
    int m_matrixRateIndex = 3;
    int m_matrixRate = 0;
    PowerTimer m_powerTimer;
    int m_signalType = 0;
    int m_inputId = 0;
    QString m_company;
    int m_currentScene = 1;
    bool m_rollPollingRunning = false;
    bool m_scenePollingRunning = false;
    bool m_administrator = false;
    QString m_windowUser;
    std::function<QString()> m_windowPlanCheck;
    int m_remoteRequests = 0;
    int m_language = English;
};

} // namespace tessara::session
