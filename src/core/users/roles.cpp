/*
 * Answers permission questions and converts role names from one constexpr table with a row per
 * role. Role and RequestKind values serve directly as row and column indexes, so the table has to
 * follow the order of both enums; the static_assert holds the rows to it at compile time.
 */
#include "core/users/roles.h"

#include <array>
#include <utility>

namespace tessara::users {

namespace {

struct RoleRow {
    Role role;
    const char* name;
    // Indexed by RequestKind.
    std::array<bool, 4> may;
};

// clang-format off
constexpr std::array kRoles{
    //                                     read   send   admin setting  users and tokens
    RoleRow{Role::Viewer, "viewer",        {true, false, false,         false}},
    RoleRow{Role::Operator, "operator",    {true, true,  false,         false}},
    RoleRow{Role::Administrator, "administrator", {true, true, true,    true}},
};
// clang-format on

static_assert(
    kRoles[0].role == Role::Viewer && kRoles[1].role == Role::Operator && kRoles[2].role == Role::Administrator);

constexpr const RoleRow& rowOf(Role role)
{
    return kRoles.at(static_cast<std::size_t>(role));
}

} // namespace

bool allows(Role role, RequestKind kind)
{
    // For Operator and AdministratorSetting this reads row 1, column 2: false. A value cast from
    // outside either enum makes at() throw std::out_of_range.
    return rowOf(role).may.at(static_cast<std::size_t>(kind));
}

QString roleName(Role role)
{
    return QString::fromLatin1(rowOf(role).name);
}

std::optional<Role> roleFromName(QStringView name)
{
    for (const RoleRow& row : kRoles) {
        // "Viewer" and "VIEWER" both match, but nothing is trimmed: " viewer" gives nullopt.
        if (name.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
            return row.role;
    }
    return std::nullopt;
}

} // namespace tessara::users
