#pragma once

// The output table in the settings file: section "Matrix out", one key per family and panel.

#include "core/files/settings.h"
#include "core/matrix/outputtable.h"

namespace tessara::matrix {

// Missing keys and values no switcher output can have give the default output 1.
MatrixOutputTable loadOutputTable(const files::Settings& settings);
// All 300 entries as one replace of the file; false (the file as it was) when that fails.
bool saveOutputTable(files::Settings& settings, const MatrixOutputTable& table);

} // namespace tessara::matrix
