#pragma once

// Every command code the program sends to the splicing boxes, with its name (in English and in
// Chinese) and how the boxes read its data bytes. The senders take their codes from here and the
// decoder its names, so a code has one definition.

#include <cstdint>
#include <span>
#include <string_view>

namespace tessara::link {

namespace code {
inline constexpr std::uint8_t Layout = 0x11;
inline constexpr std::uint8_t VgaAdjust = 0x12;
inline constexpr std::uint8_t Bezel = 0x14;
inline constexpr std::uint8_t AutoAdc = 0x17;
inline constexpr std::uint8_t SceneRecall = 0x1C;
inline constexpr std::uint8_t SceneStore = 0x1D;
inline constexpr std::uint8_t SetSource = 0x1E;
inline constexpr std::uint8_t PowerOff = 0x1F;
inline constexpr std::uint8_t PowerOn = 0x20;
inline constexpr std::uint8_t RemoteKey = 0x21;
inline constexpr std::uint8_t NoSignalScreen = 0x22;
inline constexpr std::uint8_t Freeze = 0x23;
inline constexpr std::uint8_t Brightness = 0x24;
inline constexpr std::uint8_t Contrast = 0x25;
inline constexpr std::uint8_t Saturation = 0x26;
inline constexpr std::uint8_t Sharpness = 0x27;
inline constexpr std::uint8_t Hue = 0x28;
inline constexpr std::uint8_t TemperatureRed = 0x29;
inline constexpr std::uint8_t TemperatureGreen = 0x2A;
inline constexpr std::uint8_t TemperatureBlue = 0x2B;
inline constexpr std::uint8_t GainRed = 0x2C;
inline constexpr std::uint8_t GainGreen = 0x2D;
inline constexpr std::uint8_t GainBlue = 0x2E;
inline constexpr std::uint8_t OffsetRed = 0x2F;
inline constexpr std::uint8_t OffsetGreen = 0x30;
inline constexpr std::uint8_t OffsetBlue = 0x31;
inline constexpr std::uint8_t Fan = 0x32;
inline constexpr std::uint8_t Backlight = 0x33;
inline constexpr std::uint8_t VgaHPosition = 0x34;
inline constexpr std::uint8_t VgaVPosition = 0x35;
inline constexpr std::uint8_t VgaClock = 0x36;
inline constexpr std::uint8_t VgaPhase = 0x37;
inline constexpr std::uint8_t HPosition = 0x38;
inline constexpr std::uint8_t VPosition = 0x39;
inline constexpr std::uint8_t HSize = 0x3A;
inline constexpr std::uint8_t VSize = 0x3B;
inline constexpr std::uint8_t SoftwareUpdate = 0x3C;
inline constexpr std::uint8_t UserReset = 0x3D;
inline constexpr std::uint8_t FactoryReset = 0x3E;
inline constexpr std::uint8_t SwapPort = 0x3F;
inline constexpr std::uint8_t SwapChannel = 0x40;
inline constexpr std::uint8_t SwapPolarity = 0x41;
inline constexpr std::uint8_t PanelTiming = 0x42;
inline constexpr std::uint8_t PanelBits = 0x43;
inline constexpr std::uint8_t PanelRestore = 0x44;
inline constexpr std::uint8_t AdcGainRed = 0x45;
inline constexpr std::uint8_t AdcGainGreen = 0x46;
inline constexpr std::uint8_t AdcGainBlue = 0x47;
inline constexpr std::uint8_t ScreenSaver = 0x48;
inline constexpr std::uint8_t Version = 0x49;
inline constexpr std::uint8_t ColourRestore = 0x4D;
inline constexpr std::uint8_t HdmiExtend = 0x50;
inline constexpr std::uint8_t HdmiStrengthen = 0x51;
inline constexpr std::uint8_t Clock = 0x52;
inline constexpr std::uint8_t PowerClock = 0x53;
inline constexpr std::uint8_t Logo = 0x58;
inline constexpr std::uint8_t Rotate = 0x59;
inline constexpr std::uint8_t TimeDisplay = 0x5A;
inline constexpr std::uint8_t PictureEffect = 0x5B;
inline constexpr std::uint8_t IrregularHPosition = 0x5C;
inline constexpr std::uint8_t IrregularHSize = 0x5D;
inline constexpr std::uint8_t IrregularVPosition = 0x5E;
inline constexpr std::uint8_t IrregularVSize = 0x5F;
inline constexpr std::uint8_t IrregularGeometry = 0x60;
inline constexpr std::uint8_t IrregularMerge = 0x61;
inline constexpr std::uint8_t ColourBalance = 0x62;
inline constexpr std::uint8_t ColourReset = 0x63;
inline constexpr std::uint8_t ColourSave = 0x64;
inline constexpr std::uint8_t ColourLoad = 0x65;
inline constexpr std::uint8_t TabletLayout = 0x6A;
inline constexpr std::uint8_t ShowAddress = 0x82;
// Carried by a data frame, not a command frame.
inline constexpr std::uint8_t SetAddress = 0x83;
} // namespace code

// How the boxes read the data bytes of a code.
enum class DataMeaning : std::uint8_t {
    None,       // the data bytes are zero and mean nothing
    Layout,     // source, display mode, vertical and horizontal bezel, input ID
    Source,     // source code
    Bezels,     // vertical, horizontal bezel in millimetres
    Scene,      // the scene number (byte 5 too)
    Step,       // step byte: up, down, or set to the value that follows
    Value,      // one value
    Fan,        // mode, switch-on temperature
    Colour,     // red, green, blue
    Clock,      // century, year, month, day, hour, minute
    PowerClock, // off mode, hour, minute, on mode, hour, minute
    Geometry,   // six 16-bit values: position, size, length, height
    Address,    // data frame: new address, 16-bit code
};

struct CommandCode {
    std::uint8_t code;
    std::string_view name;
    std::string_view chineseName; // UTF-8
    DataMeaning data;
    bool dataFrame = false; // carried by a data frame
};

// In code order.
std::span<const CommandCode> commandCodes();
// Nothing for a code the program never sends.
const CommandCode* findCommandCode(std::uint8_t code);

} // namespace tessara::link
