#pragma once

// Who may do what: the three roles and the kinds of request they are checked against. Every
// way in (the window, the control socket, TCP, later ones) asks allows() before it acts.

#include <QString>

#include <optional>

namespace tessara::users {

enum class Role {
    Viewer,        // sees the state, sends nothing
    Operator,      // everything the operator does at the window
    Administrator, // also the administrator-only controls, users and tokens
};

enum class RequestKind {
    Read,                 // status, lists, the wall's state
    Send,                 // any operation that can send commands
    AdministratorSetting, // the controls and settings only an administrator may change
    UsersAndTokens,       // adding, changing or removing users and tokens
};

[[nodiscard]] bool allows(Role role, RequestKind kind);

// "viewer", "operator", "administrator": the stored and typed names.
[[nodiscard]] QString roleName(Role role);
[[nodiscard]] std::optional<Role> roleFromName(QStringView name);

} // namespace tessara::users
