#pragma once

#include "core/platform/vn_list.h"
#include "core/script/button_interface.h"
#include "core/script/window.h"
#include "core/script/window_spider.h"

#include <cstdint>
#include <memory>

namespace QL50 {

// What the scripts' "DoSelectLayer" asks of a window that keeps its children
// in layers, whatever window class it is built on.
class TLayerSelector
{
public:
    virtual ~TLayerSelector() = default;
    // Shows the children of one layer and hides the rest; -1 selects every
    // layer: layer 0 is shown and children added from then on join every
    // layer.
    virtual void SetLayer(int layer) = 0;
    virtual int GetLayer() const = 0;
    virtual unsigned GetLayerCount() const = 0;
};

// Files the children of a window under numbered layers and shows one layer
// at a time. It is built on a window class so that both plain layered windows
// and buttons (which keep one layer per visual state) have it; both answer
// the kind-of check for TLayeredWindow.
template <class Base> class TLayered : public Base, public TLayerSelector
{
public:
    explicit TLayered(unsigned layerCount);
    ~TLayered() override;

    bool IsKindOf(TClassId id) const override;
    // Files the child under the current layer (under every layer while the
    // current layer is -1). Filing changes no flag: a child filed under a
    // layer that is not shown stays visible until the layer changes.
    bool AddChild(TWindow* child, bool attach) override;
    // Takes the child out of every layer as well.
    bool RemoveChild(TWindow* child) override;

    void SetLayer(int layer) override;
    int GetLayer() const override { return m_current; }
    unsigned GetLayerCount() const override { return m_count; }
    // Whether the child is filed under the layer.
    bool IsInLayer(const TWindow* child, unsigned layer) const;

private:
    int m_current = 0;
    unsigned m_count;
    std::unique_ptr<TVnLinkList<TWindow*>[]> m_layers;
};

// A plain window with layers, made by code (it is not creatable by name).
class TLayeredWindow : public TLayered<TWindow>
{
public:
    // The identity that every layered window answers, buttons included.
    static TClassId GetClassId();

    explicit TLayeredWindow(unsigned layerCount);

    const char* GetClassName() const override;
    bool IsClass(TClassId id) const override;
};

// The window's layers when it keeps its children in layers, else null.
TLayerSelector* AsLayered(TWindow* window);

// Masks the flags of the windows it visits (and, when recursive, of their
// children): how a layered window hides all its children at once.
class TWindowClearFlags : public TWindowSpider
{
public:
    TWindowClearFlags(uint32_t mask, bool recursive) : m_mask(mask), m_recursive(recursive) {}
    bool Visit(TWindow* window) override;

private:
    uint32_t m_mask;
    bool m_recursive;
};

extern template class TLayered<TWindow>;
extern template class TLayered<TButtonInterface>;

} // namespace QL50
