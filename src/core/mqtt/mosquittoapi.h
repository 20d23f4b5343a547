#pragma once

// libmosquitto, loaded the first time an MQTT connection is made rather than when the program
// starts: a program that speaks no MQTT then never maps it, nor the OpenSSL it links (1.7 MiB
// of resident memory). The functions keep the library's own names and types.

#include <QString>

#include <mosquitto.h>

namespace tessara::mqtt {

#define TESSARA_MOSQUITTO_FUNCTIONS(F)                                                                                 \
    F(mosquitto_lib_init)                                                                                              \
    F(mosquitto_strerror)                                                                                              \
    F(mosquitto_connack_string)                                                                                        \
    F(mosquitto_new)                                                                                                   \
    F(mosquitto_destroy)                                                                                               \
    F(mosquitto_connect_callback_set)                                                                                  \
    F(mosquitto_disconnect_callback_set)                                                                               \
    F(mosquitto_message_callback_set)                                                                                  \
    F(mosquitto_threaded_set)                                                                                          \
    F(mosquitto_username_pw_set)                                                                                       \
    F(mosquitto_tls_set)                                                                                               \
    F(mosquitto_will_set)                                                                                              \
    F(mosquitto_connect_async)                                                                                         \
    F(mosquitto_loop)                                                                                                  \
    F(mosquitto_disconnect)                                                                                            \
    F(mosquitto_publish)                                                                                               \
    F(mosquitto_subscribe)

struct MosquittoApi {
#define TESSARA_MOSQUITTO_MEMBER(name) decltype(&::name) name = nullptr;
    TESSARA_MOSQUITTO_FUNCTIONS(TESSARA_MOSQUITTO_MEMBER)
#undef TESSARA_MOSQUITTO_MEMBER
};

// The library, loaded and initialised once, with every function found; nullptr when it cannot
// be loaded, and `error` says why.
const MosquittoApi* mosquittoApi(QString& error);

} // namespace tessara::mqtt
