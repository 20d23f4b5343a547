/*
 * Loads the MQTT client library at run time and fills a table of function pointers from it, giving
 * callers either the whole table or an error text.
 */
#include "core/mqtt/mosquittoapi.h"

#include <QLibrary>

namespace tessara::mqtt {

namespace {
// The library's binary interface: libmosquitto.so.1 since its first release.
constexpr int kSoVersion = 1;

struct Loaded {
    MosquittoApi api;
    QString error;
};

Loaded load()
{
    Loaded loaded;
    QLibrary library(QStringLiteral("mosquitto"), kSoVersion); // never unloaded: the destructor leaves it
    if (!library.load()) {
        loaded.error = QStringLiteral("the MQTT library cannot be loaded: ") + library.errorString();
        return loaded;
    }
// Returns at the first name the library lacks, so a partly filled table always carries an error
// and is not handed out.
#define TESSARA_MOSQUITTO_RESOLVE(name)                                                                                \
    loaded.api.name = reinterpret_cast<decltype(&::name)>(library.resolve(#name));                                     \
    if (loaded.api.name == nullptr) {                                                                                  \
        loaded.error = QStringLiteral("the MQTT library %1 lacks " #name).arg(library.fileName());                     \
        return loaded;                                                                                                 \
    }
    TESSARA_MOSQUITTO_FUNCTIONS(TESSARA_MOSQUITTO_RESOLVE)
#undef TESSARA_MOSQUITTO_RESOLVE
    loaded.api.mosquitto_lib_init();
    return loaded;
}
} // namespace

const MosquittoApi* mosquittoApi(QString& error)
{
    // Initialised on the first call only, so a failed load is remembered too: later calls give the
    // same error without trying again. After a success the error is empty, which clears the
    // caller's text.
    static const Loaded loaded = load();
    error = loaded.error;
    return loaded.error.isEmpty() ? &loaded.api : nullptr;
}

} // namespace tessara::mqtt
