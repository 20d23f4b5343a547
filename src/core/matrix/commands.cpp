#include "core/matrix/commands.h"

#include "core/matrix/layout.h"

#include <algorithm>
#include <optional>

namespace tessara::matrix {

namespace {

using namespace layout;

// Which address box a model reads, and whether it takes only 0 to 99. A model can read the
// box of another family; "own" is the box of the family its number belongs to. A model that
// checks the address without sending it still refuses an address outside 0 to 99.
enum class Box : std::uint8_t { Unused, Own, Av, Vga, Dvi };
struct AddressRule {
    Box box = Box::Unused;
    bool upTo99 = false;
};
constexpr AddressRule kNoAddress{};
constexpr AddressRule kAv99{Box::Av, true};
constexpr AddressRule kVga99{Box::Vga, true};
constexpr AddressRule kDvi99{Box::Dvi, true};
constexpr AddressRule kOwn99{Box::Own, true};
constexpr AddressRule kAvAny{Box::Av, false};
constexpr AddressRule kVgaAny{Box::Vga, false};
constexpr AddressRule kDviAny{Box::Dvi, false};
constexpr AddressRule kOwnAny{Box::Own, false};

struct RowModel {
    int typeNumber;
    AddressRule address;
};

// One command layout, shared by the models that speak it.
struct Row {
    Layout layout;
    std::vector<RowModel> models;
};

bool within4(const Values& v)
{
    return v.input >= 1 && v.input <= 4 && v.output >= 1 && v.output <= 4;
}

bool beyond4(const Values& v)
{
    return v.input > 4 || v.output > 4;
}

bool within8(const Values& v)
{
    return v.input >= 1 && v.input <= 8 && v.output >= 1 && v.output <= 8;
}

bool inputSet(const Values& v)
{
    return v.input != 0;
}

bool outputSet(const Values& v)
{
    return v.output != 0;
}

// The code table of the 4 x 4 switchers, by input (rows) and output (columns); 0 outside.
int code4x4(const Values& v)
{
    constexpr std::uint8_t table[4][4] = {
        {0x09, 0x17, 0x5E, 0x18},
        {0x1D, 0x12, 0x06, 0x44},
        {0x1F, 0x59, 0x05, 0x0F},
        {0x0D, 0x08, 0x03, 0x51},
    };
    return within4(v) ? table[v.input - 1][v.output - 1] : 0;
}

int anlyKey(const Values& v)
{
    return within4(v) ? 16 * v.input + 9 + v.output : 0;
}

// The crosspoint number of a 4 x 4 switcher counted output by output: Stride crosspoints per
// output, the first one numbered First.
template <int Stride, int First> int crosspoint(const Values& v)
{
    return Stride * (v.output - 1) + (v.input - 1) + First;
}

// Groups of eight outputs: 80 for outputs 1 to 8 ... 84 for 33 and above. Output 0 has no
// group of its own; it gets the first (all its slots stay 0).
int outputGroup(const Values& v)
{
    return 0x80 + std::clamp((v.output - 1) / 8, 0, 4);
}

int jcLead(const Values& v)
{
    return v.address == 0 ? '*' : 0x40 + v.address;
}

int hmtLead(const Values& v)
{
    return v.address < 10 ? '*' : v.address;
}

// prefix d2(A) "SW" d2(I) d2(O) "NT"
Layout swText(std::string_view prefix)
{
    return always({text(prefix), d2(address), text("SW"), d2(input), d2(output), text("NT")});
}

// lead A 01 04 kind O-1 I-1 last
Layout route(std::string_view lead, std::string_view kind, Field last)
{
    return always(
        {hex(lead), byte(address), hex("01 04"), hex(kind), byte(output, -1), byte(input, -1), std::move(last)});
}

Layout gen(std::string_view kind)
{
    return always({hex("C5 B1"), byte(address), hex(kind), hex("04 14 52"), byte(input), byte(output),
        sum(2, 8).replacing(0xC5, 0x3A)});
}

// FF A kind I O AA
Layout ff(std::string_view kind)
{
    return always({hex("FF"), byte(address), hex(kind), byte(input), byte(output), hex("AA")});
}

// lead I 00 81 O tail SUM(1-6)
Layout crosspoint81(std::string_view lead, std::vector<Field> tail)
{
    std::vector<Field> fields{hex(lead), byte(input), hex("00 81"), byte(output)};
    fields.insert(fields.end(), tail.begin(), tail.end());
    fields.push_back(sum(1, 6));
    return always(std::move(fields));
}

// F4 I 21 O A 00 K I.hi, K = I + 21h + O + A + I.hi: the sum of bytes 1 to 7 with the
// checksum's own byte still 0.
Layout huiyu(std::uint8_t mask)
{
    return always({hex("F4"), byte(input), hex("21"), byte(output), byte(address), hex("00"), sum(1, 7).xorWith(mask),
        byte(inputHigh)});
}

// dv(I) between dv(O) end
Layout plainText(std::string_view between, std::string_view end)
{
    return always({dv(input), text(between), dv(output), text(end)});
}

Layout hmt(std::string_view end)
{
    return always({byte(hmtLead).reading(kUsesAddress), text("I"), dv(input), text("O"), dv(output), text(end)});
}

Layout akt(std::string_view kind)
{
    return always({text("!"), dv(address), text(kind), dv(input), text("*"), dv(output), hex("0D")});
}

// Numbers without a row build nothing: 48 and 90 (no list position), AKT_AV (71) and
// TYPE_NULL (91), which have no command, and every number above 143 but the terminator.
// QM17_HDMI (137) has a layout in the Windows version ("@0001,14,00" h(O) ",00" h(I) "!") whose
// length was never settled; it builds nothing too, so no switcher gets a command it may misread.
const std::vector<Row>& rows()
{
    // clang-format off
    static const std::vector<Row> table = {
        {swText("PV"), {{0, kVga99}, {13, kVga99}, {100, kDvi99}}},
        {swText("PA"), {{38, kVga99}, {49, kAv99}, {62, kAv99}}},
        {swText("PX"), {{47, kDvi99}, {88, kDvi99}, {132, kDvi99}}},
        {swText("PH"), {{124, kDvi99}}},
        {swText("PI"), {{129, kDvi99}}},
        {swText("PD"), {{130, kDvi99}}},
        {always({text("MT00SW"), d2(input), d2(output), text("NT")}), {{140, kDvi99}}},
        {always({hex("BB 04"), byte(address), hex("02"), byte(input), byte(output), hex("55")}),
         {{1, kVga99}, {127, kDviAny}}},
        {always({hex("BB 04"), byte(address), hex("01"), byte(input), byte(output), hex("55")}),
         {{50, kAv99}, {84, kAv99}, {39, kAv99}}},
        {always({hex("BB 04"), byte(address), hex("01"), byte(input), byte(output), hex("00 55")}), {{116, kDviAny}}},
        {always({hex("BB 04"), byte(address), hex("07"), byte(input), hex("00 00 55")}), {{135, kDviAny}}},
        {route("96", "A0", sum(0, 6).replacing(0x96, 0x6A)), {{2, kVga99}, {10, kVga99}, {141, kAv99}}},
        {route("96", "A1", sum(0, 6).replacing(0x96, 0x6A)), {{51, kAv99}, {61, kAv99}}},
        {route("96", "A5", sum(0, 6).replacing(0x96, 0x6A)), {{125, kAv99}}},
        {route("96", "A6", sum(0, 6).replacing(0x96, 0x6A)), {{142, kAv99}}},
        {route("BA", "A0", sum(0, 6).replacing(0x96, 0x6A)), {{11, kVga99}}},
        {route("BA", "A6", sum(0, 6).replacing(0x96, 0x6A)), {{92, kDvi99}}},
        {route("BA", "A6", sum(0, 6)), {{109, kDvi99}}},
        {route("F6", "A0", sum(0, 6).replacing(0xF6, 0x09)), {{18, kVga99}, {67, kAv99}}},
        {route("F6", "A0", hex("00")), {{9, kVga99}}},
        {route("F6", "A1", hex("00")), {{59, kAv99}}},
        {always({hex("96"), byte(address), hex("01 04 A1"), byte(output), byte(input), hex("00")}),
         {{5, kVga99}, {54, kAv99}}},
        {gen("A3"), {{3, kVga99}}},
        {gen("A2"), {{52, kAv99}}},
        {ff("05"), {{6, kOwn99}, {56, kOwn99}, {119, kOwn99}}},
        {ff("04"), {{12, kOwn99}, {143, kOwn99}}},
        {ff("03"), {{64, kAv99}}},
        {ff("09"), {{35, kOwn99}, {80, kOwn99}, {114, kOwn99}}},
        {always({hex("A5 00"), byte(address), hex("01"), byte(output), byte(input), hex("01"), sum(0, 6)}),
         {{14, kVga99}}},
        {always({hex("F2 00"), byte(input), hex("22"), byte(output), byte(address), hex("00"), xorOf(1, 6)}),
         {{15, kOwn99}, {99, kOwn99}}},
        {always({hex("F2"), byte(inputHigh), byte(input), hex("22"), byte(output), byte(address), hex("00"),
                 xorOf(1, 6)}),
         {{55, kAv99}}},
        {always({text("0"), chr(address), text("V"), d2(input), text("M"), d2(output)}), {{19, kVga99}, {139, kDvi99}}},
        {always({hex("BB"), byte(output, -1), byte(input, -1), sum7(0, 2), hex("99")}), {{22, kNoAddress}}},
        // Output 0 routes the input to every output.
        {{when(outputSet, {hex("FF"), byte(input), hex("00 81"), byte(output), hex("00 00"), sum(1, 6)}),
          otherwise({hex("FF 00 00 89 00"), byte(input), hex("00"), sum(1, 6)})},
         {{24, kNoAddress}}},
        {crosspoint81("FF", {hex("00 00")}), {{69, kNoAddress}}},
        {crosspoint81("A1", {hex("00 00")}), {{30, kVga99}}},
        {crosspoint81("F8", {hex("00 00")}), {{75, kNoAddress}}},
        {crosspoint81("F8", {hex("03"), byte(address)}), {{60, kAv99}}},
        {crosspoint81("A5", {byte(address), hex("00")}), {{81, kAvAny}}},
        {always({text("^SWI"), d3(input), d3(output), text("$")}), {{25, kNoAddress}}},
        {always({hex("FF 7F"), byte(anlyKey), hex("55")}), {{27, kNoAddress}}},
        // Output as a letter "A".."H", input as a digit.
        {{when(within8, {chr(output, 16), chr(input), hex("0D")}), otherwise({hex("00 00 0D")})},
         {{31, kNoAddress}, {105, kNoAddress}}},
        {always({hex("23"), byte(address), hex("00 03 04"), byte(output, -1), byte(input, -1), hex("46 FF")}),
         {{32, kOwnAny}, {77, kOwnAny}, {111, kOwnAny}}},
        {always({hex("23 00 00 05 04"), byte(output, -1), byte(input, -1), hex("46 FF")}), {{98, kNoAddress}}},
        {always({text("&"), byte(address), d3(input), text("V"), d3(output), text("#")}),
         {{33, kOwnAny}, {78, kOwnAny}}},
        {always({l2(output), l2(input), text("C")}), {{34, kNoAddress}, {79, kNoAddress}, {112, kNoAddress}}},
        {always({d2(output), d2(input), text("C")}), {{138, kNoAddress}}},
        {always({text("<M"), d2(address), text("#"), d2(input), text("G"), d2(output), text("00000000000>")}),
         {{36, kVgaAny}}},
        {always({text("0"), chr(output), text("0"), chr(input), text("C")}), {{37, kNoAddress}}},
        {always({hex("AE"), byte(address), hex("04 06 02"), byte(input, -1), byte(output, -1),
                 sum(0, 6).replacing(0xAE, 0x51)}),
         {{42, kOwnAny}, {121, kOwnAny}}},
        {always({hex("FE FE 00 31"), byte(input), byte(output), hex("AA AA")}), {{43, kNoAddress}}},
        {always({hex("F8 00"), byte(address), hex("83"), byte(input), byte(output), hex("00 AA")}), {{46, kVga99}}},
        {always({hex("F4"), byte(input), hex("21"), byte(output), hex("00 00"), sum(1, 5)}), {{53, kAv99}}},
        {huiyu(0x00), {{58, kAv99}}},
        {huiyu(0x4D), {{74, kAv99}}},
        {always({hex("BB 01"), byte(output, -1), byte(input, -1), byte(inputHigh), hex("00 00"), sum(0, 6)}),
         {{63, kNoAddress}}},
        {always({hex("BB 01"), byte(output, -1), byte(input, -1), hex("00 00 00"), sum(0, 6)}), {{65, kNoAddress}}},
        {always({hex("FA FA 0C 81 C0 00"), byte(output), hex("00"), byte(input), byte(address), hex("FD FD")}),
         {{72, kAvAny}}},
        {always({text("A"), d3(output), d3(input), text("031000000B")}), {{82, kNoAddress}}},
        {always({hex("02"), text("00F"), byte(inputHighNibble), byte(inputLowNibble), byte(outputHighNibble),
                 byte(outputLowNibble), hex("03")}),
         {{86, kNoAddress}}},
        {{when(within4, {text("a"), hexUpper(code4x4)}), otherwise({text("a"), hex("00 00")})}, {{93, kNoAddress}}},
        {always({hex("05 55 19"), byte(code4x4), hex("77")}), {{131, kNoAddress}, {134, kNoAddress}}},
        // Outputs and inputs above 4 send nothing, whatever the other number is; only then
        // does a 0 send the single zero byte.
        {{when(within4, {digit(crosspoint<5, 1>)}), when(beyond4, {}), otherwise({hex("00")})}, {{101, kNoAddress}}},
        {{when(within4, {text("00"), digit(crosspoint<4, 0>)}), when(beyond4, {}), otherwise({text("00"), hex("00")})},
         {{115, kNoAddress}}},
        {{when(within4, {text("cir "), hexLower(crosspoint<8, 0>), hex("0D 0A")}),
          otherwise({text("cir "), hex("00 00 0D 0A")})},
         {{133, kNoAddress}}},
        {always({hex("F8 01"), byte(inputHigh), byte(input), byte(outputHigh), byte(output), hex("00"), sum7(0, 6)}),
         {{106, kNoAddress}}},
        {always({hex("C8 A5 00 02"), byte(input), byte(output), hex("55 AA")}), {{107, kNoAddress}}},
        {always({text("!"), d3(address), text(":H"), chr(input), text("*"), chr(output), text("~"), hex("00")}),
         {{110, kDviAny}}},
        {always({text("Cir"), chr(input, -1), chr(output, -1), hex("0D")}), {{113, kNoAddress}}},
        {always({text("cir "), chr(output, -1), chr(input, -1), hex("0D 0A")}), {{118, kNoAddress}}},
        {always({hex("A5 5B 02 03"), byte(input), hex("00"), byte(output), hex("00 00 00 00 00"), negatedSum(0, 11)}),
         {{117, kNoAddress}}},
        {always({hex("F0 0F 03 09 00"), byte(outputGroup).reading(kUsesOutput), outputSlots()}), {{122, kNoAddress}}},
        {plainText("*", "&"), {{4, kVga99}, {7, kVga99}, {8, kVga99}, {57, kAv99}}},
        {always({byte(jcLead).reading(kUsesAddress), dv(output), text("<"), dv(input), text("!")}), {{16, kOwnAny}, {66, kOwnAny}, {95, kOwnAny}}},
        {plainText(",", ",V"), {{17, kNoAddress}, {94, kDvi99}}},
        {plainText("*", "%"), {{20, kOwn99}, {70, kOwn99}}},
        {hmt("(!"), {{21, kVgaAny}}},
        {hmt("[!"), {{68, kAvAny}}},
        {plainText("V", "."), {{23, kNoAddress}, {89, kNoAddress}, {96, kNoAddress}, {102, kNoAddress}, {126, kNoAddress}}},
        {akt(":G"), {{26, kVgaAny}}},
        {akt(":H"), {{103, kDviAny}}},
        {plainText("G", "!"), {{28, kNoAddress}}},
        {plainText("X", "."), {{29, kNoAddress}, {76, kNoAddress}, {108, kNoAddress}, {123, kNoAddress}}},
        {always({text("<swit,"), dv(output), text(","), dv(input), text(">")}),
         {{40, kNoAddress}, {85, kNoAddress}, {120, kNoAddress}}},
        {plainText("B", "."), {{41, kNoAddress}, {97, kNoAddress}}},
        {plainText("*", "!"), {{44, kNoAddress}, {104, kNoAddress}}},
        {plainText(",", ",Y"), {{45, kNoAddress}, {87, kNoAddress}, {128, kNoAddress}}},
        {plainText("V", "!"), {{73, kNoAddress}}},
        // Input set: select it; input 0: route the selected input to the output.
        {{when(inputSet, {dv(input), text("#a")}), when(outputSet, {dv(output), text("Ma")}),
          otherwise({hex("00 00 00")})},
         {{83, kNoAddress}}},
        {always({dv(input), text("*N%")}), {{136, kNoAddress}}},
        {always({text(".")}), {{kTerminatorType, kNoAddress}}},
    };
    // clang-format on
    return table;
}

struct Entry {
    const Layout* layout = nullptr;
    AddressRule address;
};

const Entry& entryOf(int typeNumber)
{
    static const std::array<Entry, 256> index = [] {
        std::array<Entry, 256> entries{};
        for (const Row& row : rows()) {
            for (const RowModel& model : row.models)
                entries[static_cast<std::size_t>(model.typeNumber)] = {&row.layout, model.address};
        }
        return entries;
    }();
    static const Entry none{};
    return typeNumber >= 0 && typeNumber < 256 ? index[static_cast<std::size_t>(typeNumber)] : none;
}

std::optional<Family> boxFamily(Box box, Family ownFamily)
{
    switch (box) {
    case Box::Unused:
        return std::nullopt;
    case Box::Own:
        return ownFamily;
    case Box::Av:
        return Family::Av;
    case Box::Vga:
        return Family::Vga;
    case Box::Dvi:
        return Family::Dvi;
    }
    return std::nullopt;
}

// The address the command carries (0 when the model reads no box); nothing when the model
// refuses the box's value.
std::optional<int> carriedAddress(const AddressRule& rule, Family ownFamily, const Addresses& addresses)
{
    const auto family = boxFamily(rule.box, ownFamily);
    if (!family)
        return 0;
    const int value = addresses[static_cast<std::size_t>(indexOf(*family))];
    if (rule.upTo99 && (value < 0 || value > 99))
        return std::nullopt;
    return value;
}

BuiltCommand buildWith(
    const Layout& shape, const AddressRule& rule, Family ownFamily, const Addresses& addresses, Values values)
{
    const auto address = carriedAddress(rule, ownFamily, addresses);
    if (!address)
        return {{}, Refusal::AddressOutOfRange};
    values.address = *address;
    if (values.output < 0)
        return {{}, Refusal::NoCommandForValues};
    auto bytes = build(shape, values);
    if (!bytes)
        return {{}, Refusal::NoCommandForValues};
    return {std::move(*bytes), Refusal::None};
}

// The two AV models whose switchers take their address from a command of their own.
struct AddressCommand {
    int position;
    Layout layout;
};

const std::vector<AddressCommand>& addressCommands()
{
    static const std::vector<AddressCommand> table = {
        {6, always({hex("F2 00 00 21 01"), byte(address), hex("00"), xorOf(1, 6)})},       // SISO_AV
        {9, always({hex("F4 00 20 00"), byte(address), hex("00"), sum(1, 5), hex("00")})}, // HUIYU002_AV
    };
    return table;
}

} // namespace

int addressValue(const QString& boxText)
{
    bool ok = false;
    const int value = boxText.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

BuiltCommand switchCommand(int typeNumber, const Addresses& addresses, std::uint16_t input, int output)
{
    const Entry& entry = entryOf(typeNumber);
    if (!entry.layout)
        return {{}, Refusal::NoCommand};
    return buildWith(*entry.layout, entry.address, familyOf(typeNumber), addresses, {0, input, output});
}

bool commandMayBe(int typeNumber, const ReadValues& read, Settled settled, std::span<const std::uint8_t> bytes)
{
    const Entry& entry = entryOf(typeNumber);
    if (!entry.layout)
        return false;
    Values values{0, std::uint16_t(read.input), read.output};
    // A model that reads no address box always sends address 0: known from the start.
    layout::Uses known = entry.address.box == Box::Unused ? layout::kUsesAddress : layout::kUsesNone;
    if (settled >= Settled::Address) {
        const int a = read.address;
        const auto address = carriedAddress(entry.address, familyOf(typeNumber), {a, a, a});
        if (!address)
            return false;
        values.address = *address;
        known |= layout::kUsesAddress;
    }
    if (settled >= Settled::AddressAndInput)
        known |= layout::kUsesInput;
    if (settled == Settled::All) {
        if (read.output < 0)
            return false;
        known |= layout::kUsesOutput;
    }
    return mayBuild(*entry.layout, values, known, bytes);
}

std::bitset<256> commandFirstBytes(int typeNumber)
{
    const Entry& entry = entryOf(typeNumber);
    return entry.layout ? layout::firstBytes(*entry.layout) : std::bitset<256>{};
}

bool hasMultiOutputCommand(int typeNumber)
{
    const auto model = modelOf(typeNumber);
    return model && model->multiOutput;
}

// A list that does not fit one command is sent as several complete commands, each routing
// the input to a run of the outputs, rather than cut (outputs would stay unrouted) or refused
// (the whole block would stay unrouted).
std::vector<link::Bytes> multiOutputCommands(std::uint16_t input, std::span<const int> outputs)
{
    if (std::any_of(outputs.begin(), outputs.end(), [](int o) { return o < 0; }))
        return {};
    const link::Bytes head = *build(always({dv(layout::input), text("V")}), {0, input, 0});
    const Layout item = always({dv(output), text(",")});
    std::vector<link::Bytes> commands{head};
    for (const int o : outputs) {
        const link::Bytes next = *build(item, {0, 0, o});
        if (commands.back().size() > head.size() && commands.back().size() + next.size() > kMultiCommandLimit)
            commands.push_back(head);
        commands.back().insert(commands.back().end(), next.begin(), next.end());
    }
    // The last character, the trailing "," (or the "V" of an empty list), becomes the end mark.
    for (link::Bytes& command : commands)
        command[command.size() - 1] = '.';
    return commands;
}

BuiltCommand avAddressCommand(int position, int avAddress)
{
    for (const auto& command : addressCommands()) {
        if (command.position == position) {
            Addresses addresses{};
            addresses[static_cast<std::size_t>(indexOf(Family::Av))] = avAddress;
            return buildWith(command.layout, kAv99, Family::Av, addresses, {});
        }
    }
    return {{}, Refusal::NoAddressCommand};
}

} // namespace tessara::matrix
