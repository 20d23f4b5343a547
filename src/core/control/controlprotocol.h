#pragma once

// Requests from other programs (a script, a room control system) as one line of text each,
// answered with one line of JSON. A request does what the window's button of the same name
// does, through the same core operations, and its plan queues on the same runner, so the
// bytes of a script and of the operator never interleave.
//
//     status                          ports, wall size, current scene, source names, what is
//                                     queued, polling
//     scene recall N | scene save N   N = 1 ... 16
//     power on|off [BLOCK]            the block, or the whole wall
//     merge BLOCK SOURCE [--input N]  with --input: merge with matrix linkage, matrix input N
//     unmerge BLOCK
//     source BLOCK SOURCE
//     send HEX                        a raw frame for the bus, for service
//     stop                            drops what is queued and the rest of what is sent
//     scene-polling on|off            scene roll polling with the stored list and interval
//     roll-polling on|off             matrix roll polling of the ticked roll groups, stored interval
//
// BLOCK is TOP,LEFT,BOTTOM,RIGHT in rows and columns counted from 1; SOURCE is a source name
// of the current product type (as the source list shows it, any case). Answers are
// {"ok":true,...} or {"ok":false,"error":"..."}; a refused request changes nothing.
//
// status, stop and the polling switches answer at once (a polling refused because the other
// runs or nothing is ticked says so). The requests that send (scene, power, merge, unmerge, source,
// send) answer when their plan is queued: {"ok":true,"commands":N,"ticket":T,"queued":true}.
// Ended by the word --wait, such a request answers when its plan has finished instead, with
// "sent" and "notSent"; ok is true only when every command went out, else the error says why
// ("2 stopped, 1 port closed"). A request whose commands cannot go out at all because their
// port is closed answers ok:false with "notSent" at once, wait or not.
//
// A viewer may only ask status. Each request that can send is written to the audit log, when
// one is given, with its counts once its plan has finished (before the answer of a --wait).

#include "core/link/plan.h"
#include "core/session/session.h"
#include "core/users/auditlog.h"
#include "core/users/roles.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace tessara::app {
class Polling;
}

namespace tessara::control {

// The longest request line, its line end not counted.
inline constexpr qsizetype kMaxRequestBytes = 1024;

// What one request comes to before anything is queued.
struct ControlOutcome {
    QJsonObject answer;
    link::Plan plan;      // to queue (may be empty)
    session::Cause cause; // names the plan where the sending is followed ("Merge")
    bool stop = false;
    bool atOnce = false;   // done while planned: nothing to queue, the answer as it stands
    bool wait = false;     // answer when the plan has finished
    bool sends = false;    // a request that can send: audited
    int recalledScene = 0; // 1 ... 16 after a recall
    bool dryRun = false;   // from preview(): nothing was changed
    // The live wall as the request leaves it (after a preview: as it would leave it).
    std::optional<files::WallScene> wallAfter;
};

// Who asks, and which way.
struct Caller {
    users::Channel channel = users::Channel::ControlSocket;
    QString name; // the token's name, or the desktop user on the local socket
    users::Role role = users::Role::Operator;
};

// Takes the answer line (without its line end) of one request, at once or later.
using Reply = std::function<void(const QByteArray&)>;

class ControlProtocol : public QObject {
    Q_OBJECT
public:
    explicit ControlProtocol(session::Session& session, QObject* parent = nullptr);

    // While this says so (a message of the window waits for its answer), requests other than
    // status are refused, not held. It is asked from other threads too.
    void setBlockedCheck(std::function<bool()> blocked) { m_blocked = std::move(blocked); }
    [[nodiscard]] bool blocked() const { return m_blocked && m_blocked(); }

    // The polling the polling switches drive; without one they are refused.
    void setPolling(app::Polling* polling);

    // Where the requests that can send are logged; nothing logged without one.
    void setAuditLog(users::AuditLog* audit) { m_audit = audit; }
    // Writes a row to the audit log, when there is one; a failure goes to the log.
    void audit(const users::AuditRow& row);

    // What the request line (without its line end) does for a caller of that role: the live
    // wall (announced) and the scene store are changed as the buttons change them; nothing is
    // queued.
    ControlOutcome plan(QByteArrayView line, users::Role role = users::Role::Operator);
    // What plan() would give, with nothing changed: the live wall, the current scene, the
    // matrix settings and the scene store stay as they are; wallAfter shows the wall as the
    // request would leave it. Nothing is audited or queued.
    ControlOutcome preview(QByteArrayView line, users::Role role = users::Role::Operator);
    // plan(), then the plan queued (or the runner stopped); reply gets the answer line, at once
    // or, for a --wait, when the plan has finished (on this object's thread).
    // A cause given replaces the request's own where the sending is followed ("Schedule: Morning").
    void run(QByteArrayView line, const Caller& caller, Reply reply, const session::Cause& cause = {});
    // run() for the desktop user; the answer given at once (empty for a --wait).
    QByteArray run(QByteArrayView line);
    // Why the line is no request this protocol would take, or empty when it is one; nothing is
    // changed or queued. The verb is checked, and the source names against the current product
    // type; the rest when it is sent.
    [[nodiscard]] QString check(const QString& line) const;
    // A request served outside this protocol (the schedule's): the handler gets the words after
    // the verb and returns the answer (errorAnswer() for a refusal). It queues nothing; a caller
    // must be allowed to send.
    using Handler = std::function<QJsonObject(const QStringList& words)>;
    void addRequest(const QString& verb, Handler handler);
    // The answer to status as this object's thread last published it (it does so on every
    // change of what status tells), safe to ask from any thread.
    [[nodiscard]] QByteArray statusLine() const;

Q_SIGNALS:
    // A request recalled scene v + 1 (v = 0 ... 15), as a scene button does.
    void sceneRecalled(int v);

private:
    // One request of the grammar: a new verb is a row of verbs().
    struct Verb {
        const char* name;
        users::RequestKind kind;
        // Fills the outcome from the words after the verb, or throws the refusal.
        void (ControlProtocol::*handler)(const QString& verb, QStringList& words, ControlOutcome& outcome);
    };
    static const std::vector<Verb>& verbs();
    [[nodiscard]] QString requestNames() const;

    // A queued plan whose end someone waits for: its audit row, and the reply of a --wait.
    struct Pending {
        users::AuditRow row;
        int closed = 0; // commands left out when it was planned: their port was closed
        Reply reply;
    };

    ControlOutcome outcomeOf(QByteArrayView line, users::Role role, bool dryRun);
    [[nodiscard]] QJsonObject status() const;
    void statusVerb(const QString& verb, QStringList& words, ControlOutcome& outcome);
    void stopVerb(const QString& verb, QStringList& words, ControlOutcome& outcome);
    void scene(const QString& verb, QStringList& words, ControlOutcome& outcome);
    void power(const QString& verb, QStringList& words, ControlOutcome& outcome);
    void layout(const QString& verb, QStringList& words, ControlOutcome& outcome);
    void send(const QString& verb, QStringList& words, ControlOutcome& outcome);
    void pollingVerb(const QString& verb, QStringList& words, ControlOutcome& outcome);
    void finished(quint64 ticket, const link::PlanReport& report);
    void publishStatus();

    session::Session& m_session;
    std::function<bool()> m_blocked;
    users::AuditLog* m_audit = nullptr;
    app::Polling* m_polling = nullptr;
    std::map<quint64, QString> m_queued; // ticket -> cause, until the plan has finished
    std::map<QString, Handler> m_added;
    std::map<quint64, Pending> m_pending; // the plans of this protocol's requests
    mutable std::mutex m_statusMutex;
    std::array<QByteArray, 2> m_statusLines; // while no message waits, and while one does
};

// The answer to a plan that has finished: ok when every command went out.
QJsonObject finishedAnswer(const users::AuditRow& row, quint64 ticket);

// One answer as the line that goes out (compact JSON, no line end).
QByteArray answerLine(const QJsonObject& answer);
QJsonObject errorAnswer(const QString& reason);

} // namespace tessara::control
