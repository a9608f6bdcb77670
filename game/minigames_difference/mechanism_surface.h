#pragma once

#include "game/core/fatal_error.h"
#include "game/core/surface_lua_name.h"
#include "game/surfaces/mini_game_surface.h"

#include "core/platform/format.h"

#include <vector>

namespace QL50 {
class TLuaTable;
} // namespace QL50

namespace zandor_interactive {

// What the mechanism puzzles (the mechanical puzzle and the viper pit) share:
// their kind, the binding of their Lua names to the puzzle made, switched in
// or shown last, the animations their configuration resets, the Lua code
// each visit runs at its start, begin, success, failure and skip, and the
// stage the mechanism has reached.
class MechanismSurface : public MiniGameSurface
{
public:
    enum class MechanismStage
    {
        Idle = 0,
        Running = 1,
        Solved = 2,
    };

    // The names reach the owner, the puzzle being made, from now on.
    MechanismSurface(const QL50::str& root, int kind, SurfaceLuaName& names, void* owner);
    ~MechanismSurface() override;

    bool IsOfKind(int kind) const override;
    void ResetStart() override;

    const std::vector<QL50::str>& GetResetAnimations() const { return m_resetAnimations; }
    MechanismStage GetStage() const { return m_stage; }

protected:
    // The part of a list of placements or items with the given name, or null.
    template <class Part> static Part* FindNamed(std::vector<Part>& parts, const QL50::str& name)
    {
        for (Part& part : parts)
            if (part.name == name)
                return &part;
        return nullptr;
    }
    // The same for a part the configuration must have: a missing one is a
    // content fault, fatal with the kind and the name.
    template <class Part>
    static Part& FindRequired(std::vector<Part>& parts, const QL50::str& name, const char* kind)
    {
        if (Part* part = FindNamed(parts, name))
            return *part;
        FatalError(QL50::Format("%s %s not found", kind, name));
    }

    void BindLuaNames();
    // The configuration table's "reset_animations"; a missing table is
    // fatal, naming the puzzle by the word given and the surface's name.
    void ReadResetAnimations(const char* puzzle);
    // The visit's "initial_code", "lua_on_begin" and the success, failure
    // and skip callbacks; absent ones are empty.
    void ReadCodes(QL50::TLuaTable& visit);
    // Every reset animation paused at its start.
    void ResetAnimations();
    // Runs in the game's script; empty code does nothing.
    static void RunCode(const QL50::str& code);

    QL50::str m_initialCode;
    QL50::str m_succeededCallback;
    QL50::str m_failedCallback;
    QL50::str m_skipCallback;
    QL50::str m_beginCode;
    std::vector<QL50::str> m_resetAnimations;
    MechanismStage m_stage = MechanismStage::Idle;

private:
    int m_kind;
    SurfaceLuaName& m_names;
    void* m_owner;
    int m_binding = 0;
};

} // namespace zandor_interactive
