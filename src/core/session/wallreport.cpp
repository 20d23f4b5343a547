/*
 * Joins the chosen sources, the state left by sent commands and the not-sent marks into one flat,
 * row-major list of panels. The session overload only supplies its own walls, product type and
 * marks to the general one, so both give the same report for the same state.
 */
#include "core/session/wallreport.h"

#include "core/files/sources.h"
#include "core/session/session.h"

namespace tessara::session {

QString notSentName(link::NotSent why)
{
    switch (why) {
    case link::NotSent::Stopped:
        return QStringLiteral("stopped");
    case link::NotSent::PortClosed:
        return QStringLiteral("port closed");
    case link::NotSent::PortStalled:
        return QStringLiteral("port stalled");
    case link::NotSent::Unlogged:
        return QStringLiteral("audit log off");
    }
    // Reached by a value none of the cases names; with no default label, compilers can warn when
    // an enumerator is added.
    return {};
}

std::vector<PanelReport> wallReport(
    const files::WallScene& wall, const matrix::VirtualWall& sent, int productType, const NotSentOf& notSent)
{
    std::vector<PanelReport> panels;
    // Sizes above the maximum are cut, which bounds the indexes used on both walls below.
    const int rows = std::min<int>(wall.rows, files::kMaxWallRows);
    const int columns = std::min<int>(wall.columns, files::kMaxWallColumns);
    // A negative product cast to size_t would ask for a huge reservation, hence the floor of 0.
    panels.reserve(static_cast<std::size_t>(std::max(rows * columns, 0)));
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const std::uint8_t code = wall.cell(row, column).sourceCode;
            const matrix::VirtualPanel& shown = sent.panel(row, column);
            // Only the position becomes 1-based: indexes 0 and 2 are reported as row 1, column 3,
            // while merged stays 0-based. An empty notSent function is not called, as that would
            // throw; the mark is then left unset.
            panels.push_back({.row = row + 1,
                .column = column + 1,
                .source = files::sourceNameOf(code, productType),
                .sourceCode = code,
                .merged = shown.block,
                .on = shown.on,
                .frozen = shown.frozen,
                .notSent = notSent ? notSent(row, column) : std::nullopt});
        }
    }
    return panels;
}

std::vector<PanelReport> wallReport(const Session& session)
{
    return wallReport(session.wall(), session.sentWall(), session.productType(),
        [&session](int row, int column) { return session.notSent(row, column); });
}

} // namespace tessara::session
