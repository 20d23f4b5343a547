/*
 * Builds the message for a device the system refused to open. accessDeniedReason() reads the owner
 * and group of the path, turns their ids into names and hands them to accessDeniedHint(), which
 * suggests joining the group only when isSerialDeviceGroup() accepts it.
 */
#include "core/link/deviceaccess.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace tessara::link {

namespace {

// getpwuid and getgrgid answer in one static buffer each: the name is copied before the next call.
std::string userName(uid_t uid)
{
    // An id without an entry in the user database is shown as its number, such as "1001".
    const passwd* entry = ::getpwuid(uid);
    return entry != nullptr ? entry->pw_name : std::to_string(uid);
}

} // namespace

bool isSerialDeviceGroup(std::string_view group)
{
    static constexpr std::array<std::string_view, 3> kGroups{"dialout", "uucp", "plugdev"};
    return std::find(kGroups.begin(), kGroups.end(), group) != kGroups.end();
}

std::string accessDeniedHint(std::string_view owner, std::string_view group, std::string_view user)
{
    std::string hint = "permission denied: the device belongs to ";
    // For group dialout and user operator the advice reads "sudo usermod -aG dialout operator".
    if (isSerialDeviceGroup(group))
        return hint.append("the group ")
            .append(group)
            .append("; add yourself with \"sudo usermod -aG ")
            .append(group)
            .append(" ")
            .append(user)
            .append("\" and log in again");
    return hint.append("the user ")
        .append(owner)
        .append(" and the group ")
        .append(group)
        .append(", which is not one for serial lines: ask whoever runs this machine for access to it");
}

std::string accessDeniedReason(const std::string& path)
{
    struct stat info { };
    // Without the file's status there is no owner or group to name, so the message stays general.
    if (::stat(path.c_str(), &info) != 0)
        return "permission denied";
    const group* deviceGroup = ::getgrgid(info.st_gid);
    const std::string groupName = deviceGroup != nullptr ? deviceGroup->gr_name : std::to_string(info.st_gid);
    // Names the effective user, whose rights count when a device is opened, not the one who
    // started the program.
    return accessDeniedHint(userName(info.st_uid), groupName, userName(::geteuid()));
}

} // namespace tessara::link
