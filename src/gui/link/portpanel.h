#pragma once

// The bus port group of the main window: the port list, refresh, open and close, auto-open,
// and the port state in the first status panel. The port itself is the session's.

#include "core/files/settingsindex.h"
#include "core/session/session.h"

#include <QObject>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace tessara::gui {

struct PortPanelUi {
    QComboBox* port = nullptr;
    QPushButton* refresh = nullptr;
    QPushButton* open = nullptr;
    QPushButton* close = nullptr;
    QCheckBox* autoOpen = nullptr;
    QLabel* state = nullptr;
};

// Fills a port choice with the table's COM numbers (the device as tooltip) and chooses the
// remembered number, or its nearest entry; nothing is chosen when there is no port.
void fillPortChoice(QComboBox& choice, const link::PortTable& table, int rememberedCom, int language);
// The items' texts in the language, the choice kept; for a list filled from the same table.
void namePortItems(QComboBox& choice, const link::PortTable& table, int language);

// The handler names follow the behaviour tables.
class PortPanel : public QObject {
    Q_OBJECT
public:
    // window: the parent of the panel's messages.
    PortPanel(session::Session& session, const PortPanelUi& ui, QWidget& window);

    // At start-up: the list, then the auto-open the settings ask for.
    void start();
    // Once a second: a pulled adapter shows as a closed port without waiting for a command.
    void checkPresent();
    void UpdateComStateUI();
    // For a first start on a machine without a serial port: offers the virtual wall as the bus,
    // without blocking. Yes maps its COM number to it in the settings file, opens it (also at
    // later starts) and calls chosen. False when there was nothing to offer.
    bool offerVirtualWall(const std::function<void()>& chosen);

Q_SIGNALS:
    // The port table was read anew: every port choice refills from it.
    void portListRefreshed();

private:
    void Button2Click();
    void Button8Click();
    void btnComCloseClick();
    void CheckBox_ComOpenClick();
    void applyLanguage();
    void portOpened(link::PortRole role, bool opened, const QString& error);

    session::Session& m_session;
    PortPanelUi m_ui;
    QWidget& m_window;
    bool m_listRefreshed = false;
};

} // namespace tessara::gui
