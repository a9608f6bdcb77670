#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>

// Game-wide announcements. A publisher owns one Event per thing it announces;
// a listener subscribes a handler that binds itself (the owner) to one of its
// member functions, and unsubscribes with a handler naming the same pair
// before it goes away.
//
//     Subscribe(new SimpleHandler<Hud>(this, &Hud::OnPause), session->PauseEvent);
//     Unsubscribe(new SimpleHandler<Hud>(this, &Hud::OnPause), session->PauseEvent);
//
// Firing walks a copy of the list, so handlers may subscribe and unsubscribe
// while they are called. A subscriber added during a firing is first called by
// the next one; one removed during a firing is not called again, not even later
// in the same firing, because its owner may already be gone.
namespace zandor_interactive {

class GeneralSubscriber
{
public:
    virtual ~GeneralSubscriber() = default;
    // Whether both name the same owner and member function.
    virtual bool IsSame(const GeneralSubscriber& other) const { return Identity() == other.Identity(); }
    // The owner's address; -1 for a subscriber without an owner.
    virtual int64_t Identity() const { return -1; }

    bool IsRemoved() const { return m_removed; }
    void MarkRemoved() { m_removed = true; }

private:
    bool m_removed = false;
};

using Event = std::list<std::shared_ptr<GeneralSubscriber>>;

class SimpleSubscriber : public GeneralSubscriber
{
public:
    virtual void Invoke() = 0;
};

template <class A> class ParametricSubscriber : public GeneralSubscriber
{
public:
    virtual void Invoke(A argument) = 0;
};

template <class A, class B> class Parametric2Subscriber : public GeneralSubscriber
{
public:
    virtual void Invoke(A first, B second) = 0;
};

namespace detail {

// What the three handler templates share: the owner and the member function,
// which together are the subscription's identity.
template <class Base, class T, class Member> class Handler : public Base
{
public:
    Handler(T* owner, Member member) : m_owner(owner), m_member(member) {}

    int64_t Identity() const override { return static_cast<int64_t>(reinterpret_cast<intptr_t>(m_owner)); }
    bool IsSame(const GeneralSubscriber& other) const override
    {
        const auto* same = dynamic_cast<const Handler*>(&other);
        return same != nullptr && same->m_owner == m_owner && same->m_member == m_member;
    }

protected:
    T* m_owner;
    Member m_member;
};

} // namespace detail

template <class T> class SimpleHandler : public detail::Handler<SimpleSubscriber, T, void (T::*)()>
{
public:
    SimpleHandler(T* owner, void (T::*member)())
        : detail::Handler<SimpleSubscriber, T, void (T::*)()>(owner, member)
    {
    }
    void Invoke() override { std::invoke(this->m_member, this->m_owner); }
};

template <class T, class A>
class ParametricHandler : public detail::Handler<ParametricSubscriber<A>, T, void (T::*)(A)>
{
public:
    ParametricHandler(T* owner, void (T::*member)(A))
        : detail::Handler<ParametricSubscriber<A>, T, void (T::*)(A)>(owner, member)
    {
    }
    void Invoke(A argument) override { std::invoke(this->m_member, this->m_owner, argument); }
};

template <class T, class A, class B>
class Parametric2Handler : public detail::Handler<Parametric2Subscriber<A, B>, T, void (T::*)(A, B)>
{
public:
    Parametric2Handler(T* owner, void (T::*member)(A, B))
        : detail::Handler<Parametric2Subscriber<A, B>, T, void (T::*)(A, B)>(owner, member)
    {
    }
    void Invoke(A first, B second) override { std::invoke(this->m_member, this->m_owner, first, second); }
};

// Takes the newly allocated handler into the event, at its end. Subscribing
// the same pair twice means being called twice.
inline Event& Subscribe(GeneralSubscriber* handler, Event& event)
{
    event.push_back(std::shared_ptr<GeneralSubscriber>(handler));
    return event;
}

// Removes every subscription of the handler's owner and member function
// (other members of the same owner stay) and deletes the handler.
inline Event& Unsubscribe(GeneralSubscriber* handler, Event& event)
{
    const std::unique_ptr<GeneralSubscriber> name(handler);
    for (auto it = event.begin(); it != event.end();) {
        if (name->IsSame(**it)) {
            (*it)->MarkRemoved();
            it = event.erase(it);
        } else {
            ++it;
        }
    }
    return event;
}

namespace detail {

template <class Kind, class Call> void Fire(const Event& event, Call call)
{
    if (event.empty())
        return;
    const Event copy = event;
    for (const std::shared_ptr<GeneralSubscriber>& entry : copy) {
        if (entry->IsRemoved())
            continue;
        if (auto* subscriber = dynamic_cast<Kind*>(entry.get()))
            call(*subscriber);
    }
}

} // namespace detail

inline void FireSimple(const Event& event)
{
    detail::Fire<SimpleSubscriber>(event, [](SimpleSubscriber& s) { s.Invoke(); });
}

template <class A> void FireParametric(const Event& event, A argument)
{
    detail::Fire<ParametricSubscriber<A>>(event, [&](ParametricSubscriber<A>& s) { s.Invoke(argument); });
}

template <class A, class B> void FireParametric2(const Event& event, A first, B second)
{
    detail::Fire<Parametric2Subscriber<A, B>>(
        event, [&](Parametric2Subscriber<A, B>& s) { s.Invoke(first, second); });
}

} // namespace zandor_interactive
