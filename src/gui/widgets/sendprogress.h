#pragma once

// Shows what the plan runner is doing in the main window's status bar: for work that takes
// longer than a second, the commands sent so far and a Stop button; afterwards, how many
// commands were not sent and why.

#include "core/link/planrunner.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <map>

class QLabel;
class QPushButton;
class QStatusBar;

namespace tessara::gui {

class SendProgress : public QObject {
    Q_OBJECT
public:
    // language() is asked each time a text is shown.
    SendProgress(link::PlanRunner& runner, QStatusBar& statusBar, std::function<int()> language);

    // Follows a plan that was submitted to the runner (connected to the session's submitted()).
    void watch(quint64 ticket, int commandCount, qint64 pauseMs);

    // Captions the Stop button in the current language, also while it is hidden, so that it
    // is never without a name.
    void applyLanguage();

    // What the status bar shows of the sending now (empty when nothing).
    [[nodiscard]] QString shownText() const;

    static constexpr link::Millis kShowProgressAfter{1000};

private:
    void onProgress(quint64 ticket, int commandsDone, int commandCount);
    void onFinished(quint64 ticket, link::PlanReport report);
    void showIdle();
    void showNote(const QString& text);

    link::PlanRunner& m_runner;
    QStatusBar& m_statusBar;
    std::function<int()> m_language;
    QLabel* m_progress = nullptr;
    QPushButton* m_stop = nullptr;
    QTimer m_noteTimer;
    std::map<quint64, bool> m_watched; // ticket -> shows progress
};

} // namespace tessara::gui
