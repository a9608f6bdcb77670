/*
 * Holds the program-wide texture hooks and looks up texture data through them; a null texture or a
 * missing getData hook gives null.
 */
#include "core/renderer/texture_data.h"

namespace QL50 {
namespace {

TTextureHooks g_hooks;

} // namespace

void SetTextureHooks(const TTextureHooks& hooks)
{
    // Replaces the whole set, so passing a default-constructed one removes all hooks.
    g_hooks = hooks;
}

const TTextureHooks& GetTextureHooks()
{
    return g_hooks;
}

TTextureData* GetTextureData(const std::shared_ptr<TTexture>& texture)
{
    if (!texture || !g_hooks.getData)
        return nullptr;
    return g_hooks.getData(*texture);
}

} // namespace QL50
