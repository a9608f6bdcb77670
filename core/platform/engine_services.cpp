/*
 * Holds the one table of service slots, built on the first call and shared by all callers.
 */
#include "core/platform/engine_services.h"

namespace QL50 {

TEngineServices& EngineServices()
{
    static TEngineServices services;
    return services;
}

} // namespace QL50
