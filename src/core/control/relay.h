#pragma once

// Carries work from other threads to an object on its own thread, for as long as the object is
// there to take it: the object ends the relay before it goes, and work posted later is dropped.
// Shared (std::shared_ptr) by whoever may still post, so that it outlives the object.
//
//     auto relay = std::make_shared<Relay<Server>>(this);   // in the constructor
//     relay->post([answer](Server& server) { server.answered(answer); }); // from any thread
//     relay->end();                                          // in the destructor

#include <QMetaObject>

#include <functional>
#include <mutex>

namespace tessara::control {

template <typename Target> class Relay {
public:
    explicit Relay(Target* target)
        : m_target(target)
    {
    }
    void post(std::function<void(Target&)> work)
    {
        const std::lock_guard lock(m_mutex);
        if (m_target != nullptr)
            QMetaObject::invokeMethod(
                m_target, [target = m_target, work = std::move(work)] { work(*target); }, Qt::QueuedConnection);
    }
    void end()
    {
        const std::lock_guard lock(m_mutex);
        m_target = nullptr;
    }

private:
    std::mutex m_mutex;
    Target* m_target;
};

} // namespace tessara::control
