// The command reader: stray bytes on the bus (pieces that are no frame and no model's command)
// as a ratio to what a 9600-baud line carries, one switcher command of each model read back
// with no model configured, and the decoder fuzz target's inputs a second (built here without
// the sanitizers and the fuzzing engine: the engine's own figure comes from scripts/fuzz).

#include "core/link/decoder.h"
#include "core/matrix/commands.h"
#include "core/matrix/switcherdecode.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

using namespace std::chrono;
using namespace tessara;

namespace {

constexpr double kWireBytesPerSecond = 960; // 9600 baud, 10 bits a byte
constexpr std::size_t kStrayPiece = 16;
constexpr auto kMinimumRun = milliseconds(500);

// Seconds a call takes, over as many calls as half a second holds (three at least).
double secondsPerCall(const std::function<void()>& call)
{
    int calls = 0;
    const auto start = steady_clock::now();
    while (calls < 3 || steady_clock::now() - start < kMinimumRun) {
        call();
        ++calls;
    }
    return duration<double>(steady_clock::now() - start).count() / calls;
}

std::vector<link::Bytes> strayPieces(std::mt19937& random, int count)
{
    std::vector<link::Bytes> pieces;
    std::uniform_int_distribution<int> value(0, 255);
    for (int i = 0; i < count; ++i) {
        link::Bytes piece(kStrayPiece);
        for (auto& b : piece)
            b = static_cast<std::uint8_t>(value(random));
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

// One command of every model that has one, with its family.
std::vector<std::pair<matrix::Family, link::Bytes>> modelCommands()
{
    std::vector<std::pair<matrix::Family, link::Bytes>> commands;
    for (const matrix::Model& model : matrix::allModels()) {
        auto built = matrix::switchCommand(model.typeNumber, {1, 1, 1}, 3, 2);
        if (!built.bytes.empty())
            commands.emplace_back(model.family, std::move(built.bytes));
    }
    return commands;
}

link::PortRole portOf(matrix::Family family)
{
    switch (family) {
    case matrix::Family::Av:
        return link::PortRole::AvMatrix;
    case matrix::Family::Vga:
        return link::PortRole::VgaMatrix;
    case matrix::Family::Dvi:
        return link::PortRole::HdmiMatrix;
    }
    return link::PortRole::Bus;
}

// What a fuzzer feeds: a port byte, then random bytes or a model's command with a byte changed.
std::vector<link::Bytes> fuzzInputs(
    std::mt19937& random, const std::vector<std::pair<matrix::Family, link::Bytes>>& commands)
{
    std::vector<link::Bytes> inputs;
    std::uniform_int_distribution<int> value(0, 255);
    std::uniform_int_distribution<int> length(0, 40);
    for (const auto& [family, command] : commands) {
        link::Bytes input{static_cast<std::uint8_t>(value(random))};
        input.insert(input.end(), command.begin(), command.end());
        input[1 + static_cast<std::size_t>(value(random)) % command.size()] ^= 1;
        inputs.push_back(std::move(input));
        link::Bytes stray(static_cast<std::size_t>(1 + length(random)));
        for (auto& b : stray)
            b = static_cast<std::uint8_t>(value(random));
        inputs.push_back(std::move(stray));
    }
    return inputs;
}

} // namespace

int main()
{
    std::mt19937 random(26);
    const auto pieces = strayPieces(random, 64);
    std::size_t next = 0;
    const double strayPiece
        = secondsPerCall([&] { (void)matrix::decodeStep(link::PortRole::Bus, pieces[next++ % pieces.size()]); });
    const double strayRate = static_cast<double>(kStrayPiece) / strayPiece;
    std::printf("decoder, stray bytes on the bus: %.0f bytes a second, %.1f x the 9600-baud wire (goal >= 100)\n",
        strayRate, strayRate / kWireBytesPerSecond);

    const auto commands = modelCommands();
    next = 0;
    const double perCommand = secondsPerCall([&] {
        const auto& [family, bytes] = commands[next++ % commands.size()];
        (void)matrix::decodeStep(portOf(family), bytes);
    });
    std::printf("decoder, one switcher command of each of %zu models, no model configured: %.4f ms a command, "
                "%.3f x the 0.05 ms goal (goal < 1)\n",
        commands.size(), perCommand * 1e3, perCommand * 1e3 / 0.05);

    const auto inputs = fuzzInputs(random, commands);
    next = 0;
    const double perInput = secondsPerCall([&] {
        const auto& input = inputs[next++ % inputs.size()];
        LLVMFuzzerTestOneInput(input.data(), input.size());
    });
    std::printf("decoder fuzz target, without sanitizers: %.0f inputs a second, %.2f x the goal of 1000\n",
        1 / perInput, 1 / perInput / 1000);
    return 0;
}
