#pragma once

// A wall record of a given size, every panel on source code 8, as a fresh start has it.

#include "core/files/wallscene.h"

namespace tessara::test {

inline files::WallScene wall(int rows, int columns)
{
    files::WallScene scene;
    scene.rows = static_cast<std::uint8_t>(rows);
    scene.columns = static_cast<std::uint8_t>(columns);
    for (auto& cell : scene.cells)
        cell.sourceCode = 8;
    return scene;
}

} // namespace tessara::test
