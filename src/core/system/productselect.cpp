/*
 * Hands the session a disabled copy of its power timer, then the product type.
 */
#include "core/system/productselect.h"

namespace tessara::system {

void chooseProduct(session::Session& session, int type)
{
    session::PowerTimer timer = session.powerTimer();
    timer.enabled = false;
    session.setPowerTimer(timer);
    session.setProductType(type);
}

} // namespace tessara::system
