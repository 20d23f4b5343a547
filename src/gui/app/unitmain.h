#pragma once

// The main window: the frame that wires the units of the main window together (the port
// panel, the matrix page, the wall commands, the scene controller, the grid and its cell
// painter) and holds the handlers of its own controls: the language, the wall size, the logo
// and the clock. Handlers stay thin: they read controls into values, call the core, and submit
// the plans the core returns through the session.

#include "core/session/session.h"
#include "gui/app/mainwindowui.h"
#include "gui/widgets/texttable.h"

#include <QMainWindow>
#include <QPointer>
#include <QSet>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class QDialog;
class QTimer;

namespace tessara::users {
class WindowAudit;
}

namespace tessara::schedule {
class Scheduler;
}

namespace tessara::app {
class Polling;
}

namespace tessara::mqtt {
class MqttService;
}

namespace tessara::session {
class CommandMonitor;
}

namespace tessara::gui {

class CommandMonitorWindow;
class MatrixPage;
class PortPanel;
class SceneController;
class ScheduleWindow;
class SendProgress;
class TFormTitlSet;
class TModePreset;
class WallCellPainter;

// The class and handler names follow the behaviour tables.
class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormMain(session::Session& session, QWidget* parent = nullptr);
    // Saves the wall as the last state.
    ~TFormMain() override;

    [[nodiscard]] session::Session& session() { return m_session; }
    [[nodiscard]] const session::Session& session() const { return m_session; }
    [[nodiscard]] const files::WallScene& wallScene() const { return m_session.wall(); }
    [[nodiscard]] int productType() const { return m_session.productType(); }
    [[nodiscard]] bool matrixLinkageOn() const { return m_session.matrixSettings().linkageOn; }
    // What the status bar shows of the commands being sent (empty when nothing).
    [[nodiscard]] QString sendingText() const;
    // At a first start without a serial port: offers the virtual wall, and shows it when taken.
    void offerVirtualWall();
    // A scene speed button: recalls scene v + 1 (v = 0 ... 15).
    void SpeedButtonSense(int v);
    // Takes requests of other programs on the control socket (and TCP when set up); what
    // keeps it from doing so shows in the status bar and on stderr.
    void startControl();
    // Ends the sending and keeps the wall for the next start, once; false when it could not be
    // kept (said on stderr). The destructor does it when nobody did before.
    bool keepLastState();
    // Opens every window that a menu item or a button opens, as if each were used, for the
    // tools that show them all.
    void openEveryWindow();

protected:
    void closeEvent(QCloseEvent* event) override;
    // The logo is a picture that works as a link.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildConnections();
    void createWindows();
    using WindowFactory = std::function<QDialog*()>;
    void connectOpening(
        std::initializer_list<QObject*> controls, const WindowFactory& build, void (*present)(QDialog&));
    // The command monitor's window, built the first time it is asked for.
    CommandMonitorWindow& commandsWindow();
    // reportMissing: a missing picture is told in a box.
    void loadLogo(bool reportMissing);
    void showRole();
    void showPolling();
    // The MQTT bridge's connection, in the status bar; hidden while the program is on no broker.
    void showMqtt();
    void applyAccessRules();

    // Language
    void chinese_select_clicek();
    void english_select_click();
    void ToolButton5Click();
    void setLanguage(int language);
    void UpdateUnitMainUI();

    // Wall grid
    void btnMatrixSetClick();
    void showWall();
    void PopupMenuPopup(const QPoint& position);

    // A failed write, told once for each reason: a folder that stays read-only would
    // otherwise answer every click with the same message.
    void reportWriteFailure(const TextPair& text, const QString& reason);
    void reportRefusedPlan(const session::Cause& cause, const QString& reason);
    // In the status bar and the log each time, in a box once for each reason.
    void report(const QString& message, const QString& reason);

    void ModeSetClick();
    void Image_show_logoClick();
    void ToolButton11Click();
    void TimerTimer();

    session::Session& m_session;
    MainWindowUi m_ui;
    std::unique_ptr<WallCellPainter> m_cellPainter;
    PortPanel* m_ports = nullptr;
    MatrixPage* m_matrix = nullptr;
    SceneController* m_scenes = nullptr;
    app::Polling* m_polling = nullptr; // scene and matrix roll polling, the roll groups
    SendProgress* m_sending = nullptr;
    TModePreset* m_preset = nullptr;
    TFormTitlSet* m_titleSet = nullptr;         // once it has been opened
    ScheduleWindow* m_schedule = nullptr;       // once it has been opened
    schedule::Scheduler* m_scheduler = nullptr; // once the ways in from outside run
    QTimer* m_clock = nullptr;
    std::vector<std::function<void()>> m_openers; // one for each window a control opens
    mqtt::MqttService* m_mqtt = nullptr;
    QSet<QString> m_reported; // the reasons a box has told
    std::optional<bool> m_lastStateKept;
    // A member, not a child: it goes before the remote services whose log it writes to.
    std::unique_ptr<users::WindowAudit> m_windowAudit;
    // Records every command from the start; its window is built when first opened.
    std::unique_ptr<session::CommandMonitor> m_commands;
    QPointer<CommandMonitorWindow> m_commandsWindow;
};

} // namespace tessara::gui
