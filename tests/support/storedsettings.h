#pragma once

// What a data directory's settings file holds now, read afresh as a new start would.

#include "core/files/settings.h"
#include "support/tempdatadir.h"

namespace tessara::test {

inline int storedInteger(const TempDataDir& dir, files::SettingKey key)
{
    files::Settings settings(dir.file(QStringLiteral("MWS_Cfg.ini")));
    settings.load();
    return settings.integer(key);
}

} // namespace tessara::test
