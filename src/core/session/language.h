#pragma once

namespace tessara::session {

// Every visible text exists in Chinese and in English. 0 is Chinese, 1 English, as the
// settings file stores it; any other value is shown as English.
enum Language : int { Chinese = 0, English = 1 };

} // namespace tessara::session
