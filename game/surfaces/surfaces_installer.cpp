#include "game/surfaces/surfaces_installer.h"

#include "game/surfaces/zd_text_graphic.h"

#include "game/core/table_readers.h"

namespace zandor_interactive {

using namespace QL50;

void InstallGameSurfaces()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    SetTextGraphicCreator([](const str& text, int width, int height, int flags, const str& font, int size,
                             const TColor& colour, int style) -> std::unique_ptr<TTextGraphic> {
        auto graphic = std::make_unique<ZdTextGraphic>(text, width, height, flags, font, size, colour);
        graphic->SetStyle(style);
        return graphic;
    });
}

} // namespace zandor_interactive
