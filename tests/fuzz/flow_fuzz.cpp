// The story's flow definition, scripts/flow.lua, read into episodes as the
// game's start reads it; then each episode is looked at the way the flow
// walks it. A fatal error with its message is the documented answer to a bad
// file. The file runs in a state of its own that the target cannot give an
// instruction budget, so inputs that could loop or recurse are left to the
// script engine's own fuzzing.
#include "game/core/game_flow_manager.h"
#include "tests/fuzz/fuzz_support.h"

#include "core/platform/fatal_exit.h"
#include "core/script/script.h"
#include "game/core/lua_functions.h"

#include <string>

namespace {

struct FatalRaised
{
};

void NoBox(const QL50::str&, const QL50::str&)
{
}

void ThrowOnExit(int)
{
    throw FatalRaised{};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zandor_interactive;
    if (size > 1 << 14)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (QL50::fuzz::MayRunLong(text))
        return 0;
    static QL50::TScript* script = [] {
        auto* made = new QL50::TScript();
        SetGameScriptForTests(made);
        return made;
    }();
    QL50::fuzz::TInputFile file("scripts/flow.lua", data, size);
    QL50::SetFatalExitHooks(&NoBox, &ThrowOnExit);
    try {
        CreateGameFlowManager();
        GameFlowManager& flow = *GetGameFlowManager();
        for (size_t i = 0; i < flow.GetEpisodeCount(); ++i) {
            Episode& episode = flow.GetEpisode(i);
            flow.FindEpisode("ho_study", 1);
            flow.WasCharacterReached(episode.GetCharacter());
        }
        flow.TestScenePresenceInGameFlow();
    } catch (const FatalRaised&) {
    }
    DestroyGameFlowManager();
    QL50::SetFatalExitHooks(nullptr, nullptr);
    (void)script;
    return 0;
}
