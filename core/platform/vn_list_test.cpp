/*
 * Runs the behaviour common to the linked and the contiguous list once per implementation, through
 * a TVnList reference, then tests separately what is particular to each. Two helpers flatten a
 * list into a std::vector, so that contents and order are compared in one expectation. The typed
 * tests take their list from the fixture, which is built anew for each test, so no elements carry
 * over.
 */
#include "core/platform/vn_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using namespace QL50;

namespace {

template <class T> std::vector<T> Forward(TVnList<T>& list)
{
    std::vector<T> items;
    for (auto it = list.Begin(); it != list.End(); ++it) {
        items.push_back(*it);
    }
    return items;
}

// Steps with ++ as well: a reverse iterator's Next moves its base toward the front, and the loop
// ends when the base reaches the first position.
template <class T> std::vector<T> Backward(TVnList<T>& list)
{
    std::vector<T> items;
    for (auto it = list.ReverseBegin(); it != list.ReverseEnd(); ++it) {
        items.push_back(*it);
    }
    return items;
}

// Both implementations through the common interface.
template <class List> class VnListTest : public ::testing::Test
{
protected:
    List m_list;
};

using ListKinds = testing::Types<TVnLinkList<int>, TVnVectorList<int>>;
TYPED_TEST_SUITE(VnListTest, ListKinds);

TYPED_TEST(VnListTest, AnEmptyListBeginsWhereItEnds)
{
    // The fixture is a base class that depends on the type parameter, so its member is found only
    // through this->.
    TVnList<int>& list = this->m_list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.Size(), 0u);
    EXPECT_TRUE(list.Begin() == list.End());
    EXPECT_TRUE(list.ReverseBegin() == list.ReverseEnd());
}

TYPED_TEST(VnListTest, TraversesInBothDirections)
{
    TVnList<int>& list = this->m_list;
    for (int i : {1, 2, 3}) {
        EXPECT_TRUE(list.PushBack(i));
    }
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Backward(list), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(list.Front(), 1);
    EXPECT_EQ(list.Back(), 3);
    EXPECT_EQ(list.Size(), 3u);
}

TYPED_TEST(VnListTest, InsertEraseAndPopBack)
{
    TVnList<int>& list = this->m_list;
    list.PushBack(1);
    list.PushBack(3);
    auto position = list.Begin();
    ++position;
    // The position stands at 3, so 2 goes in before it. Afterwards the linked iterator still
    // designates 3, while the vector one keeps index 1 and now designates 2.
    EXPECT_TRUE(list.Insert(position, 2));
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 2, 3}));

    // The base of this iterator is the end position; Erase steps back one from it and so removes
    // 3.
    auto last = list.ReverseBegin();
    EXPECT_TRUE(list.Erase(last)) << "a reverse iterator erases the element it designates";
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 2}));
    EXPECT_TRUE(list.PopBack());
    EXPECT_EQ(Forward(list), (std::vector<int>{1}));
    EXPECT_TRUE(list.Clear());
    EXPECT_TRUE(list.IsEmpty());
}

TYPED_TEST(VnListTest, AppendCopiesTheOtherListInOrder)
{
    TVnList<int>& list = this->m_list;
    list.PushBack(1);
    TypeParam other;
    // Appending an empty list succeeds without a single PushBack.
    EXPECT_TRUE(list.Append(other));
    EXPECT_EQ(Forward(list), (std::vector<int>{1}));
    other.PushBack(2);
    other.PushBack(3);
    EXPECT_TRUE(list.Append(other));
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 2, 3}));
}

TYPED_TEST(VnListTest, CopiedIteratorsAreIndependent)
{
    TVnList<int>& list = this->m_list;
    list.PushBack(1);
    list.PushBack(2);
    auto a = list.Begin();
    auto b = a;
    ++b;
    EXPECT_EQ(*a, 1);
    EXPECT_EQ(*b, 2);
    // Assignment clones the position, so the next step of b leaves a at 2.
    a = b;
    ++b;
    EXPECT_EQ(*a, 2);
    EXPECT_TRUE(b == list.End());
}

TEST(VnLinkList, PushFrontBuildsInReverse)
{
    TVnLinkList<int> list;
    for (int i : {1, 2, 3}) {
        EXPECT_TRUE(list.PushFront(i));
    }
    EXPECT_EQ(Forward<int>(list), (std::vector<int>{3, 2, 1}));
    EXPECT_TRUE(list.PopFront());
    EXPECT_EQ(Forward<int>(list), (std::vector<int>{2, 1}));
    EXPECT_FALSE(list.IsVector());
}

TEST(VnLinkList, SortIsStable)
{
    using Entry = std::pair<int, char>;
    struct ByKey
    {
        Entry entry;
        bool operator<(const ByKey& other) const { return entry.first < other.entry.first; }
    };
    TVnLinkList<ByKey> list;
    for (Entry e : {Entry{2, 'a'}, Entry{1, 'b'}, Entry{2, 'c'}, Entry{1, 'd'}}) {
        list.PushBack(ByKey{e});
    }
    EXPECT_TRUE(list.Sort());
    std::vector<char> order;
    for (auto it = list.Begin(); it != list.End(); ++it) {
        order.push_back(it->entry.second);
    }
    // Both entries with key 1 come first, b before d, then those with key 2, a before c, as they
    // were inserted.
    EXPECT_EQ(order, (std::vector<char>{'b', 'd', 'a', 'c'}));
}

TEST(VnLinkList, ErasingAtACopyAfterTheHandleMovedOnLeavesTheHandleValid)
{
    TVnLinkList<int> list;
    for (int i : {1, 2, 3, 4}) {
        list.PushBack(i);
    }
    std::vector<int> seen;
    for (auto it = list.Begin(); it != list.End();) {
        // The handle moves on first and the copy stays at the element. Erasing a node invalidates
        // only iterators at that node, so the handle remains usable; erasing at the handle itself
        // would leave it on a freed node.
        auto current = it++;
        seen.push_back(*current);
        if (*current % 2 == 0) {
            list.Erase(current);
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Forward<int>(list), (std::vector<int>{1, 3}));
}

TEST(VnLinkList, SharedPointersAreHeldOncePerElement)
{
    auto item = std::make_shared<int>(5);
    {
        TVnLinkList<std::shared_ptr<int>> list;
        list.PushBack(item);
        list.PushBack(item);
        // One reference is the local variable and one belongs to each of the two elements.
        // Destroying the list gives its two back.
        EXPECT_EQ(item.use_count(), 3);
    }
    EXPECT_EQ(item.use_count(), 1);
}

TEST(VnVectorList, RefusesWhatAContiguousListCannotDoCheaply)
{
    TVnVectorList<int> list;
    list.PushBack(2);
    list.PushBack(1);
    EXPECT_FALSE(list.PushFront(0));
    EXPECT_FALSE(list.PopFront());
    EXPECT_FALSE(list.Sort());
    // The refused calls left both the elements and their order as they were.
    EXPECT_EQ(Forward<int>(list), (std::vector<int>{2, 1}));
    EXPECT_TRUE(list.IsVector());
    EXPECT_EQ(*list.BeginAt(), 2);
    EXPECT_EQ(*list.BeginAt(1), 1);

    list.Clear();
    EXPECT_TRUE(list.PopBack()) << "popping an empty vector list does nothing";
}

TEST(VnVectorList, IteratorsSurviveTheArrayGrowing)
{
    TVnVectorList<int> list;
    list.PushBack(7);
    auto first = list.Begin();
    for (int i = 0; i < 1000; ++i) {
        list.PushBack(i);
    }
    // The iterator holds index 0 and looks the element up in the list at each access, so
    // reallocation of the array does not matter.
    EXPECT_EQ(*first, 7);
}

} // namespace
