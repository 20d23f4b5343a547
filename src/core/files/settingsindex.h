#pragma once

// Every key of the settings file MWS_Cfg.ini that the program reads or writes, described once
// as data: section, key, type, default and the rules for reading it. The table lives in
// settingsindex.cpp, in the order the program reads the keys at start-up.
//
// Families of keys ("scene%d", "MatrixRoll%d" / "SubRoll_In%d", ...) are one row each; "%d"
// stands for a member number, the section's first, then the key's.

#include <QByteArray>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace tessara::files {

enum class SettingType : std::uint8_t {
    Integer, // decimal, 32-bit
    Short,   // decimal, 16-bit
    Flag,    // decimal; any value but 0 is on
    Text,    // GBK text
};

// What reading does with a decimal the key cannot take.
enum class OutOfRange : std::uint8_t {
    Default, // the default
    Clamp,   // the nearest value it can take
};

enum class Setting : std::uint16_t {
    // section Normal
    Port,
    AvMatrixPort,
    VgaMatrixPort,
    HdmiMatrixPort,
    AvMatrixId,
    VgaMatrixId,
    DviMatrixId,
    AvMatrixTypeNo,
    VgaMatrixTypeNo,
    DviMatrixTypeNo,
    SourceSelect,
    InputId,
    MergeModeSelect,
    BaudRateIndex,
    BaudRate,
    TimerEnabled,
    TimerPowerOnHour,
    TimerPowerOnMinute,
    TimerPowerOffHour,
    TimerPowerOffMinute,
    MatrixEnabled,
    MixedMatrixEnabled,
    ProductType,
    MergeSource,
    AutoOpenBusPort,
    AvMatrixOwnPort,
    VgaMatrixOwnPort,
    HdmiMatrixOwnPort,
    MatrixInputNo,
    SceneId,
    LanguageSelect,
    MatrixDelayTime,
    Title,
    TitleEnglish,
    Company,
    UserLogo,
    CompanyWebsite,
    Password,
    RollTextToken,
    SceneName, // scene1 ... scene16
    InputChannel,
    ScreenAddrCode, // the code that goes with a new panel address
    // section Matrix out
    MatrixAvOutput, // panel 1 ... 100
    MatrixVgaOutput,
    MatrixDviOutput,
    // sections MatrixRoll0 ... MatrixRoll24, and MatrixRoll
    RollEnable,
    RollCounter,
    RollInput, // group 0 ... 24, panel 0 ... 99
    RollTimeInterval,
    // section MatrixInput_Name
    MatrixInputName, // input 0 ... 1023
    // section SenceRoll
    SceneRollList,
    SceneRollInterval,
    SceneRollMatrixEnabled,
    // section Control
    ControlTcpPort,
    ControlTcpAddress,
    ControlToken,
    // section Ports
    PortDevice, // COM1 ... COM256
    // section PortNumbers
    RememberedPort, // COM1 ... COM256: the stable name of the adapter given that number
    // section Monitor
    MonitorLogToFile, // the command monitor's lines go to monitor.log too
    // section Mqtt
    MqttHost,
    MqttPort,
    MqttUser,
    MqttPassword,
    MqttCaFile,
    MqttSite,
    MqttWall,
    MqttAllowCommands,
    // section Schedule
    SchedulePaused,       // no entry of schedule.ics fires until this is 0 again
    ScheduleCatchUpHours, // how far back a start applies missed power and scene entries
    // section Audit
    AuditMaxMiB,   // the audit log's database is kept below this size
    AuditRequired, // operations that would go unlogged are refused
    // section Http
    HttpPort,
    HttpAddress,
    HttpCertificate, // PEM files; needed on any address but loopback
    HttpKey,
    Count
};

struct MemberRange {
    int first = 0;
    int last = -1; // below first: no "%d" to fill
    [[nodiscard]] constexpr bool empty() const { return last < first; }
    [[nodiscard]] constexpr bool contains(int n) const { return n >= first && n <= last; }
};

struct SettingEntry {
    Setting id;
    std::string_view section;
    std::string_view key;
    SettingType type;
    std::string_view fallback; // the default, written as the file would hold it (UTF-8)
    int min = std::numeric_limits<int>::min();
    int max = std::numeric_limits<int>::max();
    OutOfRange outOfRange = OutOfRange::Default;
    bool defaultAtStart = false;          // what the file holds is not used at start-up
    bool secret = false;                  // never shown
    std::array<MemberRange, 2> members{}; // for the "%d" of the section, then of the key
};

// One key: a setting and, for families, its member numbers (in the order of their "%d").
struct SettingKey {
    Setting setting;
    int n = 0;
    int m = 0;
    constexpr SettingKey(Setting s, int first = 0, int second = 0) // NOLINT: implicit on purpose
        : setting(s)
        , n(first)
        , m(second)
    {
    }
    friend constexpr bool operator==(const SettingKey&, const SettingKey&) = default;
};

// The whole index, in start-up order.
std::span<const SettingEntry> settingsIndex();
const SettingEntry& entryOf(Setting setting);

struct KeyName {
    QByteArray section;
    QByteArray key;
};
// The section and key names with the member numbers filled in; nothing when a number lies
// outside its family.
std::optional<KeyName> keyName(SettingKey key);

// Every key of the index, families expanded, in start-up order.
std::vector<SettingKey> everyKey();

// Each key of everyKey() has its place 0 ... keyCount() - 1 there; nothing for a number that
// lies outside its family.
std::size_t keyCount();
std::optional<std::size_t> placeOf(SettingKey key);
SettingKey keyAt(std::size_t place); // place < keyCount()
// The key named so in the file, its section and key names folded (ASCII letters in lower
// case): the rows are found in a hash of their folded names, built once, and member numbers
// are read from the digits a name ends with.
std::optional<std::size_t> placeOfName(const std::pair<QByteArray, QByteArray>& foldedName);

} // namespace tessara::files
