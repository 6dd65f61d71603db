/*
 * Checks the list helpers, which work alike on vectors and on JSON arrays, and the kind tests for
 * JSON values and shared objects. The helpers return new lists or optionals, and awkward input
 * such as a bad index, a non-list or a null pointer gives an empty, absent or unchanged result.
 * What counts as nothing depends on the element type: an empty optional, a null pointer or a
 * discarded JSON value.
 */
#include "SDK/categories/ArrayAdditions.h"
#include "SDK/categories/QRBCheckStuff.h"

#include <gtest/gtest.h>

namespace {

struct Person {
    std::string id;
    // Equality goes by id, so two separate objects with one id count as the same person when
    // removing.
    bool operator==(const Person& o) const { return id == o.id; }
};

} // namespace

TEST(ArrayAdditions, MapLeavesOutNothingResults)
{
    std::vector<int> numbers = { 1, 2, 3, 4 };
    // An empty optional drops the element, so 2 and 4 give 20 and 40 while 1 and 3 leave no gap.
    auto evens = qrb_map(numbers, [](int n) { return n % 2 == 0 ? std::optional<int>(n * 10) : std::nullopt; });
    EXPECT_EQ(evens, (std::vector<int> { 20, 40 }));
    auto indexed = qrb_mapWithIndex(numbers, [](int n, std::size_t i) { return std::to_string(n) + "@" + std::to_string(i); });
    EXPECT_EQ(indexed, (std::vector<std::string> { "1@0", "2@1", "3@2", "4@3" }));

    Json list = { { { "id", "a" } }, 3, { { "id", "b" } } };
    // JSON has no optional, so a discarded value marks the element to leave out. The bare 3 is no
    // object and disappears.
    auto ids = qrb_map(list, [](const Json& e) { return e.is_object() ? e.at("id") : Json(Json::value_t::discarded); });
    EXPECT_EQ(ids, (std::vector<Json> { "a", "b" }));
    EXPECT_TRUE(qrb_map(Json("not a list"), [](const Json& e) { return e; }).empty());

    std::vector<std::shared_ptr<Person>> people = { std::make_shared<Person>(Person { "x" }), nullptr };
    auto copies = qrb_map(people, [](const std::shared_ptr<Person>& p) { return p; });
    // A null pointer returned by the mapper is dropped as well, so two people give one result.
    EXPECT_EQ(copies.size(), 1u);
}

TEST(ArrayAdditions, FilterQueryAndSafeIndexes)
{
    std::vector<int> numbers = { 5, 6, 7, 8 };
    EXPECT_EQ(qrb_filter(numbers, [](int n) { return n > 6; }), (std::vector<int> { 7, 8 }));
    // The index is that of the source list: positions 0 and 2 hold 5 and 7.
    EXPECT_EQ(qrb_filterWithIndex(numbers, [](int, std::size_t i) { return i % 2 == 0; }), (std::vector<int> { 5, 7 }));
    EXPECT_EQ(qrb_filter(Json { 1, "a", 2 }, [](const Json& e) { return e.is_number(); }), (Json { 1, 2 }));

    int calls = 0;
    auto first = qrb_queryFirstWithIndex(numbers, [&](int n, std::size_t) { ++calls; return n % 2 == 0; });
    EXPECT_EQ(first, 6);
    EXPECT_EQ(calls, 2);  // the walk stops at the first hit
    EXPECT_EQ(qrb_queryFirstWithIndex(numbers, [](int, std::size_t) { return false; }), std::nullopt);

    EXPECT_EQ(qrb_safeObjectAtIndex(numbers, 3), 8);
    EXPECT_EQ(qrb_safeObjectAtIndex(numbers, 4), std::nullopt);  // the count as index
    EXPECT_EQ(qrb_safeArrayByRemovingObjectAtIndex(numbers, 1), (std::vector<int> { 5, 7, 8 }));
    // An index past the end returns the list unchanged.
    EXPECT_EQ(qrb_safeArrayByRemovingObjectAtIndex(numbers, 9), numbers);
    EXPECT_EQ(qrb_safeArrayByRemovingObjectAtIndex(Json { 1, 2 }, 0), (Json { 2 }));
}

TEST(ArrayAdditions, RemovingAnObjectRemovesEveryEqualOne)
{
    EXPECT_EQ(qrb_arrayByRemovingObject(std::vector<int> { 1, 2, 1, 3 }, 1), (std::vector<int> { 2, 3 }));
    // Braces build a one-element array and parentheses a plain string, so the item to remove is
    // Json("a") and not Json { "a" }.
    EXPECT_EQ(qrb_arrayByRemovingObject(Json { "a", "b", "a" }, Json("a")), (Json { "b" }));
    // A discarded value stands for no object, so nothing is removed.
    EXPECT_EQ(qrb_arrayByRemovingObject(Json { "a" }, Json(Json::value_t::discarded)), (Json { "a" }));

    // Shared models compare by value: another object for the same person goes too.
    auto p1 = std::make_shared<Person>(Person { "1" });
    auto p2 = std::make_shared<Person>(Person { "2" });
    auto again = std::make_shared<Person>(Person { "1" });
    auto left = qrb_arrayByRemovingObject(std::vector { p1, p2, p1 }, again);
    // Stops the test here if the size is wrong, because left[0] would then be out of range.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], p2);
}

TEST(CheckStuff, KindTestsOnJsonValuesAndObjects)
{
    EXPECT_TRUE(qrb_areKind<std::string>(Json::array()));
    // An empty array passes, since no element breaks the rule. An object fails even when empty,
    // because it is not a list.
    EXPECT_FALSE(qrb_areKind<std::string>(Json { 1 }));
    EXPECT_FALSE(qrb_areKind<std::string>(Json::object()));
    EXPECT_TRUE(qrb_areKind<std::string>(Json { "a", "" }));
    // The stricter test also refuses the empty text that the kind test lets through.
    EXPECT_FALSE(qrb_areValid<std::string>(Json { "a", "" }));
    EXPECT_TRUE(qrb_isKind<Json::object_t>(Json::object()));
    // An integer counts as a number here, even when asked for as double.
    EXPECT_TRUE(qrb_isKind<double>(Json(3)));
    EXPECT_FALSE(qrb_isKind<Json::array_t>(Json(nullptr)));
    // A value of the wrong kind is replaced by an empty one of the kind asked for, so the caller
    // can go on without a check.
    EXPECT_EQ(qrb_notNil<Json::array_t>(Json("x")), Json::array());
    EXPECT_EQ(qrb_notNil<std::string>(Json("x")), "x");

    struct Base {
        // The virtual destructor makes the type polymorphic, which a test of the object's real
        // type at run time needs.
        virtual ~Base() = default;
    };
    struct Derived : Base { };
    std::shared_ptr<Base> derived = std::make_shared<Derived>();
    std::shared_ptr<Base> base = std::make_shared<Base>();
    EXPECT_TRUE(qrb_isKind<Derived>(derived));
    EXPECT_FALSE(qrb_isKind<Derived>(base));
    EXPECT_FALSE(qrb_isKind<Derived>(std::shared_ptr<Base>()));
    // A derived object counts as its base, but one plain base object in the list is enough to fail
    // the test for Derived.
    EXPECT_TRUE(qrb_areKind<Base>(std::vector { base, derived }));
    EXPECT_FALSE(qrb_areKind<Derived>(std::vector { base, derived }));
}
