#pragma once

// Requests from other programs (a script, a room control system) as one line of text each,
// answered with one line of JSON. A request does what the window's button of the same name
// does, through the same core operations, and its plan queues on the same runner, so the
// bytes of a script and of the operator never interleave.
//
//     status                          ports, wall size, current scene, what is queued
//     scene recall N | scene save N   N = 1 ... 16
//     power on|off [BLOCK]            the block, or the whole wall
//     merge BLOCK SOURCE [--input N]  with --input: merge with matrix linkage, matrix input N
//     unmerge BLOCK
//     source BLOCK SOURCE
//     send HEX                        a raw frame for the bus, for service
//     stop                            drops what is queued and the rest of what is sent
//
// BLOCK is TOP,LEFT,BOTTOM,RIGHT in rows and columns counted from 1; SOURCE is a source name
// of the current product type (as the source list shows it, any case). Answers are
// {"ok":true,...} or {"ok":false,"error":"..."}; a refused request changes nothing.

#include "core/link/plan.h"
#include "core/session/session.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

namespace tessara::control {

// The longest request line, its line end not counted.
inline constexpr qsizetype kMaxRequestBytes = 1024;

// What one request comes to before anything is queued.
struct ControlOutcome {
    QJsonObject answer;
    link::Plan plan; // to queue (may be empty)
    QString cause;   // names the plan where the sending is followed ("Merge")
    bool stop = false;
    int recalledScene = 0; // 1 ... 16 after a recall
};

class ControlProtocol : public QObject {
    Q_OBJECT
public:
    explicit ControlProtocol(session::Session& session, QObject* parent = nullptr);

    // While this says so (a message of the window waits for its answer), requests other than
    // status are refused, not held.
    void setBlockedCheck(std::function<bool()> blocked) { m_blocked = std::move(blocked); }

    // What the request line (without its line end) does: the live wall (announced) and the
    // scene store are changed as the buttons change them; nothing is queued.
    ControlOutcome plan(QByteArrayView line);
    // plan(), then the plan queued (or the runner stopped); the answer line, without its line
    // end.
    QByteArray run(QByteArrayView line);

Q_SIGNALS:
    // A request recalled scene v + 1 (v = 0 ... 15), as a scene button does.
    void sceneRecalled(int v);

private:
    [[nodiscard]] QJsonObject status() const;
    // Each fills the outcome of its verb from the words after it, or throws the refusal.
    void scene(QStringList& words, ControlOutcome& outcome);
    void power(QStringList& words, ControlOutcome& outcome);
    void layout(const QString& verb, QStringList& words, ControlOutcome& outcome);
    void send(const QStringList& words, ControlOutcome& outcome);

    session::Session& m_session;
    std::function<bool()> m_blocked;
    std::map<quint64, QString> m_queued; // ticket -> cause, until the plan has finished
};

// One answer as the line that goes out (compact JSON, no line end).
QByteArray answerLine(const QJsonObject& answer);
QJsonObject errorAnswer(const QString& reason);

} // namespace tessara::control
