#pragma once

// The matrix linkage controls of the main window: the matrix tab (type choices, address
// boxes, own-port boxes with their port choices and connect buttons, the delay choice), the
// linkage and mixed-matrix boxes, the matrix input choice with its rename, and the matrix type
// label. The settings are one value in the session; this page shows it, changes it for the
// operator, and applies the rules that go with a change (the own ports follow the linkage
// box; each change is written to the settings file), whoever made it.

#include "core/matrix/matrixsettings.h"
#include "core/session/session.h"

#include <QObject>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tessara::gui {

struct MatrixRowUi {
    QLabel* label = nullptr;
    QComboBox* type = nullptr; // editable: typed text chooses no model
    QLineEdit* address = nullptr;
    QPushButton* ok = nullptr;
    QCheckBox* ownPort = nullptr;
    QComboBox* port = nullptr;
    QPushButton* connect = nullptr;
};

struct MatrixPageUi {
    std::array<MatrixRowUi*, 3> rows{}; // AV, VGA, HDMI/DVI
    QComboBox* matrixInput = nullptr;
    QPushButton* rename = nullptr;
    QCheckBox* linkage = nullptr;
    QCheckBox* mixed = nullptr;
    QComboBox* delay = nullptr;
    QPushButton* outputSet = nullptr;
    QLabel* typeLabel = nullptr;
    QComboBox* signalType = nullptr; // read: the label follows the source
};

// The handler names follow the behaviour tables.
class MatrixPage : public QObject {
    Q_OBJECT
public:
    MatrixPage(session::Session& session, const MatrixPageUi& ui, QWidget& window);

    // At start-up: the matrix settings and the input names the session was loaded with, shown
    // without a word to any port and without writing anything back.
    void showStored();
    // Refills the three port choices from the session's port table.
    void fillPortChoices();
    void applyAccessRules();
    void applyTexts();
    void UpdateMatrixType();

    // The type choice's position; -1 when the operator has typed a text that names no item.
    static int typePosition(const QComboBox& choice);

private:
    void buildConnections();
    void show(const matrix::MatrixSettings& settings);
    void settingsChanged(const matrix::MatrixSettings& before);
    // The operator changed a control: the value follows it.
    void edit(const std::function<void(matrix::MatrixSettings&)>& change);

    [[nodiscard]] const link::ComPort& matrixPort(std::size_t row) const;
    void showConnectCaption(std::size_t row);
    void Matrix_EnabledClick();
    void ownPortClick(std::size_t row);
    void connectToggle(std::size_t row);
    void Button11Click();
    void Button5Click();

    session::Session& m_session;
    MatrixPageUi m_ui;
    QWidget& m_window;
};

} // namespace tessara::gui
