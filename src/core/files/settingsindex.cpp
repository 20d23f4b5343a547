#include "core/files/settingsindex.h"

#include "core/files/sources.h"
#include "core/link/pacing.h"
#include "core/link/porttable.h"

#include <QHashFunctions>

#include <algorithm>
#include <charconv>
#include <unordered_map>

namespace tessara::files {

namespace {

using enum SettingType;
using enum Setting;

constexpr std::string_view kNormal = "Normal";
constexpr std::string_view kMatrixOut = "Matrix out";
constexpr std::string_view kRollGroup = "MatrixRoll%d";
constexpr std::string_view kRoll = "MatrixRoll";
constexpr std::string_view kInputNames = "MatrixInput_Name";
constexpr std::string_view kSceneRoll = "SenceRoll";
constexpr std::string_view kControl = "Control";
constexpr std::string_view kPorts = "Ports";
constexpr std::string_view kPortNumbers = "PortNumbers";
constexpr std::string_view kMonitor = "Monitor";
constexpr std::string_view kMqtt = "Mqtt";
constexpr std::string_view kHttp = "Http";
constexpr std::string_view kSchedule = "Schedule";
constexpr std::string_view kAudit = "Audit";

constexpr int kComMax = link::kMaxComNumber;
constexpr int kLastInputId = 60;      // the input-ID choice lists 0 ... 60
constexpr int kLastBaudRateIndex = 9; // 1200 ... 115200
constexpr int kMatrixInputs = 1024;   // the matrix input choice lists 1 ... 1024
constexpr int kLastUserScene = 16;    // the last-state slot 17 is never the current choice
constexpr MemberRange kPanels{1, 100};
constexpr MemberRange kRollGroups{0, 24};
constexpr MemberRange kRollPanels{0, 99};

// The matrix type numbers (AV_MATRIX_TYPE_NO ...) are list positions of the switcher
// catalogue, which checks them itself.
// clang-format off
constexpr std::array kIndex{
    SettingEntry{.id = Port, .section = kNormal, .key = "Port", .type = Integer, .fallback = "3", .min = 1, .max = kComMax},
    SettingEntry{.id = AvMatrixPort, .section = kNormal, .key = "AvMatrix_Port", .type = Integer, .fallback = "3", .min = 1, .max = kComMax},
    SettingEntry{.id = VgaMatrixPort, .section = kNormal, .key = "VgaMatrix_Port", .type = Integer, .fallback = "3", .min = 1, .max = kComMax},
    SettingEntry{.id = HdmiMatrixPort, .section = kNormal, .key = "HdmiMatrix_Port", .type = Integer, .fallback = "3", .min = 1, .max = kComMax},
    SettingEntry{.id = AvMatrixId, .section = kNormal, .key = "AV_MATRIX_ID", .type = Integer, .fallback = "3"},
    SettingEntry{.id = VgaMatrixId, .section = kNormal, .key = "VGA_MATRIX_ID", .type = Integer, .fallback = "3"},
    SettingEntry{.id = DviMatrixId, .section = kNormal, .key = "DVI_MATRIX_ID", .type = Integer, .fallback = "3"},
    SettingEntry{.id = AvMatrixTypeNo, .section = kNormal, .key = "AV_MATRIX_TYPE_NO", .type = Integer, .fallback = "3"},
    SettingEntry{.id = VgaMatrixTypeNo, .section = kNormal, .key = "VGA_MATRIX_TYPE_NO", .type = Integer, .fallback = "3"},
    SettingEntry{.id = DviMatrixTypeNo, .section = kNormal, .key = "DVI_MATRIX_TYPE_NO", .type = Integer, .fallback = "3"},
    SettingEntry{.id = SourceSelect, .section = kNormal, .key = "Source_Select", .type = Integer, .fallback = "3", .min = 0, .max = kSourceListSize - 1},
    SettingEntry{.id = InputId, .section = kNormal, .key = "InputID", .type = Integer, .fallback = "3", .min = 0, .max = kLastInputId},
    SettingEntry{.id = MergeModeSelect, .section = kNormal, .key = "Merge_Mode_Select", .type = Flag, .fallback = "0"},
    SettingEntry{.id = BaudRateIndex, .section = kNormal, .key = "BaudRate_Index", .type = Integer, .fallback = "3", .min = 0, .max = kLastBaudRateIndex},
    SettingEntry{.id = BaudRate, .section = kNormal, .key = "BaudRate", .type = Integer, .fallback = "0"},
    // Timed power never starts by itself: it is switched on in the function settings only.
    SettingEntry{.id = TimerEnabled, .section = kNormal, .key = "Timer_Enabled", .type = Flag, .fallback = "0", .defaultAtStart = true},
    SettingEntry{.id = TimerPowerOnHour, .section = kNormal, .key = "Timer_PowerOn_H", .type = Integer, .fallback = "0", .min = 0, .max = 23},
    SettingEntry{.id = TimerPowerOnMinute, .section = kNormal, .key = "Timer_PowerOn_M", .type = Integer, .fallback = "0", .min = 0, .max = 59},
    SettingEntry{.id = TimerPowerOffHour, .section = kNormal, .key = "Timer_PowerOff_H", .type = Integer, .fallback = "0", .min = 0, .max = 23},
    SettingEntry{.id = TimerPowerOffMinute, .section = kNormal, .key = "Timer_PowerOff_M", .type = Integer, .fallback = "0", .min = 0, .max = 59},
    SettingEntry{.id = MatrixEnabled, .section = kNormal, .key = "MATRIX_ENABLED", .type = Flag, .fallback = "0"},
    SettingEntry{.id = MixedMatrixEnabled, .section = kNormal, .key = "MUX_MATRIX_ENABLED", .type = Flag, .fallback = "0"},
    SettingEntry{.id = ProductType, .section = kNormal, .key = "Product_Type", .type = Integer, .fallback = "0", .min = 0, .max = 2},
    SettingEntry{.id = MergeSource, .section = kNormal, .key = "Merge_Source", .type = Integer, .fallback = "0", .min = 0, .max = kSourceListSize - 1},
    SettingEntry{.id = AutoOpenBusPort, .section = kNormal, .key = "SSCOM", .type = Flag, .fallback = "0"},
    SettingEntry{.id = AvMatrixOwnPort, .section = kNormal, .key = "AV_Matrix_Only_Enabled", .type = Flag, .fallback = "0"},
    SettingEntry{.id = VgaMatrixOwnPort, .section = kNormal, .key = "VGA_Matrix_Only_Enabled", .type = Flag, .fallback = "0"},
    SettingEntry{.id = HdmiMatrixOwnPort, .section = kNormal, .key = "HDMI_Matrix_Only_Enabled", .type = Flag, .fallback = "0"},
    SettingEntry{.id = MatrixInputNo, .section = kNormal, .key = "MATRIX_INPUT_NO", .type = Integer, .fallback = "3", .min = 1, .max = kMatrixInputs},
    // A normal exit stores 17 (the last-state slot); the scene choice then opens on 16.
    SettingEntry{.id = SceneId, .section = kNormal, .key = "SceneID", .type = Integer, .fallback = "1", .min = 1, .max = kLastUserScene, .outOfRange = OutOfRange::Clamp},
    SettingEntry{.id = LanguageSelect, .section = kNormal, .key = "Language_Select", .type = Integer, .fallback = "1", .min = 0, .max = 1},
    SettingEntry{.id = MatrixDelayTime, .section = kNormal, .key = "Matrix_delay_time", .type = Integer, .fallback = "0", .min = 0, .max = link::kDelayIndexCount - 1},
    SettingEntry{.id = Title, .section = kNormal, .key = "Title", .type = Text, .fallback = "液晶拼接墙控制软件"},
    SettingEntry{.id = TitleEnglish, .section = kNormal, .key = "Title_English", .type = Text, .fallback = "Tessara Control"},
    // The title window shows "Tessara Control" when the key is absent; start-up uses a blank.
    SettingEntry{.id = Company, .section = kNormal, .key = "Company", .type = Text, .fallback = " "},
    SettingEntry{.id = UserLogo, .section = kNormal, .key = "UserLogo", .type = Text, .fallback = "12345"},
    SettingEntry{.id = CompanyWebsite, .section = kNormal, .key = "CompanyWebsite", .type = Text, .fallback = ""},
    // Absent: no administrator password is set.
    SettingEntry{.id = Password, .section = kNormal, .key = "Password", .type = Text, .fallback = "", .secret = true},
    // The launch token the rolling-text program expects: four lower-case letters, four digits.
    SettingEntry{.id = RollTextToken, .section = kNormal, .key = "RollTextToken", .type = Text, .fallback = "roll2468"},
    // The scene polling list shows "模式1" for a scene without a name; the scene choice "Sence1".
    SettingEntry{.id = SceneName, .section = kNormal, .key = "scene%d", .type = Text, .fallback = "Sence1", .members = {{{1, 16}}}},
    // Kept for the Windows version; this program gives it no meaning.
    SettingEntry{.id = InputChannel, .section = kNormal, .key = "InputChannel", .type = Text, .fallback = ""},
    // 0: not entered yet; a new panel address is sent with a code from 1 to 65535.
    SettingEntry{.id = ScreenAddrCode, .section = kNormal, .key = "ScreenAddr_Code", .type = Integer, .fallback = "0", .min = 0, .max = 65535},
    SettingEntry{.id = MatrixAvOutput, .section = kMatrixOut, .key = "Matrix_AV_Output%d", .type = Short, .fallback = "1", .members = {kPanels}},
    SettingEntry{.id = MatrixVgaOutput, .section = kMatrixOut, .key = "Matrix_VGA_Output%d", .type = Short, .fallback = "1", .members = {kPanels}},
    SettingEntry{.id = MatrixDviOutput, .section = kMatrixOut, .key = "Matrix_DVI_Output%d", .type = Short, .fallback = "1", .members = {kPanels}},
    SettingEntry{.id = RollEnable, .section = kRollGroup, .key = "Enable", .type = Flag, .fallback = "0", .members = {kRollGroups}},
    SettingEntry{.id = RollCounter, .section = kRollGroup, .key = "counter", .type = Integer, .fallback = "0", .members = {kRollGroups}},
    SettingEntry{.id = RollInput, .section = kRollGroup, .key = "SubRoll_In%d", .type = Integer, .fallback = "0", .members = {kRollGroups, kRollPanels}},
    SettingEntry{.id = RollTimeInterval, .section = kRoll, .key = "Roll_Time_Interval", .type = Text, .fallback = "0"},
    // "*#": the input keeps its number as its name.
    SettingEntry{.id = MatrixInputName, .section = kInputNames, .key = "MatrixInput_Name_%d", .type = Text, .fallback = "*#", .members = {{{0, kMatrixInputs - 1}}}},
    SettingEntry{.id = SceneRollList, .section = kSceneRoll, .key = "SenceList", .type = Integer, .fallback = "0"},
    SettingEntry{.id = SceneRollInterval, .section = kSceneRoll, .key = "SenceRollInternal", .type = Text, .fallback = "5"},
    SettingEntry{.id = SceneRollMatrixEnabled, .section = kSceneRoll, .key = "SenceRollMatrixEnabled", .type = Flag, .fallback = "0"},
    // Control from other programs over TCP: off (0) until a port and a token are set. The token
    // is kept as a salted hash (tessara-ctl set-token writes it).
    SettingEntry{.id = ControlTcpPort, .section = kControl, .key = "TcpPort", .type = Integer, .fallback = "0", .min = 0, .max = 65535},
    SettingEntry{.id = ControlTcpAddress, .section = kControl, .key = "TcpAddress", .type = Text, .fallback = "127.0.0.1"},
    SettingEntry{.id = ControlToken, .section = kControl, .key = "Token", .type = Text, .fallback = "", .secret = true},
    // A device path for a COM number; it wins over the machine's own numbering.
    SettingEntry{.id = PortDevice, .section = kPorts, .key = "COM%d", .type = Text, .fallback = "", .members = {{{1, kComMax}}}},
    // The number an adapter with a stable name was given, so that it keeps it.
    SettingEntry{.id = RememberedPort, .section = kPortNumbers, .key = "COM%d", .type = Text, .fallback = "", .members = {{{1, kComMax}}}},
    SettingEntry{.id = MonitorLogToFile, .section = kMonitor, .key = "Log_To_File", .type = Flag, .fallback = "0"},
    // The MQTT bridge: off until a host is set. The password goes to the broker as it is, so it
    // is kept as given (the file is the user's own, 0600) and never shown.
    SettingEntry{.id = MqttHost, .section = kMqtt, .key = "Host", .type = Text, .fallback = ""},
    SettingEntry{.id = MqttPort, .section = kMqtt, .key = "Port", .type = Integer, .fallback = "1883", .min = 1, .max = 65535},
    SettingEntry{.id = MqttUser, .section = kMqtt, .key = "User", .type = Text, .fallback = ""},
    SettingEntry{.id = MqttPassword, .section = kMqtt, .key = "Password", .type = Text, .fallback = "", .secret = true},
    SettingEntry{.id = MqttCaFile, .section = kMqtt, .key = "CaFile", .type = Text, .fallback = ""},
    SettingEntry{.id = MqttSite, .section = kMqtt, .key = "Site", .type = Text, .fallback = ""},
    SettingEntry{.id = MqttWall, .section = kMqtt, .key = "Wall", .type = Text, .fallback = "wall"},
    SettingEntry{.id = MqttAllowCommands, .section = kMqtt, .key = "AllowCommands", .type = Flag, .fallback = "0"},
    SettingEntry{.id = SchedulePaused, .section = kSchedule, .key = "Paused", .type = Flag, .fallback = "0"},
    SettingEntry{.id = ScheduleCatchUpHours, .section = kSchedule, .key = "CatchUpHours", .type = Integer, .fallback = "12", .min = 0, .max = 168, .outOfRange = OutOfRange::Clamp},
    // The audit log (tessara.db): its size limit in MiB, and whether operations that could not be
    // logged are refused (1) or go ahead while the log says it is off (0).
    SettingEntry{.id = AuditMaxMiB, .section = kAudit, .key = "MaxMiB", .type = Integer, .fallback = "64", .min = 1, .max = 65536},
    SettingEntry{.id = AuditRequired, .section = kAudit, .key = "Required", .type = Flag, .fallback = "0"},
    // The HTTP and WebSocket interface: off (0) until a port is set. On any address but
    // loopback it serves HTTPS only, with this certificate and key (PEM files).
    SettingEntry{.id = HttpPort, .section = kHttp, .key = "Port", .type = Integer, .fallback = "0", .min = 0, .max = 65535},
    SettingEntry{.id = HttpAddress, .section = kHttp, .key = "Address", .type = Text, .fallback = "127.0.0.1"},
    SettingEntry{.id = HttpCertificate, .section = kHttp, .key = "Certificate", .type = Text, .fallback = ""},
    SettingEntry{.id = HttpKey, .section = kHttp, .key = "Key", .type = Text, .fallback = ""},
};
// clang-format on

constexpr int placeholders(std::string_view text)
{
    return text.find("%d") == std::string_view::npos ? 0 : 1;
}

constexpr bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A "%d" ends its name and follows no digit, so the number of a member's name is the digits
// it ends with.
constexpr bool numberEndsName(std::string_view text)
{
    const std::size_t at = text.find("%d");
    return at == std::string_view::npos || (at + 2 == text.size() && (at == 0 || !isDigit(text[at - 1])));
}

constexpr bool isDecimal(std::string_view text)
{
    if (text.starts_with('-'))
        text.remove_prefix(1);
    if (text.empty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Rows in the order of the enum, one "%d" range per placeholder at the end of its name,
// integer defaults decimal.
constexpr bool wellFormed()
{
    if (kIndex.size() != static_cast<std::size_t>(Setting::Count))
        return false;
    for (std::size_t i = 0; i < kIndex.size(); ++i) {
        const SettingEntry& entry = kIndex[i];
        const int ranges = !entry.members[0].empty() + !entry.members[1].empty();
        if (static_cast<std::size_t>(entry.id) != i || ranges != placeholders(entry.section) + placeholders(entry.key)
            || (entry.members[0].empty() && !entry.members[1].empty()))
            return false;
        if (entry.type != Text && !isDecimal(entry.fallback))
            return false;
        if (!numberEndsName(entry.section) || !numberEndsName(entry.key))
            return false;
    }
    return true;
}
static_assert(wellFormed());

} // namespace

std::span<const SettingEntry> settingsIndex()
{
    return kIndex;
}

const SettingEntry& entryOf(Setting setting)
{
    return kIndex.at(static_cast<std::size_t>(setting));
}

std::optional<KeyName> keyName(SettingKey key)
{
    const SettingEntry& entry = entryOf(key.setting);
    const std::array numbers{key.n, key.m};
    std::size_t next = 0;
    const auto fill = [&](std::string_view pattern) -> std::optional<QByteArray> {
        if (!placeholders(pattern))
            return QByteArray(pattern.data(), static_cast<qsizetype>(pattern.size()));
        const int number = numbers.at(next);
        if (!entry.members.at(next++).contains(number))
            return std::nullopt;
        std::array<char, 12> digits{};
        const char* end = std::to_chars(digits.begin(), digits.end(), number).ptr;
        const auto prefix = static_cast<qsizetype>(pattern.size()) - 2; // the "%d" ends it
        QByteArray name(prefix + (end - digits.data()), Qt::Uninitialized);
        std::copy(static_cast<const char*>(digits.data()), end, std::copy_n(pattern.data(), prefix, name.data()));
        return name;
    };
    auto section = fill(entry.section);
    auto name = fill(entry.key);
    if (!section || !name)
        return std::nullopt;
    return KeyName{std::move(*section), std::move(*name)};
}

namespace {

constexpr std::size_t membersOf(MemberRange range)
{
    return range.empty() ? 1 : static_cast<std::size_t>(range.last - range.first + 1);
}

// Where each row's keys begin among all keys; the last entry is the number of keys.
constexpr auto kFirstPlace = [] {
    std::array<std::size_t, kIndex.size() + 1> first{};
    for (std::size_t i = 0; i < kIndex.size(); ++i)
        first[i + 1] = first[i] + membersOf(kIndex[i].members[0]) * membersOf(kIndex[i].members[1]);
    return first;
}();

using FoldedName = std::pair<QByteArray, QByteArray>;
struct FoldedNameHash {
    std::size_t operator()(const FoldedName& name) const { return qHash(name); }
};
using RowHash = std::unordered_map<FoldedName, std::size_t, FoldedNameHash>;

QByteArray lowered(std::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size())).toLower();
}

// Each row by its folded section and key names, "%d" where a member number goes.
const RowHash& rowsByName()
{
    static const RowHash built = [] {
        RowHash rows;
        for (std::size_t i = 0; i < kIndex.size(); ++i)
            rows.try_emplace({lowered(kIndex[i].section), lowered(kIndex[i].key)}, i);
        return rows;
    }();
    return built;
}

// A name as a member's name: "%d" for the digits it ends with, and their number, when they
// are written as a member number is (no sign, no leading zero).
struct Numbered {
    QByteArray pattern;
    int number = 0;
};

std::optional<Numbered> numbered(const QByteArray& name)
{
    constexpr qsizetype kMostDigits = 9;
    qsizetype at = name.size();
    while (at > 0 && isDigit(name[at - 1]))
        --at;
    const qsizetype digits = name.size() - at;
    if (digits == 0 || digits > kMostDigits || (digits > 1 && name[at] == '0'))
        return std::nullopt;
    return Numbered{name.first(at) + "%d", name.sliced(at).toInt()};
}

} // namespace

std::size_t keyCount()
{
    return kFirstPlace.back();
}

std::optional<std::size_t> placeOf(SettingKey key)
{
    const auto row = static_cast<std::size_t>(key.setting);
    const MemberRange& first = kIndex[row].members[0];
    const MemberRange& second = kIndex[row].members[1];
    if (first.empty())
        return kFirstPlace[row]; // one key, whatever the numbers (a family has a first range)
    if (!first.contains(key.n) || (!second.empty() && !second.contains(key.m)))
        return std::nullopt;
    const auto n = static_cast<std::size_t>(key.n - first.first);
    if (second.empty())
        return kFirstPlace[row] + n;
    return kFirstPlace[row] + n * membersOf(second) + static_cast<std::size_t>(key.m - second.first);
}

SettingKey keyAt(std::size_t place)
{
    const auto row = static_cast<std::size_t>(
                         std::upper_bound(kFirstPlace.begin(), kFirstPlace.end(), place) - kFirstPlace.begin())
        - 1;
    const auto [first, second] = kIndex.at(row).members;
    const std::size_t offset = place - kFirstPlace[row];
    const auto member
        = [](MemberRange range, std::size_t at) { return range.empty() ? 0 : range.first + static_cast<int>(at); };
    return {kIndex[row].id, member(first, offset / membersOf(second)), member(second, offset % membersOf(second))};
}

std::optional<std::size_t> placeOfName(const std::pair<QByteArray, QByteArray>& foldedName)
{
    const std::optional<Numbered> section = numbered(foldedName.first);
    const std::optional<Numbered> key = numbered(foldedName.second);
    // The name as it is, then with a member number in the key, the section, both.
    for (const auto& [numberedSection, numberedKey] :
        {std::pair{false, false}, {false, true}, {true, false}, {true, true}}) {
        if ((numberedSection && !section) || (numberedKey && !key))
            continue;
        const auto found = rowsByName().find(
            {numberedSection ? section->pattern : foldedName.first, numberedKey ? key->pattern : foldedName.second});
        if (found == rowsByName().end())
            continue;
        const SettingEntry& entry = kIndex[found->second];
        if ((placeholders(entry.section) == 1) != numberedSection || (placeholders(entry.key) == 1) != numberedKey)
            continue; // a name that holds "%d" itself
        std::array<int, 2> numbers{};
        std::size_t next = 0;
        if (numberedSection)
            numbers[next++] = section->number;
        if (numberedKey)
            numbers[next] = key->number;
        if (const std::optional<std::size_t> place = placeOf({entry.id, numbers[0], numbers[1]}))
            return place;
    }
    return std::nullopt;
}

std::vector<SettingKey> everyKey()
{
    std::vector<SettingKey> keys;
    keys.reserve(keyCount());
    for (const SettingEntry& entry : kIndex) {
        const auto [first, second] = entry.members;
        for (int n = first.empty() ? 0 : first.first; n <= (first.empty() ? 0 : first.last); ++n) {
            for (int m = second.empty() ? 0 : second.first; m <= (second.empty() ? 0 : second.last); ++m)
                keys.emplace_back(entry.id, n, m);
        }
    }
    return keys;
}

} // namespace tessara::files
