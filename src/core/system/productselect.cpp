#include "core/system/productselect.h"

namespace tessara::system {

void chooseProduct(session::Session& session, int type)
{
    session.setProductType(type);
    session.store(files::Setting::ProductType, type);
    session::PowerTimer timer = session.powerTimer();
    timer.enabled = false;
    session.setPowerTimer(timer);
    session.announceProductType();
}

} // namespace tessara::system
