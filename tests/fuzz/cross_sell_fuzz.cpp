// The cross-sell panel's description of other games.
#include "core/widgets/cross_sell_window.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool OpenNothing(const QL50::str&)
{
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace QL50;
    fuzz::TInputFile file("xsell.xml", data, size);
    // Set before the loop below launches links, so that a link taken from the input ends in
    // OpenNothing.
    TXSellWindow::SetUrlOpener(&OpenNothing);
    TXSellWindow panel;
    panel.SetDescriptionPath("xsell.xml");
    panel.SetupZIzar();
    // Both ends are included, so kGameCount + 1 numbers are tried.
    for (int number = 0; number <= TXSellWindow::kGameCount; ++number)
        panel.LaunchGameLink(number);
    return 0;
}
