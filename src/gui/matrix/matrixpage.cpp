/*
 * Binds the matrix linkage controls to the one MatrixSettings value in the session. A change at a
 * control goes through edit, which copies that value, alters the copy and hands it back. The
 * session's matrixSettingsChanged signal runs settingsChanged, which shows the new value and then
 * applies the rules for linkage, mixed matrix and delay, comparing old with new. The own-port
 * boxes and connect buttons have handlers of their own, which open and close ports through the
 * session and store their keys. Texts and port choices are filled by separate calls from outside.
 */
#include "gui/matrix/matrixpage.h"

#include "gui/link/portpanel.h"
#include "gui/widgets/commontexts.h"
#include "gui/widgets/messagebox.h"

#include "core/matrix/catalogue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace tessara::gui {

namespace {
using files::Setting;

// What caused the address commands, as the command monitor lists them.
constexpr TextPair kCauseAddress{"矩阵地址", "Matrix address"};

// In row order, like kFamilyKeys and kPortNames: one row index picks the port role, the settings
// keys and the spoken name, so an entry moved here has to move in the others too.
constexpr std::array<link::PortRole, 3> kRoles{
    link::PortRole::AvMatrix, link::PortRole::VgaMatrix, link::PortRole::HdmiMatrix};
using matrix::kFamilyKeys;

// The caption names what a press does, not the state: a closed port's button reads "Open".
constexpr TextPair kConnect{"打开", "Open"};
constexpr TextPair kDisconnect{"关闭", "Close"};
// The connect buttons to a screen reader: the port, its state, what a press does.
constexpr std::array<TextPair, 3> kPortNames{{{"AV矩阵串口", "AV matrix port"}, {"VGA矩阵串口", "VGA matrix port"},
    {"HDMI/DVI矩阵串口", "HDMI/DVI matrix port"}}};
constexpr TextPair kClosedOpenIt{"%1：已关闭，打开", "%1: closed, open"};
constexpr TextPair kOpenCloseIt{"%1：已打开，关闭", "%1: open, close"};
} // namespace

MatrixPage::MatrixPage(session::Session& session, const MatrixPageUi& ui, QWidget& window)
    : QObject(&window)
    , m_session(session)
    , m_ui(ui)
    , m_window(window)
{
    // Filled before buildConnections: the first item added to an empty choice becomes the current
    // one, and with the signals connected that would count as an operator's edit.
    for (const matrix::Family family : matrix::kFamilies) {
        QComboBox* choice = m_ui.rows[static_cast<std::size_t>(matrix::indexOf(family))]->type;
        for (const matrix::Model& model : matrix::modelList(family))
            choice->addItem(QString::fromUtf8(model.name.data(), static_cast<qsizetype>(model.name.size())));
    }
    buildConnections();
}

void MatrixPage::buildConnections()
{
    for (std::size_t i = 0; i < m_ui.rows.size(); ++i) {
        const MatrixRowUi& row = *m_ui.rows[i];
        // The text signal is used because the choice is editable and typed text has to count too.
        // The stored number is the position plus one: the third item gives 3, and a text that
        // names no item gives -1 + 1 = 0. The lambda takes the index i, as the reference row ends
        // with the loop pass.
        connect(row.type, &QComboBox::currentTextChanged, this,
            [this, i] { edit([&](auto& s) { s.typeNumbers[i] = typePosition(*m_ui.rows[i]->type) + 1; }); });
        connect(row.address, &QLineEdit::textChanged, this,
            [this, i](const QString& text) { edit([&](auto& s) { s.idTexts[i] = text; }); });
        // clicked comes from the operator alone; setChecked in show does not raise it, so this box
        // needs no signal blocker there.
        connect(row.ownPort, &QCheckBox::clicked, this, [this, i] { ownPortClick(i); });
        connect(row.connect, &QPushButton::clicked, this, [this, i] { connectToggle(i); });
    }
    connect(m_ui.rows[0]->ok, &QPushButton::clicked, this, &MatrixPage::Button5Click);
    // Showing the value blocks these signals, so each one is a change made at the control.
    connect(m_ui.linkage, &QCheckBox::toggled, this, [this](bool on) { edit([on](auto& s) { s.linkageOn = on; }); });
    connect(m_ui.mixed, &QCheckBox::toggled, this, [this](bool on) { edit([on](auto& s) { s.mixedOn = on; }); });
    connect(m_ui.delay, &QComboBox::currentIndexChanged, this,
        [this](int index) { edit([index](auto& s) { s.delayIndex = index; }); });
    connect(m_ui.matrixInput, &QComboBox::currentIndexChanged, this,
        [this](int index) { edit([index](auto& s) { s.matrixInput = index + 1; }); });
    connect(m_ui.rename, &QPushButton::clicked, this, &MatrixPage::Button11Click);
    connect(&m_session, &session::Session::matrixSettingsChanged, this, &MatrixPage::settingsChanged);
    connect(&m_session, &session::Session::portsChanged, this, [this] {
        for (std::size_t row = 0; row < m_ui.rows.size(); ++row)
            showConnectCaption(row);
    });
    // openPort is not asked for its result in connectToggle; a failure is reported here. Successes
    // and the ports of other roles are passed over.
    connect(&m_session, &session::Session::portOpened, this,
        [this](link::PortRole role, bool opened, const QString& error) {
            if (opened || std::find(kRoles.begin(), kRoles.end(), role) == kRoles.end())
                return;
            const int language = m_session.language();
            MessageBox::notice(&m_window, commontexts::kWarning.text(language),
                commontexts::kPortOpenError.text(language) + QLatin1Char('\n') + error);
        });
}

// After typing, an editable choice can keep its old index beside a new text, so the index counts
// only while its item's text equals the text shown. Asking the index first also keeps the chosen
// one of two items with equal names, where findText would give the first. Failing that, an exact
// match is searched, with -1 for none.
int MatrixPage::typePosition(const QComboBox& choice)
{
    if (choice.currentIndex() >= 0 && choice.itemText(choice.currentIndex()) == choice.currentText())
        return choice.currentIndex();
    return choice.findText(choice.currentText());
}

// Works on a copy, so the session still holds the old value when it receives the new one. No rule
// is applied here; that is left to settingsChanged.
void MatrixPage::edit(const std::function<void(matrix::MatrixSettings&)>& change)
{
    matrix::MatrixSettings settings = m_session.matrixSettings();
    change(settings);
    m_session.setMatrixSettings(settings);
}

// Calls show and not settingsChanged, so no own port is toggled by Matrix_EnabledClick and no key
// is stored.
void MatrixPage::showStored()
{
    for (const auto& [item, name] : m_session.matrixInputNames())
        m_ui.matrixInput->setItemText(item, name);
    show(m_session.matrixSettings());
}

void MatrixPage::show(const matrix::MatrixSettings& settings)
{
    for (std::size_t i = 0; i < m_ui.rows.size(); ++i) {
        MatrixRowUi& row = *m_ui.rows[i];
        // Without the blocker, setCurrentIndex would come back as an edit. A stored number 3
        // chooses index 2. For 0, a typed text is left alone, but a box that still names an item
        // is set to index -1, which is no choice.
        const QSignalBlocker blockType(row.type);
        // A type number of 0 is a typed text: it stays as the operator typed it.
        if (settings.typeNumbers[i] > 0 || typePosition(*row.type) >= 0)
            row.type->setCurrentIndex(settings.typeNumbers[i] - 1);
        // setText moves the cursor to the end, so an equal text is not set again; otherwise typing
        // in the middle of an address would throw the cursor forward at each key.
        if (row.address->text() != settings.idTexts[i])
            row.address->setText(settings.idTexts[i]);
        row.ownPort->setChecked(settings.ownPorts[i]);
    }
    const QSignalBlocker blockLinkage(m_ui.linkage);
    const QSignalBlocker blockMixed(m_ui.mixed);
    const QSignalBlocker blockDelay(m_ui.delay);
    const QSignalBlocker blockInput(m_ui.matrixInput);
    m_ui.linkage->setChecked(settings.linkageOn);
    m_ui.mixed->setChecked(settings.mixedOn);
    m_ui.delay->setCurrentIndex(settings.delayIndex);
    // The stored input counts from 1 and the choice from 0, so input 1 is index 0. The delay above
    // is stored as the index itself.
    m_ui.matrixInput->setCurrentIndex(settings.matrixInput - 1);
    UpdateMatrixType();
    // Comes after the ticks are set, since it reads the own-port boxes.
    applyAccessRules();
}

// The rules of a change, in the order the controls' own handlers had them.
void MatrixPage::settingsChanged(const matrix::MatrixSettings& before)
{
    const matrix::MatrixSettings& now = m_session.matrixSettings();
    // Shown before the rules run: Matrix_EnabledClick reads the own-port boxes, which must already
    // stand as in the new value.
    show(now);
    if (now.linkageOn != before.linkageOn)
        Matrix_EnabledClick();
    if (now.mixedOn != before.mixedOn)
        m_session.store(Setting::MixedMatrixEnabled, now.mixedOn ? 1 : 0);
    if (now.delayIndex != before.delayIndex)
        m_session.store(Setting::MatrixDelayTime, now.delayIndex);
}

void MatrixPage::fillPortChoices()
{
    for (std::size_t i = 0; i < m_ui.rows.size(); ++i)
        fillPortChoice(*m_ui.rows[i]->port, m_session.portTable(), m_session.settings().integer(kFamilyKeys[i].port),
            m_session.language());
}

// The input choice depends on the linkage alone, whoever is logged in. A row's port choice and
// connect button need both an administrator and the row's own-port tick, so this has to run again
// after a change of either.
void MatrixPage::applyAccessRules()
{
    const bool admin = m_session.isAdministrator();
    m_ui.matrixInput->setEnabled(m_session.matrixSettings().linkageOn);
    m_ui.outputSet->setEnabled(admin);
    m_ui.delay->setEnabled(admin);
    for (MatrixRowUi* row : m_ui.rows) {
        row->type->setEnabled(admin);
        row->address->setEnabled(admin);
        row->ownPort->setEnabled(admin);
        const bool own = admin && row->ownPort->isChecked();
        row->port->setEnabled(own);
        row->connect->setEnabled(own);
    }
}

void MatrixPage::applyTexts()
{
    for (std::size_t row = 0; row < m_ui.rows.size(); ++row) {
        showConnectCaption(row);
        namePortItems(*m_ui.rows[row]->port, m_session.portTable(), m_session.language());
    }
    UpdateMatrixType();
}

void MatrixPage::UpdateMatrixType()
{
    const auto label
        = matrix::matrixTypeLabel(m_session.matrixContext(), m_ui.signalType->currentIndex(), m_session.productType());
    // When there is no label for the combination, the text shown before stays.
    if (label)
        m_ui.typeLabel->setText(QString::fromUtf8(label->data(), static_cast<qsizetype>(label->size())));
}

const link::ComPort& MatrixPage::matrixPort(std::size_t row) const
{
    return m_session.port(kRoles[row]);
}

// The accessible name adds what the caption leaves out. For row 1 with its port closed the button
// reads "Open" and is announced as "VGA matrix port: closed, open".
void MatrixPage::showConnectCaption(std::size_t row)
{
    const int language = m_session.language();
    const bool open = matrixPort(row).IsOpened();
    m_ui.rows[row]->connect->setText((open ? kDisconnect : kConnect).text(language));
    m_ui.rows[row]->connect->setAccessibleName(
        (open ? kOpenCloseIt : kClosedOpenIt).text(language).arg(kPortNames[row].text(language)));
}

void MatrixPage::ownPortClick(std::size_t row)
{
    // Read before edit, because the change can lead back into show, which sets this box from the
    // settings.
    const bool own = m_ui.rows[row]->ownPort->isChecked();
    edit([&](auto& s) { s.ownPorts[row] = own; });
    m_session.store(kFamilyKeys[row].ownPort, own ? 1 : 0);
    applyAccessRules();
    // Unticking closes the port, while ticking opens nothing: that waits for the connect button or
    // a change of the linkage.
    if (!own)
        m_session.closePort(kRoles[row]);
}

void MatrixPage::connectToggle(std::size_t row)
{
    const MatrixRowUi& ui = *m_ui.rows[row];
    if (!ui.ownPort->isChecked())
        return;
    if (matrixPort(row).IsOpened()) {
        m_session.closePort(kRoles[row]);
        return;
    }
    // With an empty port table there is no COM number to open or to remember, so the stored key
    // keeps its value.
    if (m_session.portTable().count() == 0) {
        showConnectCaption(row);
        return;
    }
    const int comNumber = m_session.portTable().comNumberAt(ui.port->currentIndex());
    m_session.openPort(kRoles[row], comNumber, m_session.matrixRate());
    // Stored without looking at the outcome: a port that fails to open is still the one remembered
    // for this row.
    m_session.store(kFamilyKeys[row].port, comNumber);
}

// The own ports follow the linkage box: each ticked own-port row's port is toggled.
void MatrixPage::Matrix_EnabledClick()
{
    applyAccessRules();
    for (std::size_t row = 0; row < m_ui.rows.size(); ++row) {
        if (m_ui.rows[row]->ownPort->isChecked())
            connectToggle(row);
    }
    m_session.store(Setting::MatrixEnabled, m_session.matrixSettings().linkageOn ? 1 : 0);
}

void MatrixPage::Button11Click()
{
    const int position = m_ui.matrixInput->currentIndex();
    const int language = m_session.language();
    const QString name = MessageBox::askText(
        &m_window, commontexts::kRenameCaption.text(language), commontexts::kRenamePrompt.text(language));
    // An empty answer leaves the item's text unchanged.
    if (!name.isEmpty())
        m_ui.matrixInput->setItemText(position, name);
    // Named also after a cancel: the key then holds the item's text as it stands.
    m_session.setMatrixInputName(position, m_ui.matrixInput->currentText());
}

void MatrixPage::Button5Click()
{
    // The address is taken from the session, not from the box; edit has already passed on each
    // change of the text.
    link::PlanBuilder plan = m_session.newPlan();
    matrix::setAvSwitcherAddress(m_session.matrixContext()).appendTo(plan);
    m_session.submit(plan.take(), kCauseAddress.both());
}

} // namespace tessara::gui
