/*
 * Checks how the MFC-style lists and arrays order their elements, grow, and answer null or
 * out-of-range arguments. Lists are walked by POSITION, which becomes null past either end, and
 * arrays are addressed by a signed index from zero. The pointer containers hold addresses of local
 * objects and do not own them. Most checks compare the whole sequence after a series of changes,
 * so each expected result depends on the steps before it.
 */
#include "platform/mfc/mfc_collections.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/mfc/mfc_string.h"

namespace {

struct Item {
    int id;
};
using ItemList = CTypedPtrList<CPtrList, Item*>;
using ItemArray = CTypedPtrArray<CPtrArray, Item*>;

std::vector<int> Ids(const ItemList& list) {
    std::vector<int> ids;
    // GetNext returns the current item and moves pos on, so the loop has no step of its own. An
    // empty list starts at null and gives an empty vector.
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        ids.push_back(list.GetNext(pos)->id);
    return ids;
}

TEST(MfcList, HeadInsertionAndFindFromTheHead) {
    Item a{1}, b{2}, c{3};
    // The argument adds no elements; the list still starts empty.
    ItemList list(10);
    EXPECT_TRUE(list.IsEmpty());
    list.AddHead(&a);
    list.AddHead(&b);
    list.AddTail(&c);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(Ids(list), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(list.GetHead(), &b);
    EXPECT_EQ(list.GetTail(), &c);
    POSITION found = list.Find(&a);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(list.GetAt(found), &a);
    EXPECT_EQ(list.Find(&a, found), nullptr);  // searching after it finds no other
    // Indexes start at zero, so 2 is the last of three items and 3 gives null.
    EXPECT_EQ(list.FindIndex(2), list.GetTailPosition());
    EXPECT_EQ(list.FindIndex(3), nullptr);
    std::vector<int> ranged;
    for (Item* item : list) ranged.push_back(item->id);
    EXPECT_EQ(ranged, (std::vector<int>{2, 1, 3}));
}

TEST(MfcList, RemovalNeverDeletesTheObjects) {
    Item a{1}, b{2}, c{3};
    ItemList list;
    list.AddTail(&a);
    list.AddTail(&b);
    list.AddTail(&c);
    list.RemoveAt(list.Find(&b));
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 3}));
    EXPECT_EQ(list.RemoveHead(), &a);
    EXPECT_EQ(list.RemoveTail(), &c);
    EXPECT_TRUE(list.IsEmpty());
    // On an empty list, removing or reading the head answers null.
    EXPECT_EQ(list.RemoveHead(), nullptr);
    EXPECT_EQ(list.GetHead(), nullptr);
    list.RemoveAt(nullptr);  // harmless
    EXPECT_EQ(b.id, 2);
}

TEST(MfcList, InsertAroundAPlaceAndWalkBackwards) {
    Item a{1}, b{2}, c{3}, d{4};
    ItemList list;
    // The position stays usable for the insertion. The ids then grow as 1, then 1 3, then 1 2 3,
    // then 4 1 2 3.
    POSITION pa = list.AddTail(&a);
    list.InsertAfter(pa, &c);
    list.InsertBefore(list.Find(&c), &b);
    list.InsertBefore(nullptr, &d);  // null place: at the head
    EXPECT_EQ(Ids(list), (std::vector<int>{4, 1, 2, 3}));
    std::vector<int> back;
    for (POSITION pos = list.GetTailPosition(); pos != nullptr;)
        back.push_back(list.GetPrev(pos)->id);
    EXPECT_EQ(back, (std::vector<int>{3, 2, 1, 4}));
    // Replaces the pointer at that place, so the same item now stands in the list twice, which is
    // allowed.
    list.SetAt(list.GetHeadPosition(), &a);
    EXPECT_EQ(list.GetHead(), &a);
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(MfcArray, SetAtGrowLeavesEarlierSlotsEmpty) {
    Item a{1}, b{2};
    ItemArray lans;
    // The size becomes the index plus one, here 4, and slots 0 to 2 hold null.
    lans.SetAtGrow(3, &a);
    EXPECT_EQ(lans.GetSize(), 4);
    EXPECT_EQ(lans.GetAt(0), nullptr);
    EXPECT_EQ(lans.GetAt(3), &a);
    EXPECT_EQ(lans.GetAt(4), nullptr);  // out of range reads empty
    EXPECT_EQ(lans.GetAt(-1), nullptr);
    lans.SetAt(9, &b);  // out of range is ignored
    EXPECT_EQ(lans.GetSize(), 4);
    // A negative index is ignored and does not grow the array.
    lans.SetAtGrow(-1, &b);
    EXPECT_EQ(lans.GetSize(), 4);
    // Unlike GetAt, ElementAt throws when the index is out of range.
    EXPECT_THROW(lans.ElementAt(4), std::out_of_range);
    EXPECT_EQ(lans[3], &a);
}

TEST(MfcArray, InsertAndRemoveKeepOrder) {
    CArray<int, int> v;
    for (int i : {10, 20, 40}) {
        std::int32_t index = v.Add(i);
        EXPECT_EQ(index, v.GetUpperBound());
    }
    v.InsertAt(2, 30);
    // The last argument is a repeat count, so two fives go in front.
    v.InsertAt(0, 5, 2);
    EXPECT_EQ(std::vector<int>(v.begin(), v.end()), (std::vector<int>{5, 5, 10, 20, 30, 40}));
    v.RemoveAt(0, 2);
    // Four elements are left, 10 20 30 40. The count is cut to what follows index 3, so only 40
    // goes.
    v.RemoveAt(3, 99);  // clamped
    EXPECT_EQ(std::vector<int>(v.begin(), v.end()), (std::vector<int>{10, 20, 30}));
    v.RemoveAt(7);     // ignored
    // Three elements grow to five before the insertion, which makes six.
    v.InsertAt(5, 1);  // grows first
    EXPECT_EQ(v.GetSize(), 6);
    EXPECT_EQ(v.GetAt(5), 1);
    // Shrinking keeps the first two elements; the second argument does not affect the size.
    v.SetSize(2, 5000);
    EXPECT_EQ(std::vector<int>(v.begin(), v.end()), (std::vector<int>{10, 20}));
    CArray<int, int> w;
    w.Add(7);
    // Returns the index of the first appended element, which is the old size.
    EXPECT_EQ(v.Append(w), 2);
    EXPECT_EQ(v.GetSize(), 3);
    // Copy replaces the contents: w ends with three elements, not four.
    w.Copy(v);
    EXPECT_EQ(w.GetSize(), 3);
    v.RemoveAll();
    EXPECT_TRUE(v.IsEmpty());
}

TEST(MfcArray, HoldsValuesOfAClass) {
    CArray<CString, const CString&> lines;
    lines.Add("first");
    lines.Add(CString("second"));
    // Indexing gives a reference, so the stored string itself changes.
    lines[0] += "!";
    EXPECT_EQ(lines.GetAt(0), "first!");
    // Out of range, a class element reads as an empty value, as pointers read as null.
    EXPECT_EQ(lines.GetAt(5), "");
}

}  // namespace
