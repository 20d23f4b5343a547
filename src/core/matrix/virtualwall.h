#pragma once

// A wall that exists only in the program: it takes the bytes the program sends, as the boxes
// and switchers would, and keeps what each panel would show. Commands it cannot apply (raw
// bytes, codes it does not know, a recall of a scene never stored) change nothing and are
// listed.

#include "core/link/decoder.h"
#include "core/link/plan.h"
#include "core/matrix/catalogue.h"

#include <array>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace tessara::matrix {

inline constexpr int kVirtualWallSide = 16;

struct VirtualPanel {
    bool on = true;
    std::uint8_t source = 0;
    link::CellBlock block; // the merged block the panel belongs to; empty: it shows its own picture
    bool frozen = false;
    std::uint8_t rotation = 0;
    std::uint8_t bezelVertical = 0;
    std::uint8_t bezelHorizontal = 0;
    std::string lastStep; // the last picture or colour adjustment, as "Brightness step +"
    int address = 0;      // the number given to the box; 0: its place on the wall, row-major from 1
    bool showingId = false;
    bool operator==(const VirtualPanel&) const = default;
};

class VirtualWall {
public:
    // The switcher models configured, read first when a switcher command comes.
    void setPreferredModels(std::vector<int> typeNumbers) { m_preferred = std::move(typeNumbers); }
    // Applies every command of one write to a port.
    void apply(link::PortRole role, std::span<const std::uint8_t> bytes);
    void apply(const link::Decoded& command);

    // The size the last command frame gave; 1 x 1 before any.
    [[nodiscard]] int rows() const { return m_rows; }
    [[nodiscard]] int columns() const { return m_columns; }
    [[nodiscard]] const VirtualPanel& panel(int row, int column) const;
    // The number the panel's box answers to.
    [[nodiscard]] int addressOf(int row, int column) const;
    // The input a switcher routes to one of its outputs; 0 when none was routed.
    [[nodiscard]] int inputAt(Family family, int output) const;
    // "2026-05-04 13:07" as the last clock command set it; empty before any.
    [[nodiscard]] const std::string& clock() const { return m_clock; }
    [[nodiscard]] bool hasScene(int scene) const { return m_scenes.contains(scene); }
    // A command that was not applied, and why, in both languages (UTF-8).
    struct Ignored {
        std::string english;
        std::string chinese;
        [[nodiscard]] const std::string& text(link::TextLanguage language) const
        {
            return language == link::TextLanguage::Chinese ? chinese : english;
        }
    };
    // What was not applied, newest last, at most kIgnoredKept lines.
    [[nodiscard]] const std::deque<Ignored>& ignored() const { return m_ignored; }
    // Whether any bytes came at all.
    [[nodiscard]] bool received() const { return m_received; }
    static constexpr std::size_t kIgnoredKept = 200;

private:
    using Panels = std::array<VirtualPanel, kVirtualWallSide * kVirtualWallSide>;

    VirtualPanel& at(int row, int column);
    void applyCommand(const link::Decoded& command);
    void applyLayout(const link::CellBlock& cells, std::span<const std::uint8_t> data);
    // Why a command is not applied: English, Chinese.
    struct Why {
        const char* english;
        const char* chinese;
    };
    void ignore(const link::Decoded& command, Why why);
    template <typename F> void forEach(const link::CellBlock& cells, F&& change);

    Panels m_panels;
    int m_rows = 1;
    int m_columns = 1;
    std::map<std::pair<Family, int>, int> m_routes;
    std::map<int, Panels> m_scenes;
    std::string m_clock;
    std::deque<Ignored> m_ignored;
    bool m_received = false;
    std::vector<int> m_preferred;
};

} // namespace tessara::matrix
