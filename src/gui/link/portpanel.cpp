/*
 * Connects a window's bus port controls to the session: list, open, close and open at start.
 * Clicks become session calls, and the session answers with signals: portsChanged redraws the
 * state and buttons, portOpened reports a failure. The choice box mirrors the port table row by
 * row, so a row index stands for a table entry and the box has to be refilled when the table is
 * refreshed. m_listRefreshed records that this has happened once; until then the state text says
 * that no port has been opened.
 */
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
using files::Setting;

// The virtual device is tested first and gets a translated suffix, which is why the items must be
// renamed when the language changes. A network device shows its device text in brackets, and any
// other port just its COM name.
QString portItemText(const link::PortTable::Entry& entry, int language)
{
    const QString name = QString::fromStdString(link::comName(entry.comNumber));
    if (entry.device == link::kVirtualDevice)
        return name + portpaneltexts::kVirtualSuffix.text(language);
    if (link::isNetworkDevice(entry.device))
        return QStringLiteral("%1 (%2)").arg(name, QString::fromStdString(entry.device));
    return name;
}

} // namespace

// Adds one item per table entry in table order, which Button8Click relies on when it turns the
// current row back into a COM number.
void fillPortChoice(QComboBox& choice, const link::PortTable& table, int rememberedCom, int language)
{
    choice.clear();
    for (const auto& entry : table.entries()) {
        // The device and what the system knows of it, where pointing at an item shows it.
        QString about = QString::fromStdString(entry.device);
        if (const std::string description = table.descriptionOf(entry.device); !description.empty())
            about += QStringLiteral(": ") + QString::fromStdString(description);
        choice.addItem(portItemText(entry, language));
        choice.setItemData(choice.count() - 1, about, Qt::ToolTipRole);
        choice.setItemData(choice.count() - 1, about, Qt::AccessibleDescriptionRole);
    }
    // An empty table leaves nothing selected (-1).
    choice.setCurrentIndex(table.count() > 0 ? table.itemOf(rememberedCom) : -1);
}

// Changes only the texts, so the selection and the tooltips survive a language change. The loop
// stops at the shorter of the two lists, in case the box and the table differ in length.
void namePortItems(QComboBox& choice, const link::PortTable& table, int language)
{
    const auto& entries = table.entries();
    for (int i = 0; i < choice.count() && i < static_cast<int>(entries.size()); ++i)
        choice.setItemText(i, portItemText(entries[static_cast<std::size_t>(i)], language));
}

// The window becomes the QObject parent and so deletes the panel.
PortPanel::PortPanel(session::Session& session, const PortPanelUi& ui, QWidget& window)
    : QObject(&window)
    , m_session(session)
    , m_ui(ui)
    , m_window(window)
{
    m_ui.state->setText(portpaneltexts::kNoPortOpened.text(m_session.language()));
    connect(m_ui.refresh, &QPushButton::clicked, this, &PortPanel::Button2Click);
    connect(m_ui.open, &QPushButton::clicked, this, &PortPanel::Button8Click);
    connect(m_ui.close, &QPushButton::clicked, this, &PortPanel::btnComCloseClick);
    // clicked, unlike toggled, is not emitted by setChecked, so start() and offerVirtualWall can
    // set the box without storing the setting again.
    connect(m_ui.autoOpen, &QCheckBox::clicked, this, &PortPanel::CheckBox_ComOpenClick);
    connect(&m_session, &session::Session::portsChanged, this, &PortPanel::UpdateComStateUI);
    connect(&m_session, &session::Session::languageChanged, this, &PortPanel::applyLanguage);
    connect(&m_session, &session::Session::portOpened, this, &PortPanel::portOpened);
}

void PortPanel::applyLanguage()
{
    // Renamed before the state is redrawn, because the state text of an open port quotes the
    // current item.
    namePortItems(*m_ui.port, m_session.portTable(), m_session.language());
    if (m_listRefreshed)
        UpdateComStateUI();
    else
        m_ui.state->setText(portpaneltexts::kNoPortOpened.text(m_session.language()));
}

void PortPanel::start()
{
    m_ui.autoOpen->setChecked(m_session.settings().flag(Setting::AutoOpenBusPort));
    // Fills the list and selects the remembered port; Button8Click opens whatever is selected, so
    // it has to come second.
    Button2Click();
    if (m_ui.autoOpen->isChecked())
        Button8Click();
    UpdateComStateUI();
}

// Asks only if the table has entries and all of them are virtual; one real device, or an empty
// table, returns false. True means the question was put, not that it was accepted: the answer
// arrives in the callback, and chosen runs only on yes.
bool PortPanel::offerVirtualWall(const std::function<void()>& chosen)
{
    const auto& entries = m_session.portTable().entries();
    const auto isVirtual = [](const link::PortTable::Entry& entry) { return entry.device == link::kVirtualDevice; };
    const auto offered = std::find_if(entries.begin(), entries.end(), isVirtual);
    if (offered == entries.end() || !std::all_of(entries.begin(), entries.end(), isVirtual))
        return false;
    // Copied out, because the refresh in the callback may change the entries that offered points
    // into.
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
            // The table takes over the mapping just written, before Button2Click refreshes it.
            // That refill selects com through Setting::Port, and Button8Click then opens it.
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
    fillPortChoice(
        *m_ui.port, m_session.portTable(), m_session.settings().integer(Setting::Port), m_session.language());
    m_listRefreshed = true;
    Q_EMIT portListRefreshed();
}

// Does nothing if the bus port is already open. With no ports in the table it only redraws the
// state, as there is no row to read a COM number from.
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
    // Stored without regard to how the opening ends, so a port that fails to open is still the one
    // selected next time.
    m_session.store(Setting::Port, comNumber);
}

// Only a failure of the bus port gets a box; the matrix ports' results arrive through the same
// signal and are passed over here.
void PortPanel::portOpened(link::PortRole role, bool opened, const QString& error)
{
    if (role != link::PortRole::Bus || opened)
        return;
    const int language = m_session.language();
    // The reason (no such device, a group to join, the program holding it) says what to do; the
    // opening ended after the click, so the box waits for no one.
    MessageBox::notice(&m_window, commontexts::kWarning.text(language),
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

// Opening takes precedence over open and closed, and shows even before the first list refresh. The
// buttons are set in every case: while opening, Open is disabled and Close enabled.
void PortPanel::UpdateComStateUI()
{
    const bool open = m_session.port(link::PortRole::Bus).IsOpened();
    const int language = m_session.language();
    const bool opening = m_session.isOpening(link::PortRole::Bus);
    if (opening)
        m_ui.state->setText(portpaneltexts::kPortOpening.text(language));
    else if (m_listRefreshed)
        m_ui.state->setText(open ? m_ui.port->currentText() + portpaneltexts::kOpenedSuffix.text(language)
                                 : portpaneltexts::kPortClosed.text(language));
    m_ui.open->setEnabled(!open && !opening);
    m_ui.close->setEnabled(open || opening); // closing cuts an opening short
}

} // namespace tessara::gui
