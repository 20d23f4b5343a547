#include "core/system/adminpassword.h"

#include "core/files/gbk.h"

#include <crypt.h>

#include <memory>

namespace tessara::system {

namespace {

constexpr const char* kHashPrefix = "$y$";

// Equal length and bytes, taking the same time whatever byte differs.
bool equalInConstantTime(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// crypt's answer for phrase under setting (a hash or a fresh salt); empty when the setting is
// not one crypt knows.
QByteArray cryptWith(const QByteArray& phrase, const QByteArray& setting)
{
    auto data = std::make_unique<crypt_data>();
    const char* result = crypt_rn(phrase.constData(), setting.constData(), data.get(), sizeof(crypt_data));
    // Failures are NULL or a token starting with '*', never a valid hash.
    if (result == nullptr || result[0] == '*')
        return {};
    return QByteArray(result);
}

} // namespace

bool isValidPassword(QStringView text)
{
    return files::toGbk(text).size() == kPasswordBytes;
}

bool CheckAdminPassword(QStringView text, QStringView stored)
{
    if (!isValidPassword(text) || stored.isEmpty())
        return false;
    const QByteArray phrase = files::toGbk(text);
    const QByteArray storedBytes = files::toGbk(stored);
    // A hash is far longer than a password; a six-byte value is always a plain one.
    if (storedBytes.size() > kPasswordBytes && storedBytes.startsWith('$')) {
        const QByteArray hashed = cryptWith(phrase, storedBytes);
        if (!hashed.isEmpty())
            return equalInConstantTime(hashed, storedBytes);
    }
    return equalInConstantTime(phrase, storedBytes);
}

bool matchesHash(QStringView text, QStringView stored)
{
    const QByteArray storedBytes = stored.toLatin1();
    if (!storedBytes.startsWith(kHashPrefix))
        return false;
    const QByteArray hashed = cryptWith(files::toGbk(text), storedBytes);
    return !hashed.isEmpty() && equalInConstantTime(hashed, storedBytes);
}

QString hashPassword(QStringView password)
{
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    if (crypt_gensalt_rn(kHashPrefix, 0, nullptr, 0, salt, sizeof salt) == nullptr)
        return {};
    return QString::fromLatin1(cryptWith(files::toGbk(password), QByteArray(salt)));
}

PasswordChange checkPasswordChange(
    QStringView oldPassword, QStringView newPassword, QStringView confirmation, QStringView stored)
{
    if (!CheckAdminPassword(oldPassword, stored))
        return PasswordChange::OldPasswordWrong;
    if (confirmation != newPassword)
        return PasswordChange::ConfirmationDiffers;
    if (!isValidPassword(newPassword))
        return PasswordChange::NotSixBytes;
    return PasswordChange::Accepted;
}

bool storeAdminPassword(files::Settings& settings, QStringView password)
{
    const QString hash = hashPassword(password);
    if (hash.isEmpty())
        return false;
    return settings.edit().set(files::Setting::Password, hash).commit();
}

std::chrono::milliseconds FailedLogins::failed()
{
    ++m_inRow;
    return m_inRow >= kFreeTries ? kLoginWait : std::chrono::milliseconds{0};
}

} // namespace tessara::system
