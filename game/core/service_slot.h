#pragma once

#include <functional>
#include <type_traits>
#include <utility>

// The one place a library keeps what a library above it installs for it (a
// service or a creator), with a default in place from the start.
//
// The rule: a slot never owns what it holds. A service is installed by
// pointer and whoever installs it keeps it alive for as long as it stays
// installed: an installer keeps its service in a function-local static, a
// test its fake in the test or fixture and installs null before the fake
// goes. A creator is a function, copied in; what it makes belongs to the
// caller. Installing null (or an empty creator) puts the default back.
//
// Slots are constant-initialised namespace-scope objects, so they are usable
// before and after every other static.
namespace zandor_interactive {

// A service of type Service; the default is a Default, made on first use and
// never destroyed, so it answers even while statics are being torn down.
template <class Service, class Default = Service> class ServiceSlot
{
public:
    constexpr ServiceSlot() = default;

    // The installed service, or the default; never null.
    Service& Get() const { return m_installed != nullptr ? *m_installed : DefaultService(); }
    void Install(Service* service) { m_installed = service; }
    bool IsInstalled() const { return m_installed != nullptr; }

private:
    static Service& DefaultService()
    {
        static Default* service = new Default();
        return *service;
    }

    Service* m_installed = nullptr;
};

// A creator. Default is a function object type that makes the default
// product; without one the default makes an empty Result.
template <class Result, class... Args, class Default>
class ServiceSlot<std::function<Result(Args...)>, Default>
{
public:
    using Creator = std::function<Result(Args...)>;

    // The installed creator, or the default; never empty.
    const Creator& Get() const { return m_installed ? *m_installed : DefaultCreator(); }
    void Install(Creator creator)
    {
        delete m_installed;
        m_installed = creator ? new Creator(std::move(creator)) : nullptr;
    }
    bool IsInstalled() const { return m_installed != nullptr; }

private:
    static const Creator& DefaultCreator()
    {
        static const Creator* creator = new Creator(MakeDefault());
        return *creator;
    }
    static Creator MakeDefault()
    {
        if constexpr (std::is_same_v<Default, Creator>)
            return [](Args...) { return Result(); };
        else
            return Default();
    }

    // Held through a pointer so the slot stays constant-initialised.
    Creator* m_installed = nullptr;
};

// Installs a service through its public installer for the guard's own
// lifetime and puts the default back when it goes, also when a test returns
// early: declared after the service, it goes first.
template <class Service> class ScopedService
{
public:
    ScopedService(void (*install)(Service*), Service& service) : m_install(install) { m_install(&service); }
    ~ScopedService() { m_install(nullptr); }
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;

private:
    void (*m_install)(Service*);
};

} // namespace zandor_interactive
