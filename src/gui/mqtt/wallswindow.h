#pragma once

// The walls window: every wall on the broker of [Mqtt] (its site, name, whether it is online,
// its current scene and power, whether it takes commands), and on a wall that takes commands
// a scene recall or power on and off, sent to its .../cmd with the wall's answer shown. It
// watches the broker while it is open.

#include "core/mqtt/wallswatcher.h"

#include "gui/widgets/sessiondialog.h"

#include <QTimer>

#include <memory>

class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace tessara::gui {

class WallsWindow : public SessionDialog {
    Q_OBJECT
public:
    // How long an answer may take before the window says none came.
    static constexpr int kAnswerWaitMs = 15000;

    WallsWindow(session::Session& session, QWidget* parent);
    ~WallsWindow() override;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    // What the last request came to, for the line under the table.
    enum class Outcome { None, Waiting, NotSent, Done, Refused, NoAnswer };

    void buildControls();
    void applyLanguage(int language) override;
    void FormShow() override;
    void showWalls();
    void showStatus();
    void showOutcome();
    void updateButtons();
    void send(const QString& request);
    void answered(const QString& id, const QString& answer, bool taken);
    [[nodiscard]] const mqtt::WallEntry* selectedWall() const;

    std::unique_ptr<mqtt::WallsWatcher> m_watcher;
    QString m_brokerName; // HOST:PORT
    QString m_brokerError;
    std::vector<mqtt::WallEntry> m_walls;
    QTableWidget* m_table = nullptr;
    QSpinBox* m_scene = nullptr;
    QPushButton* m_recall = nullptr;
    QPushButton* m_powerOn = nullptr;
    QPushButton* m_powerOff = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_outcomeLabel = nullptr;
    QTimer m_answerWait;
    Outcome m_outcome = Outcome::None;
    QString m_pendingId;
    QString m_request;
    QString m_target; // SITE/WALL
    QString m_reason;
};

} // namespace tessara::gui
