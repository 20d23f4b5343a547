#pragma once

// What the scene window tests share: finding controls, the bus on a pseudo-terminal, and the
// scene store read as bytes, independently of the program's own reader.

#include "support/ptypair.h"
#include "support/tempdatadir.h"

#include "core/files/settings.h"
#include "core/scenes/sceneslot.h"

#include <QObject>

#include <atomic>
#include <thread>

namespace tessara::test {

inline const QString kFixtures = QStringLiteral(TESSARA_TEST_DATA);

template <typename T> T* control(const QObject& window, const char* name)
{
    return window.findChild<T*>(QString::fromLatin1(name));
}

// The bus on COM3, opened at start-up, and whatever else the test needs in [Normal].
inline QByteArray busSettings(const PtyPair& bus, const QByteArray& normal = {}, const QByteArray& sections = {})
{
    return "[Normal]\r\nSSCOM=1\r\n" + normal + sections
        + "[Ports]\r\nCOM3=" + QByteArray::fromStdString(bus.devicePath()) + "\r\n";
}

inline QByteArray slotOfStore(const QByteArray& store, int n)
{
    return store.mid(16 + (n - 1) * 3616, 3616);
}

inline QByteArray storedSlot(const TempDataDir& dir, int n)
{
    return slotOfStore(dir.read(QStringLiteral("tessara.senses")), n);
}

inline QByteArray bytesOf(const scenes::SceneSlot& slot)
{
    const scenes::SceneSlotBytes bytes = scenes::encodeSceneSlot(slot);
    return {reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())};
}

inline QString storedText(const TempDataDir& dir, files::SettingKey key)
{
    files::Settings settings(dir.file(QStringLiteral("MWS_Cfg.ini")));
    settings.load();
    return settings.text(key);
}

// A scene command as the boxes get it.
inline QByteArray sceneFrame(int code, int v, int left, int bottom, int right, int rows, int columns)
{
    QByteArray frame("\xE0\x10\x07\x02", 4);
    for (const int byte : {code, v, left, bottom, right, rows, columns, v, 0, 0, 0, 0})
        frame += static_cast<char>(byte);
    return frame;
}

inline QByteArray received(const std::vector<PtyPair::Chunk>& chunks)
{
    QByteArray all;
    for (const auto& chunk : chunks)
        all += chunk.bytes;
    return all;
}

// Reads the bus on a thread of its own while the test's thread runs the event loop (the
// timers and the plan runner's reports need it).
class BusReader {
public:
    BusReader(PtyPair& bus, int count, std::chrono::milliseconds timeout)
        : m_thread([this, &bus, count, timeout] {
            m_chunks = bus.readTimed(count, timeout);
            m_done = true;
        })
    {
    }
    ~BusReader() { join(); }
    [[nodiscard]] bool done() const { return m_done; }
    const std::vector<PtyPair::Chunk>& join()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_chunks;
    }

private:
    std::vector<PtyPair::Chunk> m_chunks;
    std::atomic<bool> m_done = false;
    std::thread m_thread;
};

} // namespace tessara::test
