#pragma once

#include "core/platform/class_id.h"
#include "core/platform/str.h"

#include <atomic>
#include <memory>
#include <set>

namespace QL50 {

// The base of every resource the engine loads from a named file and shares
// between its users. Assets are always owned through shared pointers; each
// kind's factory makes them and enters them into the asset manager's cache,
// which holds them only weakly.
//
// The load state is written by the loader thread and polled by the thread that
// waits for it, so it is published with release and read with acquire: a
// reader that sees "loaded" also sees everything the load wrote.
class TAsset : public std::enable_shared_from_this<TAsset>
{
public:
    enum LoadState : int
    {
        kNotLoaded = 0, // also while a reload is pending
        kLoaded = 1,
        kFailed = 2,
    };

    TAsset() = default;
    virtual ~TAsset() = default;

    TAsset(const TAsset&) = delete;
    TAsset& operator=(const TAsset&) = delete;

    static TClassId GetClassId();

    virtual const char* GetClassName() const;
    // A derived class answers true for its own identity and otherwise asks its
    // base class.
    virtual bool IsKindOf(TClassId id) const;
    virtual bool IsClass(TClassId id) const;

    // Device-loss hooks: a kind that holds device objects drops them on loss
    // and re-creates them (or queues its reload) once the device is back.
    virtual void ReleaseDeviceData();
    virtual void RestoreDeviceData();

    // Reads the asset's data; runs on the loader thread (or on the waiting
    // thread while loading is paused). Must not touch data that the main
    // thread changes without a lock of its own. Kinds that are complete when
    // made answer false.
    virtual bool Load();

    int GetLoadState() const { return m_loadState.load(std::memory_order_acquire); }

    // Resets the state to "not loaded" (so a loaded asset is loaded again) and
    // hands the asset to the loader; with wait, returns once the load is over.
    void QueueLoad(bool wait);
    // For callers that need the data now while the state is "not loaded".
    void LoadNow() { QueueLoad(true); }

protected:
    // For kinds that are complete when made (a compiled chunk, say).
    void SetLoadState(int state) { m_loadState.store(state, std::memory_order_release); }

private:
    friend class TLoader;

    std::atomic<int> m_loadState{kNotLoaded};
};

// Asset names: a base name (an engine path, with or without its extension),
// optionally followed by "?" and options separated by "," or further "?".
// The options form a set, so order and repetition do not matter; the canonical
// form lists them sorted after one "?", and two names with the same canonical
// form share one cached asset.

// Everything before the first "?".
str GetAssetBaseName(const str& name);
// Adds the options of the name to the set; empty options are skipped.
void ParseAssetOptions(const str& name, std::set<str>& options);
// "?" and the options joined by ","; empty for no options.
str JoinAssetOptions(const std::set<str>& options);
// The canonical form of the name without the options listed in remove
// (a comma-separated list).
str NormalizeAssetName(const str& name, const str& remove);
// The canonical form of the name with the options listed in extra added.
str MergeAssetOptions(const str& name, const str& extra);

} // namespace QL50
