/*
 * Finds the serial devices of a Linux system and gives them COM numbers. discoverSerialDevices()
 * lists the paths, describeSerialDevices() adds stable names and descriptions, and mapDevices()
 * spreads the result over the numbers from 1 to kMaxComNumber. rebuild() stores that mapping,
 * including the numbers now remembered for adapters, which feed the next mapping. The setters only
 * store their maps, so a rebuild has to follow before the entries show them. Lookups by item read
 * the stored entries, while deviceFor() goes by the explicit map or a fresh mapping.
 */
#include "core/link/porttable.h"

#include <QtSerialPort/QSerialPortInfo>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <set>
#include <tuple>

namespace fs = std::filesystem;

namespace tessara::link {

namespace {

constexpr std::string_view kBuiltinUartPrefix = "/dev/ttyS";

// ttyS<k>: the k, or -1 for any other name.
int builtinUartIndex(const std::string& device)
{
    if (!device.starts_with(kBuiltinUartPrefix))
        return -1;
    const std::string_view digits = std::string_view(device).substr(kBuiltinUartPrefix.size());
    int index = -1;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // The whole rest must be a number: "ttyS" alone fails to parse, and "ttyS4x" stops before its
    // end.
    if (ec != std::errc() || end != digits.data() + digits.size())
        return -1;
    return index;
}

// Name order with numbers compared as numbers: ttyUSB2 before ttyUSB10.
bool naturalLess(const std::string& a, const std::string& b)
{
    const auto split = [](const std::string& s) {
        // A name without a trailing number keeps its full length here; one made of digits alone
        // gives npos + 1, which is 0.
        const auto pos = s.find_last_not_of("0123456789") + 1;
        const std::string digits = s.substr(pos);
        // The digit count is compared before the digits: "ttyUSB2" splits into ("ttyUSB", 1, "2")
        // and "ttyUSB10" into ("ttyUSB", 2, "10"), so 2 comes first without any conversion that
        // could overflow.
        return std::make_tuple(s.substr(0, pos), digits.size(), digits);
    };
    return split(a) < split(b);
}

// A file that is absent or cannot be read gives an empty string, which callers see as different
// from "0".
std::string readFirstLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// "FTDI FT232R USB UART (serial A1B2C3)": the parts the system knows.
std::string describe(const QSerialPortInfo& info)
{
    QStringList parts;
    for (const QString& part : {info.manufacturer(), info.description()}) {
        if (!part.isEmpty() && !parts.contains(part))
            parts << part;
    }
    if (!info.serialNumber().isEmpty())
        parts << QStringLiteral("(serial %1)").arg(info.serialNumber());
    return parts.join(QLatin1Char(' ')).toStdString();
}

// Adapters with a stable name first, in its order; then the others in name order.
bool stableLess(const SerialDevice& a, const SerialDevice& b)
{
    // Just one of the two has a name here, and a goes first when b is the one without.
    if (a.stableName.empty() != b.stableName.empty())
        return b.stableName.empty();
    if (a.stableName != b.stableName)
        return a.stableName < b.stableName;
    return naturalLess(a.path, b.path);
}

std::vector<SerialDevice> plainDevices(const std::vector<std::string>& paths)
{
    std::vector<SerialDevice> devices;
    for (const auto& path : paths)
        devices.push_back({path, {}, {}});
    return devices;
}

} // namespace

// Resolves each link in the folder to the device it points to, so the keys have the /dev/ttyUSB0
// form that discovery produces. A folder that cannot be opened gives an empty map, and a dangling
// link is passed over.
std::map<std::string, std::string> stableDeviceNames(const std::string& byIdFolder)
{
    std::map<std::string, std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(byIdFolder, ec)) {
        const fs::path target = fs::canonical(entry.path(), ec);
        if (!ec)
            names[target.string()] = entry.path().filename().string();
    }
    return names;
}

std::vector<SerialDevice> describeSerialDevices()
{
    const std::vector<std::string> paths = discoverSerialDevices();
    // Asking the system walks every tty it has (tens of milliseconds); built-in UARTs have no
    // maker or serial number to tell, so only adapters are worth the question.
    std::map<std::string, QSerialPortInfo> known;
    if (std::any_of(paths.begin(), paths.end(), [](const std::string& p) { return builtinUartIndex(p) < 0; })) {
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
            known.emplace(info.systemLocation().toStdString(), info);
    }
    const auto stable = stableDeviceNames();
    std::vector<SerialDevice> devices;
    for (const auto& path : paths) {
        SerialDevice device{path, {}, {}};
        if (const auto it = stable.find(path); it != stable.end())
            device.stableName = it->second;
        if (const auto it = known.find(path); it != known.end()) {
            device.description = describe(it->second);
            // The serial number stands in when no link names the adapter. With neither, the name
            // stays empty and the adapter's number is not remembered.
            if (device.stableName.empty() && !it->second.serialNumber().isEmpty())
                device.stableName = "serial " + it->second.serialNumber().toStdString();
        }
        devices.push_back(std::move(device));
    }
    return devices;
}

std::string comName(int comNumber)
{
    return "COM" + std::to_string(comNumber);
}

std::vector<std::string> discoverSerialDevices(const std::string& sysClassTty)
{
    std::vector<std::string> devices;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(sysClassTty, ec)) {
        const fs::path dir = entry.path();
        if (!fs::exists(dir / "device", ec))
            continue; // virtual consoles, ptmx and the like
        const std::string name = dir.filename().string();
        const std::string device = "/dev/" + name;
        // The 8250 driver registers every ttyS slot; "type" 0 means no UART answered there.
        if (builtinUartIndex(device) >= 0 && readFirstLine(dir / "type") == "0")
            continue;
        devices.push_back(device);
    }
    std::sort(devices.begin(), devices.end(), naturalLess);
    return devices;
}

void PortTable::setExplicitMap(ExplicitMap map)
{
    // mapDevices() copies these entries without checking them again, so numbers out of range and
    // empty devices have to go here.
    std::erase_if(
        map, [](const auto& item) { return item.first < 1 || item.first > kMaxComNumber || item.second.empty(); });
    m_explicit = std::move(map);
}

void PortTable::setRemembered(Remembered numbers)
{
    std::erase_if(
        numbers, [](const auto& item) { return item.first < 1 || item.first > kMaxComNumber || item.second.empty(); });
    m_remembered = std::move(numbers);
}

void PortTable::refresh()
{
    rebuild(describeSerialDevices());
}

void PortTable::rebuild(const std::vector<std::string>& devices)
{
    rebuild(plainDevices(devices));
}

void PortTable::rebuild(const std::vector<SerialDevice>& devices)
{
    Mapping mapping = mapDevices(devices);
    m_entries = std::move(mapping.entries);
    // Keeping the updated numbers lets an adapter that is unplugged and comes back get its old
    // number at a later rebuild, if that is free.
    m_remembered = std::move(mapping.remembered);
    m_descriptions.clear();
    for (const auto& device : devices) {
        if (!device.description.empty())
            m_descriptions[device.path] = device.description;
    }
}

std::string PortTable::descriptionOf(const std::string& device) const
{
    const auto it = m_descriptions.find(device);
    return it == m_descriptions.end() ? std::string() : it->second;
}

// Hands out numbers by rank: explicit entries, then built-in UARTs and remembered adapters in list
// order, then the remaining devices, and last the virtual one. It works on copies and returns the
// changed remembered numbers, so a lookup can run it without altering the table.
PortTable::Mapping PortTable::mapDevices(std::vector<SerialDevice> devices) const
{
    std::map<int, std::string> numbered(m_explicit.begin(), m_explicit.end());
    std::set<std::string> placed;
    // Devices in the explicit map count as placed, so they don't get a second number below.
    for (const auto& [number, device] : m_explicit)
        placed.insert(device);
    const auto give = [&](int number, const SerialDevice& device) {
        numbered[number] = device.path;
        placed.insert(device.path);
    };

    std::map<std::string, int> rememberedNumber; // stable name -> number
    for (const auto& [number, name] : m_remembered)
        rememberedNumber.emplace(name, number);
    std::vector<SerialDevice> others;
    for (auto& device : devices) {
        if (placed.contains(device.path))
            continue;
        const int index = builtinUartIndex(device.path);
        const auto remembered = rememberedNumber.find(device.stableName);
        // ttyS0 asks for COM1 and ttyS3 for COM4; when that number is taken, the UART waits with
        // the others.
        if (index >= 0 && index < kMaxComNumber && !numbered.contains(index + 1))
            give(index + 1, device);
        else if (!device.stableName.empty() && remembered != rememberedNumber.end()
            && !numbered.contains(remembered->second))
            give(remembered->second, device);
        else
            others.push_back(std::move(device));
    }

    // A number remembered for an adapter that is away stays its own while others are free.
    const auto freeNumber = [&](bool skipRemembered) {
        for (int number = 1; number <= kMaxComNumber; ++number) {
            if (!numbered.contains(number) && !(skipRemembered && m_remembered.contains(number)))
                return number;
        }
        return 0;
    };
    std::sort(others.begin(), others.end(), stableLess);
    Remembered remembered = m_remembered;
    for (const auto& device : others) {
        // A path listed twice can reach this point twice; the first pass has placed it.
        if (placed.contains(device.path))
            continue;
        // With 1 and 2 taken and 3 remembered for an absent adapter, a new device gets 4. It gets
        // 3 only once no other number is free.
        int number = freeNumber(true);
        if (number == 0)
            number = freeNumber(false);
        // All numbers are in use, so the devices still waiting stay out of the table.
        if (number == 0)
            break;
        give(number, device);
        if (!device.stableName.empty()) {
            // Drops the adapter's former number first, so that its name is held under the new one
            // alone.
            std::erase_if(remembered, [&](const auto& item) { return item.second == device.stableName; });
            remembered[number] = device.stableName;
        }
    }

    if (m_offerVirtual && !placed.contains(std::string(kVirtualDevice))) {
        // Searching from the top leaves the low numbers to real devices. When none is free, the
        // virtual device is left out.
        for (int number = kMaxComNumber; number >= 1; --number) {
            if (!numbered.contains(number)) {
                numbered[number] = std::string(kVirtualDevice);
                break;
            }
        }
    }

    Mapping mapping{{}, std::move(remembered)};
    // numbered is sorted by key, so the entries come out in rising COM order.
    for (const auto& [number, device] : numbered)
        mapping.entries.push_back({number, device});
    return mapping;
}

int PortTable::comNumberAt(int item) const
{
    // 0 can mean "no such item" because COM numbers start at 1.
    if (item < 0 || item >= count())
        return 0;
    return m_entries[static_cast<std::size_t>(item)].comNumber;
}

int PortTable::itemOf(int comNumber) const
{
    const auto it = std::find_if(
        m_entries.begin(), m_entries.end(), [comNumber](const Entry& e) { return e.comNumber == comNumber; });
    // A number not in the table selects the first item, which is also the answer for an empty
    // table.
    return it == m_entries.end() ? 0 : static_cast<int>(it - m_entries.begin());
}

std::string PortTable::deviceFor(int comNumber) const
{
    if (const auto it = m_explicit.find(comNumber); it != m_explicit.end())
        return it->second;
    // Maps the devices present at this moment, so one plugged in since the last rebuild is found;
    // the stored entries and remembered numbers stay as they were.
    for (const auto& entry : mapDevices(describeSerialDevices()).entries) {
        if (entry.comNumber == comNumber)
            return entry.device;
    }
    return {};
}

} // namespace tessara::link
