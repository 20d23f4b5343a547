#pragma once

// Serial ports are named as COM numbers 1..256, as the settings file stores them. The port
// table maps those numbers to Linux devices:
//  - an explicit map (settings section "Ports", key COMn = device path) wins;
//  - /dev/ttyS<k> is COM k+1;
//  - an adapter with a stable name (the link under /dev/serial/by-id, else its USB serial
//    number) gets the number it was given before (the remembered numbers, kept in the
//    settings file), so it keeps its number when it is replugged, plugged into another
//    socket (the kernel names it ttyUSB1 instead of ttyUSB0) or another adapter is added;
//  - every other serial device (USB and ACM adapters, ...) takes the lowest numbers still
//    free and not remembered for an adapter that is away, ordered by its stable name;
//    devices without one follow in name order (ttyACM0, ttyACM1, ttyUSB0, ...).
//  - the virtual wall (device name "virtual") is listed where the explicit map puts it
//    (COM9=virtual) and, when the table offers it, else at the highest free number, so it
//    never moves a device.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tessara::link {

inline constexpr int kMaxComNumber = 256;
// The device name of the port that sends to the virtual wall instead of a tty.
inline constexpr std::string_view kVirtualDevice = "virtual";

// "COM" followed by the number.
std::string comName(int comNumber);

// A serial device as the port list shows it.
struct SerialDevice {
    std::string path;        // /dev/ttyUSB0
    std::string stableName;  // the /dev/serial/by-id name or "serial " + USB serial number; may be empty
    std::string description; // maker, product and serial number where the system knows them
    bool operator==(const SerialDevice&) const = default;
};

// The stable names under byIdFolder: device path -> link name.
std::map<std::string, std::string> stableDeviceNames(const std::string& byIdFolder = "/dev/serial/by-id");

// The machine's serial devices with their stable names and descriptions.
std::vector<SerialDevice> describeSerialDevices();

// The serial devices the machine has, as /dev paths: every tty in sysfs that is backed by a
// device, without the ttyS slots whose UART type is unknown (no hardware behind them).
std::vector<std::string> discoverSerialDevices(const std::string& sysClassTty = "/sys/class/tty");

class PortTable {
public:
    using ExplicitMap = std::map<int, std::string>; // COM number -> device path
    using Remembered = std::map<int, std::string>;  // COM number -> stable name of an adapter

    struct Entry {
        int comNumber = 0;
        std::string device;
        bool operator==(const Entry&) const = default;
    };

    // Keys outside 1..256 and empty paths are ignored.
    void setExplicitMap(ExplicitMap map);
    [[nodiscard]] const ExplicitMap& explicitMap() const { return m_explicit; }

    // The numbers adapters were given before. Takes effect at the next rebuild, which adds
    // the numbers it gives to adapters seen for the first time (see remembered()).
    void setRemembered(Remembered numbers);
    // The remembered numbers with those of the last rebuild: what to keep for the next run.
    [[nodiscard]] const Remembered& remembered() const { return m_remembered; }

    // Whether the virtual wall has an entry even when the explicit map does not name it. Off by
    // default; takes effect at the next rebuild.
    void offerVirtual(bool offer) { m_offerVirtual = offer; }

    // Enumerates the machine's devices and rebuilds the entries.
    void refresh();
    // Rebuilds the entries from a given list of devices (what refresh discovered).
    void rebuild(const std::vector<std::string>& devices);
    void rebuild(const std::vector<SerialDevice>& devices);

    // Sorted by COM number, ascending.
    [[nodiscard]] const std::vector<Entry>& entries() const { return m_entries; }
    [[nodiscard]] int count() const { return static_cast<int>(m_entries.size()); }
    // The COM number of item i; 0 when there is no such item.
    [[nodiscard]] int comNumberAt(int item) const;
    // The item showing this COM number, or 0 (the first item) when it is not listed.
    [[nodiscard]] int itemOf(int comNumber) const;
    // The device for a COM number: from the explicit map, else from the machine's devices as
    // they are now. Empty when nothing answers to that number.
    [[nodiscard]] std::string deviceFor(int comNumber) const;
    // What the system told of a listed device (maker, product, serial number); empty when it
    // told nothing.
    [[nodiscard]] std::string descriptionOf(const std::string& device) const;

private:
    struct Mapping {
        std::vector<Entry> entries;
        Remembered remembered;
    };
    [[nodiscard]] Mapping mapDevices(std::vector<SerialDevice> devices) const;

    ExplicitMap m_explicit;
    Remembered m_remembered;
    std::vector<Entry> m_entries;
    std::map<std::string, std::string> m_descriptions; // device path -> description
    bool m_offerVirtual = false;
};

} // namespace tessara::link
