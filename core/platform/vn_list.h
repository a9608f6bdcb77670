#pragma once

#include <cassert>
#include <cstddef>
#include <iterator>
#include <list>
#include <memory>
#include <vector>

// The engine's list templates: one abstract interface, TVnList, with a linked
// and a contiguous implementation, iterated through heap-allocated iterators
// behind an abstract interface, so that code written against TVnList works
// with either. Lists are short (window children, hover lists, key frames), so
// the allocation per traversal is accepted.
//
// Elements are stored by value: a list of plain pointers never deletes what
// they point to; a list of shared pointers holds one reference per element.
// Erasing an element invalidates only iterators at that element, so code
// that may erase the current element moves its iterator on before using it
// (post-increment), or walks a copy of the list. Dereferencing an end
// position, stepping past either end and handing one list another list's
// iterator are usage errors and assert; iterators of two lists compare
// unequal.
namespace QL50 {

template <class T> class TVnList
{
public:
    // One position in one list. Forward iterators step toward the end;
    // reverse iterators stand one past the element they designate (their
    // base) and step toward the front.
    class TIteratorData
    {
    public:
        virtual TIteratorData* Clone() const = 0;
        virtual ~TIteratorData() = default;
        virtual T* Get() = 0;
        virtual const T* Get() const = 0;
        virtual void Next() = 0;
        virtual void Prev() = 0;
        // Same list and same position.
        virtual bool Equals(const TIteratorData& other) const = 0;
    };

    // Owns one iterator: copying clones it.
    class TIterator
    {
    public:
        TIterator() = default;
        explicit TIterator(TIteratorData* data) : m_data(data) {}
        TIterator(const TIterator& other) : m_data(other.m_data ? other.m_data->Clone() : nullptr) {}
        TIterator& operator=(const TIterator& other)
        {
            if (this != &other) {
                m_data.reset(other.m_data ? other.m_data->Clone() : nullptr);
            }
            return *this;
        }

        TIteratorData* GetData() const { return m_data.get(); }

        T& operator*() const { return *m_data->Get(); }
        T* operator->() const { return m_data->Get(); }
        TIterator& operator++()
        {
            m_data->Next();
            return *this;
        }
        TIterator operator++(int)
        {
            TIterator previous(*this);
            m_data->Next();
            return previous;
        }
        TIterator& operator--()
        {
            m_data->Prev();
            return *this;
        }
        bool operator==(const TIterator& other) const { return m_data->Equals(*other.m_data); }
        bool operator!=(const TIterator& other) const { return !(*this == other); }

    private:
        std::unique_ptr<TIteratorData> m_data;
    };

    virtual ~TVnList() = default;

    T& Front() { return *Begin(); }
    T& Back() { return *--End(); }

    virtual TIterator Begin() = 0;
    virtual TIterator Begin() const = 0;
    virtual TIterator End() = 0;
    virtual TIterator End() const = 0;
    virtual TIterator ReverseBegin() = 0;
    virtual TIterator ReverseBegin() const = 0;
    virtual TIterator ReverseEnd() = 0;
    virtual TIterator ReverseEnd() const = 0;

    // Inserts before the position (for a reverse iterator, before its base).
    virtual bool Insert(TIterator& position, const T& value) = 0;
    virtual bool IsEmpty() const = 0;
    virtual bool PushBack(const T& value) = 0;
    virtual bool PushFront(const T& value) = 0;
    virtual bool PopBack() = 0;
    virtual bool PopFront() = 0;
    virtual bool Erase(TIterator& position) = 0;
    virtual bool Clear() = 0;
    // Stable, ascending by operator<.
    virtual bool Sort() = 0;

    // Appends the other list's elements in order; false as soon as one is
    // refused. Appending a list to itself is not supported.
    bool Append(const TVnList& other)
    {
        for (TIterator it = other.Begin(); it != other.End(); ++it) {
            if (!PushBack(*it)) {
                return false;
            }
        }
        return true;
    }

    virtual std::size_t Size() const = 0;
    virtual bool IsVector() const = 0;
};

template <class T> class TVnLinkList;

template <class T> class TVnLinkListIter : public TVnList<T>::TIteratorData
{
public:
    using Position = typename std::list<T>::iterator;

    TVnLinkListIter(const TVnLinkList<T>* list, Position position) : m_list(list), m_position(position) {}

    typename TVnList<T>::TIteratorData* Clone() const override { return new TVnLinkListIter(*this); }
    T* Get() override { return &*m_position; }
    const T* Get() const override { return &*m_position; }
    void Next() override { ++m_position; }
    void Prev() override { --m_position; }
    bool Equals(const typename TVnList<T>::TIteratorData& other) const override
    {
        auto* same = dynamic_cast<const TVnLinkListIter*>(&other);
        return same != nullptr && same->m_list == m_list && same->m_position == m_position;
    }

    const TVnLinkList<T>* m_list;
    Position m_position;
};

template <class T> class TVnLinkListReverseIter : public TVnList<T>::TIteratorData
{
public:
    using Position = typename std::list<T>::iterator;

    TVnLinkListReverseIter(const TVnLinkList<T>* list, Position base) : m_list(list), m_base(base) {}

    typename TVnList<T>::TIteratorData* Clone() const override { return new TVnLinkListReverseIter(*this); }
    T* Get() override { return &*std::prev(m_base); }
    const T* Get() const override { return &*std::prev(m_base); }
    void Next() override { --m_base; }
    void Prev() override { ++m_base; }
    bool Equals(const typename TVnList<T>::TIteratorData& other) const override
    {
        auto* same = dynamic_cast<const TVnLinkListReverseIter*>(&other);
        return same != nullptr && same->m_list == m_list && same->m_base == m_base;
    }

    const TVnLinkList<T>* m_list;
    Position m_base;
};

// A doubly linked list; Sort relinks nodes and never copies elements.
template <class T> class TVnLinkList : public TVnList<T>
{
public:
    using TIterator = typename TVnList<T>::TIterator;

    TIterator Begin() override { return Forward(m_items.begin()); }
    TIterator Begin() const override { return Forward(Items().begin()); }
    TIterator End() override { return Forward(m_items.end()); }
    TIterator End() const override { return Forward(Items().end()); }
    TIterator ReverseBegin() override { return Reverse(m_items.end()); }
    TIterator ReverseBegin() const override { return Reverse(Items().end()); }
    TIterator ReverseEnd() override { return Reverse(m_items.begin()); }
    TIterator ReverseEnd() const override { return Reverse(Items().begin()); }

    bool Insert(TIterator& position, const T& value) override
    {
        m_items.insert(PositionOf(position), value);
        return true;
    }
    bool IsEmpty() const override { return m_items.empty(); }
    bool PushBack(const T& value) override
    {
        m_items.push_back(value);
        return true;
    }
    bool PushFront(const T& value) override
    {
        m_items.push_front(value);
        return true;
    }
    bool PopBack() override
    {
        assert(!m_items.empty());
        m_items.pop_back();
        return true;
    }
    bool PopFront() override
    {
        assert(!m_items.empty());
        m_items.pop_front();
        return true;
    }
    bool Erase(TIterator& position) override
    {
        auto element = PositionOf(position);
        if (dynamic_cast<TVnLinkListReverseIter<T>*>(position.GetData()) != nullptr) {
            --element;
        }
        m_items.erase(element);
        return true;
    }
    bool Clear() override
    {
        m_items.clear();
        return true;
    }
    bool Sort() override
    {
        m_items.sort();
        return true;
    }
    std::size_t Size() const override { return m_items.size(); }
    bool IsVector() const override { return false; }

private:
    using Position = typename std::list<T>::iterator;

    // Iterators of a read-only list still carry mutable positions: the
    // handle type is shared by both kinds of Begin.
    std::list<T>& Items() const { return const_cast<std::list<T>&>(m_items); }
    TIterator Forward(Position position) const { return TIterator(new TVnLinkListIter<T>(this, position)); }
    TIterator Reverse(Position base) const { return TIterator(new TVnLinkListReverseIter<T>(this, base)); }

    Position PositionOf(TIterator& iterator) const
    {
        if (auto* forward = dynamic_cast<TVnLinkListIter<T>*>(iterator.GetData())) {
            assert(forward->m_list == this);
            return forward->m_position;
        }
        auto* reverse = dynamic_cast<TVnLinkListReverseIter<T>*>(iterator.GetData());
        assert(reverse != nullptr && reverse->m_list == this);
        return reverse->m_base;
    }

    std::list<T> m_items;
};

} // namespace QL50

template <class T> class TVnVectorList;

template <class T> class TVnVectorListIter : public QL50::TVnList<T>::TIteratorData
{
public:
    TVnVectorListIter(const TVnVectorList<T>* list, std::size_t index) : m_list(list), m_index(index) {}

    typename QL50::TVnList<T>::TIteratorData* Clone() const override { return new TVnVectorListIter(*this); }
    T* Get() override { return &m_list->Item(m_index); }
    const T* Get() const override { return &m_list->Item(m_index); }
    void Next() override { ++m_index; }
    void Prev() override { --m_index; }
    bool Equals(const typename QL50::TVnList<T>::TIteratorData& other) const override
    {
        auto* same = dynamic_cast<const TVnVectorListIter*>(&other);
        return same != nullptr && same->m_list == m_list && same->m_index == m_index;
    }

    const TVnVectorList<T>* m_list;
    std::size_t m_index;
};

template <class T> class TVnVectorListReverseIter : public QL50::TVnList<T>::TIteratorData
{
public:
    TVnVectorListReverseIter(const TVnVectorList<T>* list, std::size_t base) : m_list(list), m_base(base) {}

    typename QL50::TVnList<T>::TIteratorData* Clone() const override
    {
        return new TVnVectorListReverseIter(*this);
    }
    T* Get() override { return &m_list->Item(m_base - 1); }
    const T* Get() const override { return &m_list->Item(m_base - 1); }
    void Next() override { --m_base; }
    void Prev() override { ++m_base; }
    bool Equals(const typename QL50::TVnList<T>::TIteratorData& other) const override
    {
        auto* same = dynamic_cast<const TVnVectorListReverseIter*>(&other);
        return same != nullptr && same->m_list == m_list && same->m_base == m_base;
    }

    const TVnVectorList<T>* m_list;
    std::size_t m_base;
};

// A contiguous list: it grows only at the back, so PushFront, PopFront and
// Sort refuse (false) and change nothing. Its iterators hold indices, which
// survive the array growing.
template <class T> class TVnVectorList : public QL50::TVnList<T>
{
public:
    using TIterator = typename QL50::TVnList<T>::TIterator;

    TIterator Begin() override { return Forward(0); }
    TIterator Begin() const override { return Forward(0); }
    TIterator End() override { return Forward(m_items.size()); }
    TIterator End() const override { return Forward(m_items.size()); }
    TIterator ReverseBegin() override { return Reverse(m_items.size()); }
    TIterator ReverseBegin() const override { return Reverse(m_items.size()); }
    TIterator ReverseEnd() override { return Reverse(0); }
    TIterator ReverseEnd() const override { return Reverse(0); }

    bool Insert(TIterator& position, const T& value) override
    {
        m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(IndexOf(position)), value);
        return true;
    }
    bool IsEmpty() const override { return m_items.empty(); }
    bool PushBack(const T& value) override
    {
        m_items.push_back(value);
        return true;
    }
    bool PushFront(const T&) override { return false; }
    bool PopBack() override
    {
        if (!m_items.empty()) {
            m_items.pop_back();
        }
        return true;
    }
    bool PopFront() override { return false; }
    bool Erase(TIterator& position) override
    {
        std::size_t index = IndexOf(position);
        if (dynamic_cast<TVnVectorListReverseIter<T>*>(position.GetData()) != nullptr) {
            --index;
        }
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
        return true;
    }
    bool Clear() override
    {
        m_items.clear();
        return true;
    }
    bool Sort() override { return false; }
    std::size_t Size() const override { return m_items.size(); }
    bool IsVector() const override { return true; }

    // A forward iterator at the index (the first element by default).
    TIterator BeginAt(std::size_t index = 0) const
    {
        return Forward(index < m_items.size() ? index : m_items.size());
    }

    T& Item(std::size_t index) const
    {
        assert(index < m_items.size());
        return const_cast<T&>(m_items[index]);
    }

private:
    TIterator Forward(std::size_t index) const { return TIterator(new TVnVectorListIter<T>(this, index)); }
    TIterator Reverse(std::size_t base) const
    {
        return TIterator(new TVnVectorListReverseIter<T>(this, base));
    }

    std::size_t IndexOf(TIterator& iterator) const
    {
        if (auto* forward = dynamic_cast<TVnVectorListIter<T>*>(iterator.GetData())) {
            assert(forward->m_list == this);
            return forward->m_index;
        }
        auto* reverse = dynamic_cast<TVnVectorListReverseIter<T>*>(iterator.GetData());
        assert(reverse != nullptr && reverse->m_list == this);
        return reverse->m_base;
    }

    std::vector<T> m_items;
};
