#pragma once

// The administrator window: log in with the administrator password, or by user name and
// password once users exist, log out to the operator role, and change the password (the
// logged-in user's while users exist, else the settings file's administrator password). Modal,
// stays on top, centred on its parent. The role is the session's; the main window shows it
// when this window closes. After three wrong passwords in a row the login button waits a few
// seconds before it takes the next try.

#include "core/users/windowlogin.h"
#include "gui/widgets/sessiondialog.h"
#include "gui/widgets/texttable.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace tessara::gui {

// The class and handler names follow the behaviour tables.
class TFormAdmin : public SessionDialog {
    Q_OBJECT
public:
    TFormAdmin(session::Session& session, QWidget* parent);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void buildControls();
    void applyLanguage(int language) override;
    void FormShow() override;
    void showLoginButtons();
    void clearEdits();

    void ButtonLoginClick();
    void ButtonUnloginClick();
    void ButtonPwdClick();
    void ButtonChangePwdClick();
    void changeUserPassword();
    void message(const TextPair& caption, const TextPair& text);

    void refuseLogin(const TextPair& text, std::chrono::milliseconds wait);

    users::WindowLogin m_users;
    QTimer* m_loginWait = nullptr;
    QLabel* m_userLabel = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_login = nullptr;
    QPushButton* m_loginButton = nullptr;
    QPushButton* m_logoutButton = nullptr;
    QPushButton* m_panelButton = nullptr;
    QPushButton* m_close = nullptr;
    QFrame* m_panel = nullptr;
    QLineEdit* m_old = nullptr;
    QLineEdit* m_new = nullptr;
    QLineEdit* m_confirm = nullptr;
    QPushButton* m_change = nullptr;
};

} // namespace tessara::gui
