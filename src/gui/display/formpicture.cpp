/*
 * Runs the picture adjustment window, a set of tabs whose buttons send frames to the session's
 * selected panels. Command buttons are created by name from the table in display; their rows, kept
 * in m_commands, later decide enabling, accessible names and the frame for the chosen target.
 * Clicks end in send, or in refuse when no valid frame exists. FormShow refreshes rights,
 * selection text and target state at each showing. A hidden engineering mode, switched by a
 * double-click with a key chord, enables further controls, and an application-wide event filter
 * tracks which side's modifier keys are down.
 */
#include "gui/display/formpicture.h"

#include "gui/display/picturetexts.h"
#include "gui/widgets/commontexts.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/named.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tessara::gui {

namespace {

using display::Group;

// Tab positions counted from 0; they must match the order of the addTab calls in buildControls.
constexpr int kSystemPage = 3;
constexpr int kFanPage = 4;
constexpr int kStepButtonWidth = 32;
constexpr Qt::KeyboardModifiers kEngineeringKeys = Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier;

// X11 key symbols of the two sides' keys.
constexpr quint32 kShiftLeft = 0xFFE1;
constexpr quint32 kShiftRight = 0xFFE2;
constexpr quint32 kControlLeft = 0xFFE3;
constexpr quint32 kControlRight = 0xFFE4;

// A label's text as part of a name: without its closing colon.
QString asNamePart(const QString& labelText)
{
    // The loop removes plain and full-width colons alike, and several in a row: "亮度：" becomes
    // "亮度".
    QString text = labelText.trimmed();
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xFF1A)))
        text.chop(1);
    return text;
}

// A radio group: a titled box with one button per item, ids 0, 1, ...
QButtonGroup* radioGroup(QGroupBox* box, const QStringList& items, QObject* owner)
{
    auto* group = new QButtonGroup(owner);
    auto* layout = new QHBoxLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* item = new QRadioButton(items[i]);
        // Gives each item a name that can be looked up, made from the box's name and its index,
        // such as RadioGroupDest_0.
        item->setObjectName(box->objectName() + QLatin1Char('_') + QString::number(i));
        // The id equals the item's index. Callers cast it to and from Target and FanMode or use it
        // as a position in a choice's values, so the items must be in that order.
        group->addButton(item, i);
        layout->addWidget(item);
    }
    return group;
}

} // namespace

TFormPicture::TFormPicture(session::Session& session, QWidget* parent)
    : SessionDialog(session, parent)
{
    setObjectName(QStringLiteral("FormPicture"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    // Comes first, as all the steps below look up or change controls made here.
    buildControls();
    m_pages->setCurrentIndex(kSystemPage);
    for (const CommandButton& command : m_commands) {
        if (command.row->group == Group::ColourStore)
            command.button->setEnabled(false); // until engineering mode is switched on at the blank label
    }
    showEngineeringMode();
    // Tabs and most controls are built without text and get it here. The call reaches this class's
    // own version, since the base part is already constructed.
    applyLanguage(m_session.language());
    qApp->installEventFilter(this); // key presses go to whichever control has the focus
}

void TFormPicture::buildControls()
{
    m_pages = named<QTabWidget>("PageControl1");
    m_pages->addTab(pictureTab(), QString());
    m_pages->addTab(geometryTab(), QString());
    m_pages->addTab(colourTab(), QString());
    m_pages->addTab(systemTab(), QString());
    m_pages->addTab(fanTab(), QString());
    m_pages->addTab(panelTab(), QString());

    // Left empty until FormShow writes the selection into it.
    m_selection = named<QLabel>("LabelSelection");
    auto* top = new QHBoxLayout;
    top->addWidget(targetGroup());
    top->addWidget(named<QLabel>("Label6"));
    top->addWidget(m_selection, 1);

    m_engineeringLabel = named<QLabel>("Label20");
    // The spaces give the label a width, so there is something to double-click although nothing is
    // visible.
    m_engineeringLabel->setText(QString(12, QLatin1Char(' ')));
    // The application-wide filter sees a double-click first and returns true for it, so this
    // second filter does not switch the mode back.
    m_engineeringLabel->installEventFilter(this);
    auto* close = named<QPushButton>("btnClose");
    // Keeps Enter, for instance in the backlight field, from pressing this button; the other push
    // buttons are set the same way.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject); // hides; it lives with the program
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_engineeringLabel);
    bottom->addStretch();
    bottom->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_pages);
    layout->addLayout(bottom);
    // Ties the window to its size hint: it grows or shrinks when a language change alters the
    // texts, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QWidget* TFormPicture::targetGroup()
{
    auto* box = named<QGroupBox>("RadioGroupDest");
    m_target = radioGroup(box, {QStringLiteral("Video"), QStringLiteral("VGA")}, this);
    m_target->button(static_cast<int>(display::Target::Video))->setChecked(true);
    // idClicked reports user clicks only, so the setChecked above does not run the handler;
    // FormShow calls it instead.
    connect(m_target, &QButtonGroup::idClicked, this, &TFormPicture::RadioGroupDestClick);
    return box;
}

// Creates the button for one row of display's command table. The control name is both object name
// and key, so it must exist in that table; the assert checks this in debug builds. An empty
// caption leaves the text to applyLanguage.
QPushButton* TFormPicture::commandButton(const char* control, const QString& caption)
{
    const display::ButtonCommand* row = display::findButton(control);
    Q_ASSERT(row);
    auto* button = named<QPushButton>(control);
    button->setAutoDefault(false);
    if (!caption.isEmpty())
        button->setText(caption);
    // The name is fetched at the click, not now, when the button may not yet have its text.
    connect(button, &QPushButton::clicked, this, [this, row, button] { commandClick(*row, nameInBoth(*button)); });
    m_commands.push_back({row, button});
    return button;
}

// Fills three columns from the given one: with column 4 the label is in 4, "-" in 5 and "+" in 6.
// The label's name comes from the minus button's row.
void TFormPicture::stepRow(QGridLayout* grid, int row, int column, const char* minus, const char* plus)
{
    grid->addWidget(named<QLabel>(display::findButton(minus)->label), row, column);
    int at = column;
    for (const auto& [name, caption] : {std::pair{minus, "-"}, std::pair{plus, "+"}}) {
        QPushButton* button = commandButton(name, QString::fromLatin1(caption));
        button->setFixedWidth(kStepButtonWidth);
        grid->addWidget(button, row, ++at);
    }
}

QWidget* TFormPicture::pictureTab()
{
    auto* page = named<QWidget>("TabSheet1");
    auto* grid = new QGridLayout(page);
    stepRow(grid, 0, 0, "ButtonBrightnessMins", "ButtonBrightnessPlus");
    stepRow(grid, 1, 0, "ButtonContrastMins", "ButtonContrastPlus");
    stepRow(grid, 2, 0, "ButtonSaturationMins", "ButtonSaturationPlus");
    stepRow(grid, 3, 0, "ButtonSharpnessMins", "ButtonSharpnessPlus");
    stepRow(grid, 4, 0, "ButtonHueMins", "ButtonHuePlus");
    grid->addWidget(commandButton("btnResume"), 5, 0, 1, 3);
    // The empty fourth column takes the spare width, so the rows stay together at the left.
    grid->setColumnStretch(3, 1);
    return page;
}

QWidget* TFormPicture::geometryTab()
{
    auto* page = named<QWidget>("TabSheet2");
    auto* grid = new QGridLayout(page);
    stepRow(grid, 0, 0, "ButtonHPositionMinus", "ButtonHPositionPlus");
    stepRow(grid, 1, 0, "ButtonHSizeMinus", "ButtonHSizePlus");
    stepRow(grid, 2, 0, "ButtonVPositionMinus", "ButtonVPositionPlus");
    stepRow(grid, 3, 0, "ButtonVSizeMinus", "ButtonVSizePlus");
    stepRow(grid, 4, 0, "ButtonClockMinus", "ButtonClockPlus");
    stepRow(grid, 5, 0, "ButtonPhaseMinus", "ButtonPhasePlus");
    // Column 3 is only a gap; the second block starts at column 4, with its heading in row 0 and
    // its rows from 1 on.
    grid->setColumnMinimumWidth(3, 24);
    grid->addWidget(named<QLabel>("Label_ADC_Adjust"), 0, 4, 1, 3);
    stepRow(grid, 1, 4, "ButtonADC_R_GAIN_M", "ButtonADC_R_GAIN_P");
    stepRow(grid, 2, 4, "ButtonADC_G_GAIN_M", "ButtonADC_G_GAIN_P");
    stepRow(grid, 3, 4, "ButtonADC_B_GAIN_M", "ButtonADC_B_GAIN_P");
    return page;
}

QWidget* TFormPicture::colourTab()
{
    auto* page = named<QWidget>("TabSheet3");
    auto* grid = new QGridLayout(page);
    // Rows start at 1 in all three blocks because row 0 holds the heading over the second and
    // third. The blocks begin at columns 0, 4 and 8, with 3 and 7 as gaps.
    stepRow(grid, 1, 0, "ButtonTemRMinus", "ButtonTemRPlus");
    stepRow(grid, 2, 0, "ButtonTemGMinus", "ButtonTemGPlus");
    stepRow(grid, 3, 0, "ButtonTemBMinus", "ButtonTemBPlus");
    grid->setColumnMinimumWidth(3, 16);
    grid->addWidget(named<QLabel>("Label_WhiteBalance"), 0, 4, 1, 7);
    stepRow(grid, 1, 4, "ButtonGainRM", "ButtonGainRP");
    stepRow(grid, 2, 4, "ButtonGainGM", "ButtonGainGP");
    stepRow(grid, 3, 4, "ButtonGainBM", "ButtonGainBP");
    grid->setColumnMinimumWidth(7, 8);
    stepRow(grid, 1, 8, "ButtonOffsetRM", "ButtonOffsetRP");
    stepRow(grid, 2, 8, "ButtonOffsetGM", "ButtonOffsetGP");
    stepRow(grid, 3, 8, "ButtonOffsetBM", "ButtonOffsetBP");
    auto* store = new QHBoxLayout;
    store->addWidget(commandButton("color_save"));
    store->addWidget(commandButton("color_load"));
    store->addStretch();
    // Eleven columns, 0 to 10, are the full width of the three blocks above.
    grid->addLayout(store, 4, 0, 1, 11);
    return page;
}

QWidget* TFormPicture::systemTab()
{
    auto* page = named<QWidget>("TabSheet4");
    auto* grid = new QGridLayout(page);
    m_backlight = named<QLineEdit>("EditBLVal");
    // Only a starting text; the field accepts anything, and ButtonBLSetClick checks it.
    m_backlight->setText(QStringLiteral("128"));
    auto* set = named<QPushButton>("ButtonBLSet");
    set->setAutoDefault(false);
    connect(set, &QPushButton::clicked, this, &TFormPicture::ButtonBLSetClick);
    auto* backlight = new QHBoxLayout;
    auto* label = named<QLabel>("Label23");
    label->setBuddy(m_backlight);
    backlight->addWidget(label);
    // Not made with stepRow, because the value field stands between the two buttons.
    QPushButton* down = commandButton("ButtonBLMinus", QStringLiteral("-"));
    QPushButton* up = commandButton("ButtonBLPlus", QStringLiteral("+"));
    down->setFixedWidth(kStepButtonWidth);
    up->setFixedWidth(kStepButtonWidth);
    for (QWidget* control : std::initializer_list<QWidget*>{down, m_backlight, up, set})
        backlight->addWidget(control);
    grid->addLayout(backlight, 0, 0, 1, 3);
    grid->addWidget(commandButton("ButtonSetBlack"), 1, 0);
    grid->addWidget(commandButton("ButtonSetBlue"), 1, 1);
    grid->addWidget(commandButton("ButtonBlackLightOff"), 1, 2);
    grid->addWidget(commandButton("btnVGAAjustColor"), 2, 0);
    grid->addWidget(commandButton("ButtonUpgrade"), 2, 1);
    grid->addWidget(commandButton("factoryReset"), 2, 2);
    grid->setRowStretch(3, 1);
    return page;
}

QWidget* TFormPicture::fanTab()
{
    auto* page = named<QWidget>("TabSheet5");
    auto* grid = new QGridLayout(page);
    m_temperature = named<QComboBox>("ComboBoxTem");
    for (int t = display::kFanMinTemperature; t <= display::kFanMaxTemperature; ++t)
        m_temperature->addItem(QStringLiteral("%1 ℃").arg(t));
    // Index and temperature differ by the lowest temperature, so this preselects 50 ℃;
    // ButtonSetFanClick adds the same amount back.
    m_temperature->setCurrentIndex(50 - display::kFanMinTemperature);
    auto* label = named<QLabel>("Label32");
    label->setBuddy(m_temperature);
    auto* modes = named<QGroupBox>("RadioGroupFanMode");
    // Three empty items reserve the ids; applyLanguage writes the mode names, so kFanModes may not
    // hold more than three.
    m_fanMode = radioGroup(modes, {QString(), QString(), QString()}, this);
    auto* set = named<QPushButton>("ButtonSetFan");
    set->setAutoDefault(false);
    connect(set, &QPushButton::clicked, this, &TFormPicture::ButtonSetFanClick);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_temperature, 0, 1);
    grid->addWidget(modes, 1, 0, 1, 2);
    grid->addWidget(set, 2, 1);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(2, 1);
    return page;
}

// Builds one radio group per panel choice, with the choice's values as items. The handlers keep a
// reference to the choice, so panelChoices() must refer to a table that outlives the window.
QWidget* TFormPicture::panelTab()
{
    auto* page = named<QWidget>("TabSheet6");
    auto* grid = new QGridLayout(page);
    int at = 0;
    for (const display::PanelChoice& choice : display::panelChoices()) {
        auto* box = named<QGroupBox>(choice.control);
        QStringList items;
        for (std::uint8_t value : choice.values)
            items << QString::number(value);
        QButtonGroup* group = radioGroup(box, items, this);
        // A new choice sends; clearing the choices (Restore) does not.
        connect(group, &QButtonGroup::idToggled, this, [this, &choice](int item, bool checked) {
            if (checked)
                SetPanelParaClick(choice, item);
        });
        m_panel.push_back(group);
        // Three boxes to a row: the fifth, at = 4, goes to row 1, column 1.
        grid->addWidget(box, at / 3, at % 3);
        ++at;
    }
    // Takes the cell a sixth choice (at = 5) would get, so adding one means moving this button.
    grid->addWidget(commandButton("Button_Restore"), 1, 2, Qt::AlignBottom);
    grid->setRowStretch(2, 1);
    return page;
}

// Brings the window up to date at each showing: administrator rights first, then the selection
// text, then whatever depends on the target.
void TFormPicture::FormShow()
{
    // Override cursors form a stack, so any new way out of this function must also call
    // restoreOverrideCursor.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Read once per show: a login while the window is open changes nothing until it is shown again.
    const bool administrator = m_session.isAdministrator();
    for (const CommandButton& command : m_commands) {
        if (command.row->group == Group::ColourRestore || command.row->group == Group::AutoAdc)
            command.button->setEnabled(administrator);
    }
    const link::CellBlock s = m_session.selection();
    // Columns and rows as left,top - right,bottom. The text is written here, while send asks the
    // session for the selection at each click.
    m_selection->setText(QStringLiteral("%1,%2 - %3,%4").arg(s.left).arg(s.top).arg(s.right).arg(s.bottom));
    RadioGroupDestClick();
    showEngineeringMode();
    QGuiApplication::restoreOverrideCursor();
}

// Anything but a checked VGA button counts as Video, including the id -1 of a group with nothing
// checked.
display::Target TFormPicture::target() const
{
    return m_target->checkedId() == static_cast<int>(display::Target::Vga) ? display::Target::Vga
                                                                           : display::Target::Video;
}

// Serves as click handler and as the refresh in FormShow. Besides enabling buttons for the target,
// it writes the texts again and puts the fan mode back to Auto.
void TFormPicture::RadioGroupDestClick()
{
    const display::Target now = target();
    for (const CommandButton& command : m_commands) {
        // Rows marked Always do not depend on the target; skipping them keeps the state that
        // administrator rights or engineering mode gave their buttons.
        if (command.row->enabled == display::Enabled::Always)
            continue;
        const bool on = display::enabledFor(command.row->enabled, now);
        command.button->setEnabled(on);
        // The label of a step row is greyed together with its buttons.
        if (command.row->label)
            findChild<QLabel*>(QString::fromLatin1(command.row->label))->setEnabled(on);
    }
    applyLanguage(m_session.language());
    rebuildFanModes();
}

// Sets the visible texts first and calls nameControls last, because the accessible names are put
// together from those texts.
void TFormPicture::applyLanguage(int language)
{
    setWindowTitle(picturetexts::kCaption.text(language));
    applyTexts(this, picturetexts::kControls, language);
    for (int mode = 0; mode < static_cast<int>(std::size(picturetexts::kFanModes)); ++mode)
        m_fanMode->button(mode)->setText(picturetexts::kFanModes[mode].text(language));
    m_target->button(static_cast<int>(display::Target::Video))->setText(picturetexts::kVideoTarget.text(language));
    nameControls();
}

// Names for screen readers and scripts that tell every control apart in the current language:
// a step button by its row ("Brightness +"), an item by its group ("SwapPort 1").
void TFormPicture::nameControls()
{
    const auto textOf
        = [this](const char* label) { return asNamePart(findChild<QLabel*>(QString::fromLatin1(label))->text()); };
    const QString space = QStringLiteral(" ");
    // A first pass gives all push buttons their plain text as name. The passes below replace it
    // where that is not distinct, such as "+" or the two "Set" buttons, so this one has to come
    // first.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAccessibleName(button->text());
    for (const CommandButton& command : m_commands) {
        QString name = command.button->text();
        if (command.row->label)
            name = textOf(command.row->label) + space + name;
        // The heading goes in front of the row's name, giving heading, row and sign in that order,
        // so these rows differ from others with a similar label.
        if (command.row->group == Group::Adc)
            name = textOf("Label_ADC_Adjust") + space + name;
        command.button->setAccessibleName(name);
    }
    // Works on the box's child buttons, so it covers the target, the fan modes and the panel
    // choices alike.
    for (QGroupBox* box : findChildren<QGroupBox*>()) {
        box->setAccessibleName(box->title());
        for (QRadioButton* item : box->findChildren<QRadioButton*>())
            item->setAccessibleName(box->title() + space + item->text());
    }
    const auto setName = [this](const char* control, const QString& name) {
        findChild<QWidget*>(QString::fromLatin1(control))->setAccessibleName(name);
    };
    // The two "Set" buttons: by the value they send.
    setName("ButtonBLSet", textOf("Label23") + space + picturetexts::kSet.text(m_session.language()));
    // The fan page has no single label for what its button sends, as that is a mode and a
    // temperature, so the tab's title is used.
    setName("ButtonSetFan", m_pages->tabText(kFanPage) + space + picturetexts::kSet.text(m_session.language()));
    m_backlight->setAccessibleName(textOf("Label23"));
    m_temperature->setAccessibleName(textOf("Label32"));
}

// Rebuilds nothing: it checks Auto. No frame goes out, since the fan setting is sent by
// ButtonSetFanClick alone.
void TFormPicture::rebuildFanModes()
{
    m_fanMode->button(static_cast<int>(display::FanMode::Auto))->setChecked(true);
}

// Disabling a group box also disables the radio buttons in it; their checked state is kept.
void TFormPicture::showEngineeringMode()
{
    for (const display::PanelChoice& choice : display::panelChoices()) {
        if (choice.engineeringOnly)
            findChild<QGroupBox*>(QString::fromLatin1(choice.control))->setEnabled(m_engineering);
    }
}

// Both double-clicks flip the same flag, but only the one on the blank label also sets the colour
// store buttons. After a window double-click has switched the mode on, one on the label switches
// it off and leaves those buttons disabled.
void TFormPicture::toggleEngineeringMode(bool colourStoreToo)
{
    m_engineering = !m_engineering;
    showEngineeringMode();
    if (!colourStoreToo)
        return;
    for (const CommandButton& command : m_commands) {
        if (command.row->group == Group::ColourStore)
            command.button->setEnabled(m_engineering);
    }
}

// Reached by double-clicks that no control has taken for itself. It switches the mode without the
// colour store, and the base class still gets the event.
void TFormPicture::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (engineeringChord(event->modifiers()))
        toggleEngineeringMode(false);
    QDialog::mouseDoubleClickEvent(event);
}

// Records whether each side's Ctrl and Shift is down, which Qt's modifier flags do not tell. The
// caller must pass a key press or release, as the cast is unchecked. Where native codes have other
// values, no case matches and m_sides stays as it is.
void TFormPicture::watchKeySide(const QEvent& event)
{
    const auto& key = static_cast<const QKeyEvent&>(event);
    const bool down = event.type() == QEvent::KeyPress;
    switch (key.nativeVirtualKey()) {
    case kControlLeft:
        m_sides.leftCtrl = down;
        break;
    case kControlRight:
        m_sides.rightCtrl = down;
        break;
    case kShiftLeft:
        m_sides.leftShift = down;
        break;
    case kShiftRight:
        m_sides.rightShift = down;
        break;
    default:
        break;
    }
}

// Requires Alt, Ctrl and Shift together and ignores further modifiers. A right key seen without
// its left one refuses the chord: right Ctrl alone fails, both Ctrl keys pass. If no side was
// seen, for example because the keys went down while another program had the focus, the modifier
// flags alone decide.
bool TFormPicture::engineeringChord(Qt::KeyboardModifiers held) const
{
    const bool onlyRightCtrl = m_sides.rightCtrl && !m_sides.leftCtrl;
    const bool onlyRightShift = m_sides.rightShift && !m_sides.leftShift;
    return (held & kEngineeringKeys) == kEngineeringKeys && !onlyRightCtrl && !onlyRightShift;
}

// Being installed on the application, this runs for the events of all its objects, so it should
// stay quick. Key events are only noted and passed on; seeing the same press at several objects
// does no harm, as it sets the same flag again.
bool TFormPicture::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        watchKeySide(*event);
    if (watched == m_engineeringLabel && event->type() == QEvent::MouseButtonDblClick) {
        if (engineeringChord(static_cast<QMouseEvent*>(event)->modifiers()))
            toggleEngineeringMode(true);
        return true; // the label's double-click is not also the window's
    }
    return QDialog::eventFilter(watched, event);
}

// Sends a table button's frame for the chosen target. The checks come first, so a declined factory
// reset or a command without a frame for this target changes nothing on screen and sends nothing.
void TFormPicture::commandClick(const display::ButtonCommand& row, const session::Cause& cause)
{
    const int language = m_session.language();
    if (row.group == Group::FactoryReset
        && !MessageBox::confirm(
            this, commontexts::kWarning.text(language), picturetexts::kFactoryResetAsk.text(language)))
        return;
    const std::optional<display::Frame>& frame = row.frameFor(target());
    if (!frame) {
        refuse(picturetexts::kAdcVgaOnly);
        return;
    }
    // Restore leaves the panel choices unknown to the window, so their marks are cleared before
    // the frame goes out.
    if (row.group == Group::PanelRestore)
        clearPanelChoices();
    send(*frame, cause);
}

// Text that backlightValue does not accept brings up the range message and sends nothing; the
// field keeps what was typed.
void TFormPicture::ButtonBLSetClick()
{
    const std::optional<std::uint8_t> value = display::backlightValue(m_backlight->text());
    if (!value) {
        refuse(picturetexts::kBacklightRange);
        return;
    }
    send(display::backlightFrame(*value), nameInBoth(*findChild<QPushButton*>(QStringLiteral("ButtonBLSet"))));
}

// Turns the list index back into a temperature by adding the lowest one. Without a frame for this
// mode and temperature, the user gets the range message instead.
void TFormPicture::ButtonSetFanClick()
{
    const std::optional<display::Frame> frame
        = display::fanFrame(m_fanMode->checkedId(), m_temperature->currentIndex() + display::kFanMinTemperature);
    if (!frame) {
        refuse(picturetexts::kFanRange);
        return;
    }
    send(*frame, nameInBoth(*findChild<QPushButton*>(QStringLiteral("ButtonSetFan"))));
}

// item is the position in the choice's values, not the value itself. If there is no frame for it,
// nothing is sent and no message appears.
void TFormPicture::SetPanelParaClick(const display::PanelChoice& choice, int item)
{
    if (const std::optional<display::Frame> frame = display::panelFrame(choice, item))
        send(*frame, nameInBoth(*findChild<QGroupBox*>(QString::fromLatin1(choice.control))));
}

// Unchecks all panel choices without sending: each change does emit idToggled, but with checked
// false, which the handler from panelTab ignores.
void TFormPicture::clearPanelChoices()
{
    for (QButtonGroup* group : m_panel) {
        group->setExclusive(false); // an exclusive group keeps one item checked
        for (QAbstractButton* item : group->buttons())
            item->setChecked(false);
        // Must be restored, or the next choice would leave the earlier item checked beside it.
        group->setExclusive(true);
    }
}

// The window's frames all leave through here, addressed to the selection the session holds at this
// moment.
void TFormPicture::send(const display::Frame& frame, const session::Cause& cause)
{
    link::PlanBuilder plan = m_session.newPlan();
    display::sendToSelection(plan, frame, m_session.selectionRegion());
    m_session.submit(plan.take(), cause);
}

// Tells the user, in the current language, why nothing was sent; callers return straight
// afterwards.
void TFormPicture::refuse(const TextPair& message)
{
    const int language = m_session.language();
    MessageBox::information(this, commontexts::kWarning.text(language), message.text(language));
}

} // namespace tessara::gui
