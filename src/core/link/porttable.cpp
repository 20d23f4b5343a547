#include "core/link/porttable.h"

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
    if (ec != std::errc() || end != digits.data() + digits.size())
        return -1;
    return index;
}

// Name order with numbers compared as numbers: ttyUSB2 before ttyUSB10.
bool naturalLess(const std::string& a, const std::string& b)
{
    const auto split = [](const std::string& s) {
        const auto pos = s.find_last_not_of("0123456789") + 1;
        const std::string digits = s.substr(pos);
        return std::make_tuple(s.substr(0, pos), digits.size(), digits);
    };
    return split(a) < split(b);
}

std::string readFirstLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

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
    std::erase_if(
        map, [](const auto& item) { return item.first < 1 || item.first > kMaxComNumber || item.second.empty(); });
    m_explicit = std::move(map);
}

void PortTable::refresh()
{
    rebuild(discoverSerialDevices());
}

void PortTable::rebuild(const std::vector<std::string>& devices)
{
    m_entries = mapDevices(m_explicit, devices, m_offerVirtual);
}

std::vector<PortTable::Entry> PortTable::mapDevices(
    const ExplicitMap& explicitMap, const std::vector<std::string>& devices, bool offerVirtual)
{
    std::map<int, std::string> numbered(explicitMap.begin(), explicitMap.end());
    std::set<std::string> placed;
    for (const auto& [number, device] : explicitMap)
        placed.insert(device);

    std::vector<std::string> others;
    for (const auto& device : devices) {
        if (placed.contains(device))
            continue;
        const int index = builtinUartIndex(device);
        if (index >= 0 && index < kMaxComNumber && !numbered.contains(index + 1)) {
            numbered[index + 1] = device;
            placed.insert(device);
        } else {
            others.push_back(device);
        }
    }
    std::sort(others.begin(), others.end(), naturalLess);
    int next = 1;
    for (const auto& device : others) {
        if (placed.contains(device))
            continue;
        while (next <= kMaxComNumber && numbered.contains(next))
            ++next;
        if (next > kMaxComNumber)
            break;
        numbered[next] = device;
        placed.insert(device);
    }

    if (offerVirtual && !placed.contains(std::string(kVirtualDevice))) {
        for (int number = kMaxComNumber; number >= 1; --number) {
            if (!numbered.contains(number)) {
                numbered[number] = std::string(kVirtualDevice);
                break;
            }
        }
    }

    std::vector<Entry> entries;
    for (const auto& [number, device] : numbered)
        entries.push_back({number, device});
    return entries;
}

int PortTable::comNumberAt(int item) const
{
    if (item < 0 || item >= count())
        return 0;
    return m_entries[static_cast<std::size_t>(item)].comNumber;
}

int PortTable::itemOf(int comNumber) const
{
    const auto it = std::find_if(
        m_entries.begin(), m_entries.end(), [comNumber](const Entry& e) { return e.comNumber == comNumber; });
    return it == m_entries.end() ? 0 : static_cast<int>(it - m_entries.begin());
}

std::string PortTable::deviceFor(int comNumber) const
{
    if (const auto it = m_explicit.find(comNumber); it != m_explicit.end())
        return it->second;
    for (const auto& entry : mapDevices(m_explicit, discoverSerialDevices(), m_offerVirtual)) {
        if (entry.comNumber == comNumber)
            return entry.device;
    }
    return {};
}

} // namespace tessara::link
