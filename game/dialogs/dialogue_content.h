#pragma once

#include "game/surfaces/dialogue_surface_content.h"

#include "core/platform/str.h"

#include <memory>
#include <utility>

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

class SurfaceContainer;

// The base of every dialog the game shows on its dialogue surface. A content
// lives under shared pointers (its creator and the surface share it): make
// one with MakeDialogueContent, which also builds it. Its assets lie under
// its content root, a folder with a trailing slash fixed for its life.
class DialogueContent : public DialogueSurfaceContent, public std::enable_shared_from_this<DialogueContent>
{
public:
    explicit DialogueContent(const QL50::str& root) : m_root(root) {}

    QL50::str GetContentRoot() const { return m_root; }

    // Loads what the content shows; called once, right after construction.
    virtual void Build() {}

protected:
    // Closes the dialogue surface that shows the content, through its close
    // request: the surface showing it is the one the player answers on.
    void CloseDialogue() { RequestClose(); }

private:
    const QL50::str m_root;
};

// Allocates the content, shares it and builds it.
template <class T, class... Args> std::shared_ptr<T> MakeDialogueContent(Args&&... args)
{
    std::shared_ptr<T> content = std::make_shared<T>(std::forward<Args>(args)...);
    content->Build();
    return content;
}

// Runs "scripts/dialogue_contents/<name>.lua" while the Lua function
// "GetContentRoot" answers the content's root, and takes the table the
// script leaves in the global "content" (null when it leaves none). A content
// without a root has no configuration: null, and nothing runs. A script that
// does not run is fatal.
std::unique_ptr<QL50::TLuaTable> LoadContentConfiguration(DialogueContent& content,
                                                          const QL50::str& scriptName);

// Shows the content above whatever the container's dialogue surface shows,
// plays "dialog_in" and activates the surface. The content must be owned by a
// shared pointer (fatal otherwise, naming its root).
void ShowDialogueContent(DialogueContent& content, SurfaceContainer& container);

} // namespace zandor_interactive
