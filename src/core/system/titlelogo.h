#pragma once

// Branding and the rolling-text tool: which web addresses a click on the logo may open, the
// operator's logo picture taken into the logo folder, and the start of the outside
// rolling-text program.

#include "core/files/datadir.h"
#include "core/files/settings.h"

#include <QString>

namespace tessara::system {

// Only an http or https address with a host is handed to the desktop's "open"; anything
// else (file:, javascript:, a path, a command line) is not.
[[nodiscard]] bool isWebAddress(const QString& text);

// The picture the logo setting names, always one in the logo folder: the bare file name, with a
// backslash taken as a separator as well as '/', since files written on Windows may hold a
// whole path ("C:\pics\a.bmp" and "..\a.bmp" name a.bmp). Empty when no name is left ("..").
[[nodiscard]] QString logoFileName(const QString& setting);
// Where that picture lies.
[[nodiscard]] QString logoPath(const files::DataDir& dataDir, const QString& setting);

// Copies the picture into the logo folder under its bare file name (as logoFileName() takes it), unless a file of that
// name is there already, and returns that name. A failed copy is not an error: the picture
// still shows for this run, and the next start names the missing file.
QString copyLogo(const files::DataDir& dataDir, const QString& picturePath);

// The rolling-text program: roll/roll in the data directory.
[[nodiscard]] QString rollingTextProgram(const files::DataDir& dataDir);
// The token setting; the default when the stored text is not four lower-case letters and
// four digits.
[[nodiscard]] QString rollingTextToken(const files::Settings& settings);
// Starts the program detached, without a shell, with the token as its only argument; false
// when it is missing or cannot be started.
bool startRollingText(const files::DataDir& dataDir, const QString& token);

} // namespace tessara::system
