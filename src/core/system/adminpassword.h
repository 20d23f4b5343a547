#pragma once

// The administrator password: a text of exactly six bytes in the settings file's GBK form
// (six letters or digits, or three Chinese characters), kept in the settings file as a salted
// password hash of the system's crypt library (yescrypt, "$y$..."). A stored value that is not
// such a hash is an older file's plain password: it is compared as text and replaced by the
// hash at the next change.

#include "core/files/settings.h"

#include <QString>
#include <QStringView>

#include <chrono>

namespace tessara::system {

inline constexpr qsizetype kPasswordBytes = 6;

// Exactly six bytes in GBK.
[[nodiscard]] bool isValidPassword(QStringView text);

// True only when text is a valid password, something is stored, and text matches it.
[[nodiscard]] bool CheckAdminPassword(QStringView text, QStringView stored);

// The stored form of a new password: a fresh salt, "$y$..."; empty when the crypt library
// cannot make one.
[[nodiscard]] QString hashPassword(QStringView password);

// True only when stored is a hash hashPassword made and text is what it was made from; the
// comparison takes the same time whatever byte differs. For secrets that are never kept in clear.
[[nodiscard]] bool matchesHash(QStringView text, QStringView stored);

enum class PasswordChange {
    Accepted,
    OldPasswordWrong,
    ConfirmationDiffers,
    NotSixBytes,
};
// The change rules, in the order they are checked.
[[nodiscard]] PasswordChange checkPasswordChange(
    QStringView oldPassword, QStringView newPassword, QStringView confirmation, QStringView stored);

// Writes the hash of password under the Password key as one replace of the settings file.
// False when hashing or the write fails (settings.error() names a failed write).
[[nodiscard]] bool storeAdminPassword(files::Settings& settings, QStringView password);

// Wrong passwords in a row: from the third on, the next try waits kLoginWait.
class FailedLogins {
public:
    static constexpr int kFreeTries = 3;
    static constexpr std::chrono::milliseconds kLoginWait{5000};

    // How long the next try must wait after this failure.
    std::chrono::milliseconds failed();
    void succeeded() { m_inRow = 0; }

private:
    int m_inRow = 0;
};

} // namespace tessara::system
