#pragma once

// Shows what the plan runner is doing in the main window's status bar: for work that takes
// longer than a second, the commands sent so far and a Stop button; afterwards, how many
// commands were not sent and why, and that a lost port was connected again.

#include "core/link/planrunner.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <optional>
#include <string>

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

    // Commands left out of a plan because their port was closed when it was built
    // (connected to the session's closedWhenPlanned()): told as those a closed port dropped.
    void leftOut(int commandCount);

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
    void tellNotSent(link::NotSent why, int count, const std::string& portError = {});

    link::PlanRunner& m_runner;
    QStatusBar& m_statusBar;
    std::function<int()> m_language;
    QLabel* m_progress = nullptr;
    QPushButton* m_stop = nullptr;
    QTimer m_noteTimer;
    std::map<quint64, bool> m_watched; // ticket -> shows progress
    // What the note shown now counts: one fault drops the commands of every plan queued
    // behind it, and the note adds them up while it shows.
    std::optional<link::NotSent> m_noteWhy;
    int m_noteCount = 0;
    // The label shows a note rather than the progress: the end of a plan leaves it up.
    bool m_showingNote = false;
};

} // namespace tessara::gui
