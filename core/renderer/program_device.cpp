/*
 * Gives the caller a newly made TRendererImpl as its own device.
 */
#include "core/renderer/render_device.h"
#include "core/renderer/renderer_impl.h"

namespace QL50 {

std::unique_ptr<TRenderDevice> CreateProgramDevice()
{
    return std::make_unique<TRendererImpl>();
}

} // namespace QL50
