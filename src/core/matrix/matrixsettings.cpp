#include "core/matrix/matrixsettings.h"

namespace tessara::matrix {

MatrixContext contextOf(const MatrixSettings& settings, link::OpenPorts openPorts, const MatrixOutputTable& outputs)
{
    MatrixContext context;
    for (std::size_t i = 0; i < context.rows.size(); ++i)
        context.rows[i] = {settings.typeNumbers[i] - 1, settings.idTexts[i], settings.ownPorts[i]};
    context.openPorts = openPorts;
    context.outputs = outputs;
    context.delayIndex = settings.delayIndex;
    return context;
}

} // namespace tessara::matrix
