#pragma once

// Our own logo for a new data directory. The settings name the logo picture "12345" until the
// user chooses one; a first start writes ours under that name, so it greets nobody with a
// missing file. A logo that goes missing later is still reported.

namespace tessara::files {
class DataDir;
}

namespace tessara::gui {

// Writes our logo as the default logo file when the data directory has neither a settings
// file nor a file of that name; never replaces anything. True when it wrote the file.
bool provideDefaultLogo(const files::DataDir& dataDir);

} // namespace tessara::gui
