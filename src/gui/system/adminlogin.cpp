/*
 * Logs a person in or out and changes passwords in one modal dialog. The answer from m_users is
 * carried into the session, which holds the window user and the administrator role;
 * showLoginButtons derives the buttons from these two and the wait timer. FormShow sets the window
 * up for logins by name or by password alone. A refusal keeps the dialog open and may start
 * m_loginWait, which holds back the next try. A password change goes to the user accounts if there
 * are any, otherwise to the settings.
 */
#include "gui/system/adminlogin.h"

#include "gui/system/admintexts.h"
#include "gui/widgets/commontexts.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/named.h"

#include "core/system/adminpassword.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tessara::gui {

namespace {

QLineEdit* passwordEdit(const char* name)
{
    auto* edit = named<QLineEdit>(name);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// The button's wait and the throttle's run on two clocks: the button waits a little longer.
constexpr std::chrono::milliseconds kClockMargin{50};

} // namespace

TFormAdmin::TFormAdmin(session::Session& session, QWidget* parent)
    : SessionDialog(session, parent)
    , m_users(session.dataDir())
    , m_loginWait(new QTimer(this))
{
    setObjectName(QStringLiteral("FormAdmin"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(true);
    // A single-shot timer is already inactive when timeout is emitted, so showLoginButtons can
    // enable the login button again. With a repeating timer isActive would still be true there and
    // the button would stay disabled.
    m_loginWait->setSingleShot(true);
    // A coarse timer may end up to 5 % early, before the throttle takes the next try.
    m_loginWait->setTimerType(Qt::PreciseTimer);
    connect(m_loginWait, &QTimer::timeout, this, &TFormAdmin::showLoginButtons);
    // The role can also change outside this dialog, and the buttons must follow it while the
    // window is open.
    connect(&m_session, &session::Session::roleChanged, this, &TFormAdmin::showLoginButtons);
    buildControls();
}

void TFormAdmin::buildControls()
{
    m_userLabel = named<QLabel>("LabelUser");
    m_user = named<QLineEdit>("EditUserLogin");
    m_user->setMaxLength(int(users::Accounts::kMaxNameLength));
    m_userLabel->setBuddy(m_user);
    auto* loginLabel = named<QLabel>("Label1");
    m_login = passwordEdit("EditPwdLogin");
    loginLabel->setBuddy(m_login);
    m_loginButton = named<QPushButton>("ButtonLogin");
    m_logoutButton = named<QPushButton>("ButtonUnlogin");
    m_panelButton = named<QPushButton>("ButtonPwd");
    m_close = named<QPushButton>("ButtonClose");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {m_loginButton, m_logoutButton, m_panelButton, m_close})
        buttons->addWidget(button);

    m_panel = named<QFrame>("PanelPwd");
    m_panel->setFrameShape(QFrame::StyledPanel);
    auto* panelLayout = new QGridLayout(m_panel);
    m_old = passwordEdit("EditPwdOld");
    m_new = passwordEdit("EditPwdNew");
    m_confirm = passwordEdit("EditPwdNew2");
    int row = 0;
    // Each caption becomes the buddy of its box, which applyLanguage later uses to name the box.
    // After the loop row is 3, the row of the change button.
    for (auto [label, edit] :
        {std::pair{"Label2", m_old}, std::pair{"Label3", m_new}, std::pair{"Label4", m_confirm}}) {
        auto* caption = named<QLabel>(label);
        caption->setBuddy(edit);
        panelLayout->addWidget(caption, row, 0);
        panelLayout->addWidget(edit, row++, 1);
    }
    m_change = named<QPushButton>("ButtonChangePwd");
    panelLayout->addWidget(m_change, row, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_userLabel);
    layout->addWidget(m_user);
    layout->addWidget(loginLabel);
    layout->addWidget(m_login);
    layout->addLayout(buttons);
    layout->addWidget(m_panel);
    // Ties the dialog to its layout's size hint, so it grows and shrinks with the password panel
    // and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Return in the login box logs in; in the change panel it changes the password.
    m_loginButton->setDefault(true);
    // Push buttons in a dialog are auto-default, so one with the focus would take Return away from
    // the login button.
    for (QPushButton* button : {m_logoutButton, m_panelButton, m_close, m_change})
        button->setAutoDefault(false);
    connect(m_confirm, &QLineEdit::returnPressed, this, &TFormAdmin::ButtonChangePwdClick);
    connect(m_loginButton, &QPushButton::clicked, this, &TFormAdmin::ButtonLoginClick);
    connect(m_logoutButton, &QPushButton::clicked, this, &TFormAdmin::ButtonUnloginClick);
    connect(m_panelButton, &QPushButton::clicked, this, &TFormAdmin::ButtonPwdClick);
    connect(m_change, &QPushButton::clicked, this, &TFormAdmin::ButtonChangePwdClick);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

// Typed passwords do not stay in the hidden window.
void TFormAdmin::hideEvent(QHideEvent* event)
{
    clearEdits();
    QDialog::hideEvent(event);
}

// The name box shows only while logins go by name.
void TFormAdmin::FormShow()
{
    // The panel starts closed at each showing, even if it was left open the last time.
    m_panel->hide();
    const bool byName = m_users.hasUsers();
    m_userLabel->setVisible(byName);
    m_user->setVisible(byName);
    showLoginButtons();
    clearEdits();
    (byName ? m_user : m_login)->setFocus();
    adjustSize();
}

void TFormAdmin::applyLanguage(int language)
{
    setWindowTitle(admintexts::kCaption.text(language));
    applyTexts(this, admintexts::kControls, language);
    // Boxes have no text of their own, so a screen reader gets the caption's. This runs after
    // applyTexts, or the names would stay in the previous language.
    for (QLabel* caption : findChildren<QLabel*>())
        if (QWidget* edit = caption->buddy())
            edit->setAccessibleName(caption->text());
}

// With nobody logged in only login is enabled, for an administrator only logout. A named operator
// gets both and can log in as administrator without logging out first. A running wait disables
// login in each case.
void TFormAdmin::showLoginButtons()
{
    const bool admin = m_session.isAdministrator();
    m_loginButton->setEnabled(!admin && !m_loginWait->isActive());
    m_logoutButton->setEnabled(admin || !m_session.windowUser().isEmpty());
}

void TFormAdmin::clearEdits()
{
    for (QLineEdit* edit : {m_user, m_login, m_old, m_new, m_confirm})
        edit->clear();
}

void TFormAdmin::message(const TextPair& caption, const TextPair& text)
{
    const int language = m_session.language();
    MessageBox::plain(this, caption.text(language), text.text(language));
}

// A refused login also ends an administrator's login. Only an administrator's login raises
// the role; an operator's leaves the operator role.
void TFormAdmin::ButtonLoginClick()
{
    using Outcome = users::WindowLogin::Outcome;
    // Repeats the condition that disables the button, so no try reaches m_users during the wait
    // however this slot is called.
    if (m_loginWait->isActive())
        return;
    const users::WindowLogin::Answer answer = m_users.login(m_user->text(), m_login->text());
    // The name is set before the role, so a slot that runs on the role change and reads
    // windowUser, as showLoginButtons does, finds the new name.
    m_session.setWindowUser(answer.user);
    m_session.setAdministrator(answer.outcome == Outcome::Administrator);
    // Shown whatever the outcome, since a successful login closes the dialog just below.
    if (const QString why = m_users.auditOffNotice(); !why.isEmpty()) {
        const int language = m_session.language();
        MessageBox::notice(this, commontexts::kWarning.text(language), admintexts::kAuditOff.text(language) + why);
    }
    switch (answer.outcome) {
    case Outcome::Administrator:
    case Outcome::Operator:
        accept();
        return;
    case Outcome::NoPasswordSet:
        return refuseLogin(admintexts::kNoPasswordSet, answer.wait);
    case Outcome::ViewerOnly:
        return refuseLogin(admintexts::kViewerOnly, answer.wait);
    case Outcome::Refused:
        break;
    }
    // isVisibleTo tells whether FormShow left the name box showing, so the text mentions a name
    // only if one could be typed.
    refuseLogin(
        m_user->isVisibleTo(this) ? admintexts::kNameOrPasswordRefused : admintexts::kLoginRefused, answer.wait);
}

// Clears the password but keeps the name for the next try. A wait of 2000 ms runs the timer for
// 2050 ms; a wait of zero starts none and login stays available at once. The timer must start
// before showLoginButtons, which reads isActive to disable the button.
void TFormAdmin::refuseLogin(const TextPair& text, std::chrono::milliseconds wait)
{
    m_login->clear();
    if (wait.count() > 0) {
        m_loginWait->start(wait + kClockMargin);
        showLoginButtons();
    }
    message(admintexts::kLoginRefusedCaption, text);
}

// Clears both the name and the role, because either alone keeps the logout button enabled.
void TFormAdmin::ButtonUnloginClick()
{
    m_session.setWindowUser({});
    m_session.setAdministrator(false);
    accept();
}

void TFormAdmin::ButtonPwdClick()
{
    m_panel->setVisible(!m_panel->isVisible());
    adjustSize();
}

void TFormAdmin::ButtonChangePwdClick()
{
    // With user accounts present the change applies to the logged-in user's own password, and the
    // single stored password below is left alone.
    if (m_users.hasUsers())
        return changeUserPassword();
    using system::PasswordChange;
    files::Settings& settings = m_session.settings();
    // Each refusal returns with the dialog open and the typed text kept; only Accepted goes on to
    // the write.
    switch (system::checkPasswordChange(m_old->text(), m_new->text(), m_confirm->text(), m_users.storedPassword())) {
    case PasswordChange::OldPasswordWrong:
        return message(admintexts::kErrorCaption, admintexts::kOldPasswordWrong);
    case PasswordChange::ConfirmationDiffers:
        return message(admintexts::kErrorCaption, admintexts::kConfirmationDiffers);
    case PasswordChange::NotSixBytes:
        return message(admintexts::kErrorCaption, admintexts::kChangeFailed);
    case PasswordChange::Accepted:
        break;
    }
    // A password that did not reach the file is no changed password: the session reports why.
    if (!m_session.checkWritten(system::storeAdminPassword(settings, m_new->text()))) {
        message(admintexts::kErrorCaption, admintexts::kChangeFailed);
        return;
    }
    message(admintexts::kInfoCaption, admintexts::kChanged);
    accept();
}

// Checked as a login is: wrong old passwords are slowed, and each try leaves its audit row.
void TFormAdmin::changeUserPassword()
{
    const int language = m_session.language();
    if (m_session.windowUser().isEmpty())
        return message(admintexts::kErrorCaption, admintexts::kLogInFirst);
    // Compared before m_users is asked, so a mistyped confirmation does not count as a try with
    // the old password.
    if (m_new->text() != m_confirm->text())
        return message(admintexts::kErrorCaption, admintexts::kConfirmationDiffers);
    const users::WindowLogin::Answer answer
        = m_users.changePassword(m_session.windowUser(), m_old->text(), m_new->text());
    // The three passwords are cleared on success and on refusal alike, before a message box opens
    // over them.
    clearEdits();
    // A filled user name marks success; when it is empty, reason holds the text to show and the
    // dialog stays open for another try.
    if (!answer.user.isEmpty()) {
        MessageBox::plain(this, admintexts::kInfoCaption.text(language),
            admintexts::kUserPasswordChanged.text(language).arg(answer.user));
        accept();
        return;
    }
    MessageBox::plain(this, admintexts::kErrorCaption.text(language),
        admintexts::kUserPasswordRefused.text(language) + answer.reason);
}

} // namespace tessara::gui
