#include "core/session/session.h"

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
    for (const link::PortRole role : kRoles) {
        auto& port = m_ports[static_cast<std::size_t>(role)];
        port = std::make_unique<link::TSerialPort>(m_portTable);
        m_runner.setPort(role, port.get());
    }
}

Session::~Session()
{
    m_runner.stop();
    for (auto& port : m_ports)
        port->Close();
}

void Session::store(files::SettingKey key, int value)
{
    checkWritten(m_settings.edit().set(key, value).commit());
}

bool Session::checkWritten(bool written, const QString& reason)
{
    if (!written)
        Q_EMIT writeFailed(reason.isEmpty() ? m_settings.error() : reason);
    return written;
}

link::TSerialPort& Session::port(link::PortRole role)
{
    return *m_ports[static_cast<std::size_t>(role)];
}

const link::TSerialPort& Session::port(link::PortRole role) const
{
    return *m_ports[static_cast<std::size_t>(role)];
}

link::OpenPorts Session::openPorts() const
{
    link::OpenPorts open;
    for (const link::PortRole role : kRoles)
        open = open.with(role, port(role).IsOpened());
    return open;
}

void Session::announcePorts()
{
    Q_EMIT portsChanged();
}

link::PlanBuilder Session::newPlan() const
{
    return link::PlanBuilder(openPorts(), m_matrix.delayIndex);
}

quint64 Session::submit(link::Plan plan, const QString& cause)
{
    if (plan.empty())
        return 0;
    const int commands = plan.commandCount();
    const qint64 pauseMs = plan.totalPause().count();
    const quint64 ticket = m_runner.submit(std::move(plan));
    Q_EMIT submitted(ticket, commands, pauseMs, cause);
    return ticket;
}

void Session::announceWall()
{
    Q_EMIT wallChanged();
}

void Session::setMatrixSettings(const matrix::MatrixSettings& settings)
{
    if (settings == m_matrix)
        return;
    const matrix::MatrixSettings before = m_matrix;
    m_matrix = settings;
    Q_EMIT matrixSettingsChanged(before);
}

matrix::MatrixContext Session::matrixContext() const
{
    return matrix::contextOf(m_matrix, openPorts(), m_outputs);
}

void Session::setAdministrator(bool administrator)
{
    m_administrator = administrator;
    Q_EMIT roleChanged(administrator);
}

void Session::setLanguage(int language)
{
    m_language = language == Chinese ? Chinese : English;
    Q_EMIT languageChanged(m_language);
}

} // namespace tessara::session
