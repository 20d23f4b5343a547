#include "gui/link/portpanel.h"

#include "gui/link/portpaneltexts.h"
#include "gui/widgets/commontexts.h"
#include "gui/widgets/messagebox.h"

#include <QCheckBox>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace tessara::gui {

namespace {
constexpr int kBusBaud = 9600;
const QString kPortClosed = QStringLiteral("Com Closed");
const QString kPortOpening = QStringLiteral("Com opening…");
const QString kPortOpenedSuffix = QStringLiteral("  Opened");
const QString kVirtualSuffix = QStringLiteral(" (virtual wall)");
using files::Setting;
} // namespace

void fillPortChoice(QComboBox& choice, const link::PortTable& table, int rememberedCom)
{
    choice.clear();
    for (const auto& entry : table.entries()) {
        // The device and what the system knows of it, where pointing at an item shows it.
        QString about = QString::fromStdString(entry.device);
        if (const std::string description = table.descriptionOf(entry.device); !description.empty())
            about += QStringLiteral(": ") + QString::fromStdString(description);
        const QString name = QString::fromStdString(link::comName(entry.comNumber));
        if (entry.device == link::kVirtualDevice)
            choice.addItem(name + kVirtualSuffix);
        else if (link::isNetworkDevice(entry.device))
            choice.addItem(QStringLiteral("%1 (%2)").arg(name, QString::fromStdString(entry.device)));
        else
            choice.addItem(name);
        choice.setItemData(choice.count() - 1, about, Qt::ToolTipRole);
        choice.setItemData(choice.count() - 1, about, Qt::AccessibleDescriptionRole);
    }
    choice.setCurrentIndex(table.count() > 0 ? table.itemOf(rememberedCom) : -1);
}

PortPanel::PortPanel(session::Session& session, const PortPanelUi& ui, QWidget& window)
    : QObject(&window)
    , m_session(session)
    , m_ui(ui)
    , m_window(window)
{
    m_ui.state->setText(QStringLiteral("no com opened"));
    connect(m_ui.refresh, &QPushButton::clicked, this, &PortPanel::Button2Click);
    connect(m_ui.open, &QPushButton::clicked, this, &PortPanel::Button8Click);
    connect(m_ui.close, &QPushButton::clicked, this, &PortPanel::btnComCloseClick);
    connect(m_ui.autoOpen, &QCheckBox::clicked, this, &PortPanel::CheckBox_ComOpenClick);
    connect(&m_session, &session::Session::portsChanged, this, &PortPanel::UpdateComStateUI);
    connect(&m_session, &session::Session::portOpened, this, &PortPanel::portOpened);
}

void PortPanel::start()
{
    m_ui.autoOpen->setChecked(m_session.settings().flag(Setting::AutoOpenBusPort));
    Button2Click();
    if (m_ui.autoOpen->isChecked())
        Button8Click();
    UpdateComStateUI();
}

bool PortPanel::offerVirtualWall(const std::function<void()>& chosen)
{
    const auto& entries = m_session.portTable().entries();
    const auto isVirtual = [](const link::PortTable::Entry& entry) { return entry.device == link::kVirtualDevice; };
    const auto offered = std::find_if(entries.begin(), entries.end(), isVirtual);
    if (offered == entries.end() || !std::all_of(entries.begin(), entries.end(), isVirtual))
        return false;
    const int com = offered->comNumber;
    const int language = m_session.language();
    MessageBox::ask(&m_window, portpaneltexts::kTryVirtualCaption.text(language),
        portpaneltexts::kTryVirtual.text(language).arg(com), [this, com, chosen](bool yes) {
            if (!yes)
                return;
            m_session.checkWritten(
                m_session.settings()
                    .edit()
                    .set({Setting::PortDevice, com}, QString::fromLatin1(link::kVirtualDevice.data()))
                    .set(Setting::Port, com)
                    .set(Setting::AutoOpenBusPort, 1)
                    .commit());
            m_session.portTable().setExplicitMap(m_session.settings().portMap());
            m_ui.autoOpen->setChecked(true);
            Button2Click();
            Button8Click();
            chosen();
        });
    return true;
}

void PortPanel::checkPresent()
{
    m_session.checkPortPresent(link::PortRole::Bus);
}

void PortPanel::Button2Click()
{
    m_session.refreshPorts();
    fillPortChoice(*m_ui.port, m_session.portTable(), m_session.settings().integer(Setting::Port));
    m_listRefreshed = true;
    Q_EMIT portListRefreshed();
}

void PortPanel::Button8Click()
{
    const link::ComPort& port = m_session.port(link::PortRole::Bus);
    if (port.IsOpened())
        return;
    if (m_session.portTable().count() == 0) {
        UpdateComStateUI();
        return;
    }
    const int comNumber = m_session.portTable().comNumberAt(m_ui.port->currentIndex());
    m_session.openPort(link::PortRole::Bus, comNumber, kBusBaud);
    m_session.store(Setting::Port, comNumber);
}

void PortPanel::portOpened(link::PortRole role, bool opened, const QString& error)
{
    if (role != link::PortRole::Bus || opened)
        return;
    const int language = m_session.language();
    // The reason (no such device, a group to join, the program holding it) says what to do.
    MessageBox::information(&m_window, commontexts::kWarning.text(language),
        commontexts::kPortOpenError.text(language) + QLatin1Char('\n') + error);
}

void PortPanel::btnComCloseClick()
{
    m_session.closePort(link::PortRole::Bus);
}

void PortPanel::CheckBox_ComOpenClick()
{
    m_session.store(Setting::AutoOpenBusPort, m_ui.autoOpen->isChecked() ? 1 : 0);
}

void PortPanel::UpdateComStateUI()
{
    const bool open = m_session.port(link::PortRole::Bus).IsOpened();
    const bool opening = m_session.isOpening(link::PortRole::Bus);
    if (opening)
        m_ui.state->setText(kPortOpening);
    else if (m_listRefreshed)
        m_ui.state->setText(open ? m_ui.port->currentText() + kPortOpenedSuffix : kPortClosed);
    m_ui.open->setEnabled(!open && !opening);
    m_ui.close->setEnabled(open || opening); // closing cuts an opening short
}

} // namespace tessara::gui
