#pragma once

#include "core/platform/str.h"

#include <map>
#include <memory>

namespace zandor_interactive {

// Developer shortcuts, each a line of Lua to run on demand, read from an
// optional script table. The set only loads, keeps, finds and runs them:
// whether cheats are allowed is its owner's business.
class CheatSet
{
public:
    class Cheat
    {
    public:
        Cheat(const QL50::str& name, const QL50::str& callback) : m_name(name), m_callback(callback) {}
        QL50::str GetName() const { return m_name; }
        QL50::str GetCallback() const { return m_callback; }

    private:
        QL50::str m_name;
        QL50::str m_callback;
    };

    virtual ~CheatSet() = default;

    // The entries of the file through the content's LoadOptionalScriptTable
    // (scripts/functions.lua) in a Lua state of its own; a file that gives no
    // table makes an empty set. Never null.
    static std::unique_ptr<CheatSet> Load(const QL50::str& path);

    // Fatal for a name already present (names compare exactly).
    void AddCheat(std::unique_ptr<Cheat> cheat);
    // The first cheat, in name order, whose name matches ignoring case.
    const Cheat* FindCheat(const QL50::str& name) const;
    // Runs the cheat's Lua in the game's script; false when there is none.
    bool RunCheat(const QL50::str& name) const;

    const std::map<QL50::str, std::unique_ptr<Cheat>>& GetCheats() const { return m_cheats; }

private:
    std::map<QL50::str, std::unique_ptr<Cheat>> m_cheats;
};

} // namespace zandor_interactive
