#pragma once

// What the crash test's writer saves in each round, so that the test can tell a whole slot
// from a torn one: every byte of a round's slot follows from the round number.

#include "core/scenes/sceneslot.h"

namespace tessara::test {

// The user scenes 9 ... 16 and the last-state slot take turns; 1 ... 8 are never written.
inline int slotOfRound(int round)
{
    return 9 + round % 9;
}

inline matrix::MatrixSettings controlsOfRound(int round)
{
    matrix::MatrixSettings controls;
    controls.matrixInput = round; // also the slot's round mark
    controls.linkageOn = round % 2 == 1;
    controls.typeNumbers = {1 + round % 41, 1 + round % 48, 1 + round % 53};
    controls.idTexts = {QString::number(round % 1000), QStringLiteral("2"), QStringLiteral("3")};
    return controls;
}

// The live state before the save sequence captures the controls into it.
inline scenes::SceneSlot liveOfRound(int round)
{
    scenes::SceneSlot slot = scenes::defaultLiveState();
    slot.scene.rows = static_cast<std::uint8_t>(1 + round % 16);
    slot.scene.columns = static_cast<std::uint8_t>(1 + round / 16 % 16);
    files::setSceneName(slot.scene, QStringLiteral("第%1轮").arg(round % 1000));
    for (std::size_t i = 0; i < slot.scene.cells.size(); ++i) {
        slot.scene.cells[i].sourceCode = static_cast<std::uint8_t>(round + static_cast<int>(i));
        slot.scene.cells[i].matrixInput = round % 1000000 * 1000 + static_cast<int>(i);
    }
    return slot;
}

// The slot as the save sequence stores it.
inline scenes::SceneSlot savedOfRound(int round)
{
    scenes::SceneSlot slot = liveOfRound(round);
    scenes::captureMatrixLink(controlsOfRound(round), scenes::DelayIndex::Keep, slot.link);
    return slot;
}

} // namespace tessara::test
