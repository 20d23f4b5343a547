/*
 * Plays decoded commands onto a fixed 16 x 16 grid of panels, a table of switcher routes and a set
 * of stored scenes. Bytes are split by decodeStep, then each command is sorted by kind: region
 * commands go through applyCommand to the panels they cover, address frames renumber panels, and
 * switcher commands change the routes. What cannot be applied ends in ignore, which keeps a
 * bounded list. Order matters, as toggles, scene recalls and default addresses depend on the
 * commands that came before.
 */
#include "core/matrix/virtualwall.h"

#include "core/matrix/switcherdecode.h"

#include <algorithm>

namespace tessara::matrix {

namespace {

// As the first byte of a layout: each panel keeps the source it has.
constexpr std::uint8_t kKeepSources = 0xFF;
constexpr std::uint8_t kMerged = 2;

int clampSide(int v)
{
    // Keeps an index within 0 to 15, so a row of 20 lands on 15 and a negative one on 0. The array
    // accesses below rely on it.
    return std::clamp(v, 0, kVirtualWallSide - 1);
}

link::CellBlock cellsOf(const link::Region& r)
{
    return {
        .top = clampSide(r.top), .left = clampSide(r.left), .bottom = clampSide(r.bottom), .right = clampSide(r.right)};
}

} // namespace

VirtualPanel& VirtualWall::at(int row, int column)
{
    // The stride is the fixed side, not m_columns, so a panel keeps its slot when the wall's size
    // changes: row 2, column 3 is index 2 * 16 + 3 = 35.
    return m_panels[std::size_t(clampSide(row) * kVirtualWallSide + clampSide(column))];
}

const VirtualPanel& VirtualWall::panel(int row, int column) const
{
    return m_panels[std::size_t(clampSide(row) * kVirtualWallSide + clampSide(column))];
}

int VirtualWall::addressOf(int row, int column) const
{
    const int given = panel(row, column).address;
    // The default number follows the last reported width: in a wall 4 columns wide, row 1, column
    // 2 counted from 0 answers to 7, and to another number once the width changes.
    return given != 0 ? given : link::panelNumber(row, column, m_columns);
}

int VirtualWall::inputAt(Family family, int output) const
{
    // find rather than [], which would add an entry for an output that was merely asked about.
    const auto it = m_routes.find({family, output});
    return it == m_routes.end() ? 0 : it->second;
}

template <typename F> void VirtualWall::forEach(const link::CellBlock& cells, F&& change)
{
    // Both ends are included; a block whose bottom lies above its top, or right before its left,
    // changes nothing.
    for (int row = cells.top; row <= cells.bottom; ++row) {
        for (int column = cells.left; column <= cells.right; ++column)
            change(at(row, column));
    }
}

void VirtualWall::apply(link::PortRole role, std::span<const std::uint8_t> bytes)
{
    for (const link::Decoded& command : decodeStep(role, bytes, m_preferred))
        apply(command);
}

void VirtualWall::apply(const link::Decoded& command)
{
    // Set before the command is judged, so an ignored one counts as received too.
    m_received = true;
    switch (command.kind) {
    case link::DecodedKind::Command:
        applyCommand(command);
        return;
    case link::DecodedKind::DataFrame:
        if (!command.checksumRight)
            return ignore(command, {"wrong checksum", "校验和错误"});
        if (command.code != link::code::SetAddress || command.data.empty())
            return ignore(command, {"not understood", "无法识别"});
        for (int row = 0; row < m_rows; ++row) {
            for (int column = 0; column < m_columns; ++column) {
                // Each panel is tested once, against its own number, so panels sharing the address
                // all take the new one.
                if (addressOf(row, column) == command.address)
                    at(row, column).address = command.data[0];
            }
        }
        return;
    case link::DecodedKind::Switcher: {
        // Has to come before the loop, where the family is used as an index into kFamilies.
        if (command.switcherFamily < 0)
            return ignore(command, {"no model sends this", "没有型号发送此命令"});
        // Keyed by family and output: a later route replaces the earlier one, and the same output
        // number in two families stays apart.
        for (const int output : command.outputs)
            m_routes[{kFamilies[std::size_t(command.switcherFamily)], output}] = command.input;
        return;
    }
    case link::DecodedKind::Raw:
        return ignore(command, {"no command", "不是命令"});
    }
}

void VirtualWall::applyLayout(const link::CellBlock& cells, std::span<const std::uint8_t> d)
{
    // A merge of a single cell is no merge. For rows 0 to 1 and columns 0 to 1, each of the four
    // panels gets the whole block; otherwise the block is reset, which also undoes an earlier
    // merge.
    const bool merged = d[1] == kMerged && !(cells.top == cells.bottom && cells.left == cells.right);
    for (int row = cells.top; row <= cells.bottom; ++row) {
        for (int column = cells.left; column <= cells.right; ++column) {
            VirtualPanel& p = at(row, column);
            if (d[0] != kKeepSources)
                p.source = d[0];
            p.block = merged ? cells : link::CellBlock{};
            p.bezelVertical = d[2];
            p.bezelHorizontal = d[3];
        }
    }
}

void VirtualWall::applyCommand(const link::Decoded& command)
{
    if (!command.known)
        return ignore(command, {"unknown code", "未知代码"});
    const std::span<const std::uint8_t> d = command.data;
    if (command.scene) {
        const int scene = *command.scene;
        if (command.code == link::code::SceneStore) {
            // Copies the whole grid, not just the rows and columns in use, so a recall replaces
            // all panels at once.
            m_scenes[scene] = m_panels;
        } else if (const auto it = m_scenes.find(scene); it != m_scenes.end()) {
            m_panels = it->second;
        } else {
            ignore(command, {"scene never stored", "场景从未保存"});
        }
        return;
    }
    // Scene commands have returned by now; any other known command must carry a region, as it is
    // read here unchecked.
    const link::Region& r = *command.region;
    // Taken from the frame before the command is applied, and held to 1 to 16: 0 rows count as 1,
    // and 20 as 16.
    m_rows = std::clamp(int(r.rows), 1, kVirtualWallSide);
    m_columns = std::clamp(int(r.columns), 1, kVirtualWallSide);
    const link::CellBlock cells = cellsOf(r);
    switch (command.code) {
    case link::code::Layout:
        return applyLayout(cells, d);
    case link::code::SetSource:
        return forEach(cells, [&](VirtualPanel& p) { p.source = d[0]; });
    case link::code::PowerOn:
    case link::code::PowerOff:
        return forEach(cells, [on = command.code == link::code::PowerOn](VirtualPanel& p) { p.on = on; });
    case link::code::Freeze:
        // The command carries no on or off, so a second freeze releases the picture.
        return forEach(cells, [](VirtualPanel& p) { p.frozen = !p.frozen; });
    case link::code::Rotate:
        return forEach(cells, [&](VirtualPanel& p) { p.rotation = d[0]; });
    case link::code::Bezel:
        return forEach(cells, [&](VirtualPanel& p) {
            p.bezelVertical = d[0];
            p.bezelHorizontal = d[1];
        });
    case link::code::ShowAddress:
        return forEach(cells, [](VirtualPanel& p) { p.showingId = !p.showingId; });
    case link::code::Clock:
        // Takes what follows the last ", " of the decoded text; the 2 skips the comma and the
        // space.
        m_clock = command.meaning.substr(command.meaning.rfind(", ") + 2);
        return;
    default:
        break;
    }
    if (command.known->data == link::DataMeaning::Step || command.known->data == link::DataMeaning::Colour) {
        const std::string step = command.name + " " + command.meaning.substr(command.meaning.rfind(", ") + 2);
        return forEach(cells, [&](VirtualPanel& p) { p.lastStep = step; });
    }
    ignore(command, {"not shown on the wall", "不在幕墙上显示"});
}

void VirtualWall::ignore(const link::Decoded& command, Why why)
{
    const std::string hex = link::hexText(command.bytes);
    m_ignored.push_back(
        {command.name + " (" + why.english + "): " + hex, command.chineseName + "（" + why.chinese + "）：" + hex});
    // One entry is added per call, so dropping one from the front is enough to hold the limit.
    if (m_ignored.size() > kIgnoredKept)
        m_ignored.pop_front();
}

} // namespace tessara::matrix
