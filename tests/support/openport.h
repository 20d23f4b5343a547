#pragma once

// Opens a session's port and waits for the opening to end, as a test needs it before sending.

#include "core/session/session.h"

#include <QSignalSpy>

namespace tessara::test {

inline bool openPortNow(session::Session& session, link::PortRole role, int comNumber, int baud)
{
    QSignalSpy opened(&session, &session::Session::portOpened);
    session.openPort(role, comNumber, baud);
    return (!opened.isEmpty() || opened.wait(10000)) && opened.first().at(1).toBool();
}

} // namespace tessara::test
