/*
 * Holds the steps common to the mechanism puzzles from construction to destruction. The
 * constructor binds the Lua names to the owner, and ResetStart binds them again before the base
 * restarts. A derived puzzle fills the code strings and lists through the readers here and starts
 * the timeline, which Update then drives until the destructor lets go of it.
 */
#include "game/minigames_difference/mechanism_surface.h"

#include "game/animation/animation_manager.h"
#include "game/animation/keyed_animation.h"
#include "game/core/fatal_error.h"
#include "game/core/lua_functions.h"
#include "game/core/sequencer.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"

namespace zandor_interactive {

using namespace QL50;

MechanismSurface::MechanismSurface(const str& root, int kind, const char* puzzle, SurfaceLuaName& names,
                                   void* owner)
    : MiniGameSurface(root), m_kind(kind), m_puzzle(puzzle), m_names(names), m_owner(owner)
{
    BindLuaNames();
}

MechanismSurface::~MechanismSurface()
{
    // The sequencer is shared and may outlive this surface, so its Finished event must not keep a
    // handler pointing here. The handler built for this call matches the one from StartSequencer
    // by object and method.
    if (m_sequencer)
        Unsubscribe(new ParametricHandler<MechanismSurface, std::shared_ptr<Sequencer>>(
                        this, &MechanismSurface::OnSequencerFinished),
                    m_sequencer->Finished);
    // ResetStart overwrites m_binding, so this is the number of the latest Bind.
    m_names.Release(m_binding);
}

void MechanismSurface::Update()
{
    MiniGameSurface::Update();
    if (m_sequencer)
        m_sequencer->Update();
}

void MechanismSurface::StartSequencer(uint32_t ms)
{
    // A second call would drop the first sequencer with its handler still attached, because the
    // destructor unsubscribes only from the current one.
    m_sequencer = CreateBasicSequencer(ms, true, true);
    Subscribe(new ParametricHandler<MechanismSurface, std::shared_ptr<Sequencer>>(
                  this, &MechanismSurface::OnSequencerFinished),
              m_sequencer->Finished);
}

bool MechanismSurface::IsOfKind(int kind) const
{
    return kind == m_kind || MiniGameSurface::IsOfKind(kind);
}

void MechanismSurface::ResetStart()
{
    BindLuaNames();
    MiniGameSurface::ResetStart();
}

void MechanismSurface::BindLuaNames()
{
    m_binding = m_names.Bind(m_owner);
}

void MechanismSurface::ReadConfiguration()
{
    std::unique_ptr<TLuaTable> configuration =
        GetTypeScriptTable() ? GetTypeScriptTable()->GetTable("configuration_table") : nullptr;
    // FatalError does not return, so the lines after such a check use the pointer without testing
    // it again.
    if (!configuration)
        FatalError(Format("%s %s has no 'configuration_table'", str(m_puzzle), GetName()));
    std::unique_ptr<TLuaTable> list = configuration->GetTable("reset_animations");
    if (!list)
        FatalError("Can't read 'reset_animations' entries");
    m_resetAnimations.assign(list->GetLength(), str());
    // Lua lists count from 1, so slot 0 takes entry 1. An entry that gives no string stays as an
    // empty name.
    for (size_t i = 0; i < m_resetAnimations.size(); ++i)
        m_resetAnimations[i] = list->GetStringAt(double(i + 1), str());
}

std::unique_ptr<TLuaTable> MechanismSurface::RequiredList(TLuaTable& visit, const char* key) const
{
    std::unique_ptr<TLuaTable> list = visit.GetTable(key);
    if (!list)
        FatalError(Format("%s %s has no '%s'", str(m_puzzle), GetName(), str(key)));
    return list;
}

VisualItemSet* MechanismSurface::HiddenSet(const str& name)
{
    VisualItemSet* set = GetItemManager()->GetSet(name, false);
    if (set->GetItem(0) == nullptr)
        FatalError(Format("%s %s: set %s has no visual item", str(m_puzzle), GetName(), name));
    set->SetEnabled(false);
    return set;
}

void MechanismSurface::ReadCodes(TLuaTable& visit)
{
    // All five strings are overwritten on each call, so code from an earlier visit does not linger
    // when this one leaves a key out.
    m_initialCode = visit.GetString("initial_code", str());
    m_beginCode = visit.GetString("lua_on_begin", str());
    m_succeededCallback = visit.GetString("mechanism_succeeded_callback", str());
    m_failedCallback = visit.GetString("mechanism_failed_callback", str());
    m_skipCallback = visit.GetString("skip_callback", str());
}

void MechanismSurface::ResetAnimations()
{
    AnimationManager* animations = GetAnimationManager();
    if (animations == nullptr)
        return;
    for (const str& name : m_resetAnimations) {
        std::shared_ptr<KeyedAnimation> animation = animations->GetAnimation(name, false);
        // Names without an animation, or whose animation has no sequencer, are passed over without
        // an error.
        if (animation && animation->GetSequencer()) {
            // Paused as well as rewound, so the animation rests at its start instead of playing on
            // from there.
            animation->GetSequencer()->Pause();
            animation->GetSequencer()->Seek(0.0f);
        }
    }
}

void MechanismSurface::RunCode(const str& code)
{
    if (code.IsEmpty())
        return;
    if (TScript* script = GetGameScript())
        script->DoLuaString(code);
}

} // namespace zandor_interactive
