// Rate, Rates and TrackingRatesCol, directly and through their dispatch.
#include <gtest/gtest.h>

#include "ascom_server/rate_objects.h"

namespace zarvik::ascom {
namespace {

// Calls the rate objects through their dispatch members and their enumerators, and checks the
// counts, values and refusals that come back. NewEnum reads a collection's DispIdNewEnum property
// and casts the object it holds to IEnumVariant; Drain then steps that enumerator to its end and
// returns what it gave. Draining uses an enumerator up, so a test that wants the items again takes
// a new one, clones it beforehand or calls Reset.
std::shared_ptr<IEnumVariant> NewEnum(DispatchObject& collection) {
    const Variant e = collection.Invoke(DispIdNewEnum, InvokeKind::PropertyGet, {});
    EXPECT_EQ(e.Type(), VarType::Unknown);
    return std::dynamic_pointer_cast<IEnumVariant>(e.ToObject());
}

// Next(1) until it answers S_FALSE: the items as integers.
std::vector<std::int32_t> Drain(IEnumVariant& e) {
    std::vector<std::int32_t> items;
    for (;;) {
        // A new vector on each pass keeps the size comparison below true whether Next appends to
        // its output or replaces it.
        std::vector<Variant> out;
        // 99 can't be a right answer to Next(1), so a count that Next leaves unwritten shows up as
        // a mismatch with the size of out.
        std::uint32_t fetched = 99;
        const std::uint32_t hr = e.Next(1, out, &fetched);
        EXPECT_EQ(out.size(), fetched);
        for (const Variant& v : out) {
            EXPECT_EQ(v.Type(), VarType::Integer);
            items.push_back(v.ToInt32());
        }
        if (hr != S_Ok) {
            EXPECT_EQ(hr, S_False);
            EXPECT_EQ(fetched, 0u);
            return items;
        }
    }
}

// Dispatch member 1 is the count and DispIdValue looks up an item, counting from 1. The three
// constants must come out in the order correction, centring, pointing.
TEST(RateObjects, AxisRatesGiveThreeRatesWithEqualEnds) {
    TRates rates(AxisRateCorrection, AxisRateCentring, AxisRatePointing);
    EXPECT_EQ(rates.Invoke(1, InvokeKind::PropertyGet, {}), Variant(3));
    const double expected[] = {0.01, 0.1, 2.0};
    for (int i = 1; i <= 3; ++i) {
        const Variant index[] = {Variant(i)};
        const Variant item = rates.Invoke(DispIdValue, InvokeKind::PropertyGet, index);
        ASSERT_EQ(item.Type(), VarType::Dispatch);
        auto rate = std::dynamic_pointer_cast<DispatchObject>(item.ToObject());
        EXPECT_EQ(rate->ProgId(), "Zarvik_ASCOM.Rate");
        // Members 1 and 2 are the two ends of the rate, equal here because each item is one speed
        // and not a span. The array counts from 0, so item 3 is compared with expected[2], which
        // is 2.0.
        EXPECT_EQ(rate->Invoke(1, InvokeKind::PropertyGet, {}), Variant(expected[i - 1]));
        EXPECT_EQ(rate->Invoke(2, InvokeKind::PropertyGet, {}), Variant(expected[i - 1]));
    }
    // Outside 1 to 3 the index is refused.
    for (int bad : {0, 4, -1}) {
        const Variant index[] = {Variant(bad)};
        try {
            rates.Invoke(DispIdValue, InvokeKind::PropertyGet, index);
            // Reached only if the lookup returned normally. The try block is used instead of
            // EXPECT_THROW because the error's code matters as well as its type.
            ADD_FAILURE() << bad;
        } catch (const ComError& e) {
            EXPECT_EQ(e.Code(), AscomRefusal);
        }
    }
}

// An empty collection still answers like a full one: count 0, an enumerator that ends at once, and
// index 1 refused because it lies past the count.
TEST(RateObjects, TheRatesOfAnAxisThatDoesNotMoveAreNone) {
    const auto none = TRates::Empty();
    EXPECT_EQ(none->Invoke(1, InvokeKind::PropertyGet, {}), Variant(0));
    EXPECT_TRUE(Drain(*NewEnum(*none)).empty());
    const Variant first[] = {Variant(1)};
    EXPECT_THROW(none->Invoke(DispIdValue, InvokeKind::PropertyGet, first), ComError);
}

TEST(RateObjects, RateKeepsWhatIsWritten) {
    TRate rate;
    // Two different values, so that members 1 and 2 writing to each other's end would be noticed.
    const Variant low[] = {Variant(0.5)}, high[] = {Variant(1.5)};
    rate.Invoke(1, InvokeKind::PropertyPut, low);
    rate.Invoke(2, InvokeKind::PropertyPut, high);
    EXPECT_DOUBLE_EQ(rate.Get_Minimum(), 0.5);
    EXPECT_DOUBLE_EQ(rate.Get_Maximum(), 1.5);
}

TEST(RateObjects, RatesEnumerateTheirRateObjects) {
    TRates rates(0.01, 0.1, 2.0);
    auto e = NewEnum(rates);
    ASSERT_TRUE(e);
    std::vector<Variant> out;
    std::uint32_t fetched = 0;
    // Asking for five when three exist gives S_False, yet the three items are delivered and
    // counted; S_False means fewer than asked, not none.
    EXPECT_EQ(e->Next(5, out, &fetched), S_False);
    ASSERT_EQ(fetched, 3u);
    auto last = std::dynamic_pointer_cast<TRate>(out[2].ToObject());
    ASSERT_TRUE(last);
    EXPECT_DOUBLE_EQ(last->Get_Maximum(), 2.0);
}

TEST(RateObjects, TrackingRatesEnumerateAsTheirItemsSay) {
    TTrackingRatesCol col;
    // Each rate once: sidereal, lunar, solar.
    EXPECT_EQ(col.Invoke(1, InvokeKind::PropertyGet, {}), Variant(3));
    const struct {
        int index;
        int rate;
    } items[] = {{1, 0}, {2, 1}, {3, 2}, {4, 0}, {0, 0}, {9, 0}, {-3, 0}};
    // Unlike TRates, this collection doesn't refuse an index outside 1 to 3: 4, 0, 9 and -3 all
    // answer 0, the same value as item 1.
    for (const auto& i : items) {
        const Variant index[] = {Variant(i.index)};
        EXPECT_EQ(col.Invoke(DispIdValue, InvokeKind::PropertyGet, index), Variant(i.rate)) << i.index;
    }

    auto e = NewEnum(col);
    ASSERT_TRUE(e);
    EXPECT_EQ(Drain(*e), (std::vector<std::int32_t>{0, 1, 2}));

    // Next(10) on a fresh enumeration: 3 written, S_FALSE.
    auto fresh = NewEnum(col);
    std::vector<Variant> out;
    std::uint32_t fetched = 0;
    EXPECT_EQ(fresh->Next(10, out, &fetched), S_False);
    EXPECT_EQ(fetched, 3u);
    EXPECT_EQ(out.size(), 3u);
    // After Reset it starts again; Skip(2) then Next(1) gives driveSolar.
    EXPECT_EQ(fresh->Reset(), S_Ok);
    EXPECT_EQ(fresh->Skip(2), S_Ok);
    // Emptied so that at(0) below is the item of this call and not one left from Next(10).
    out.clear();
    EXPECT_EQ(fresh->Next(1, out, &fetched), S_Ok);
    EXPECT_EQ(out.at(0), Variant(2));
    // Skip(5) on a fresh enumeration: S_FALSE and nothing left.
    auto skipped = NewEnum(col);
    EXPECT_EQ(skipped->Skip(5), S_False);
    EXPECT_TRUE(Drain(*skipped).empty());
    // Next with no count pointer still steps.
    out.clear();
    EXPECT_EQ(skipped->Reset(), S_Ok);
    EXPECT_EQ(skipped->Next(2, out, nullptr), S_Ok);
    EXPECT_EQ(out.size(), 2u);
}

// Reading two of the three items leaves second just before the value 2. The clone starts from that
// same place, so each of them drains to 2 alone.
TEST(RateObjects, EachEnumerationHasItsOwnPositionAndCloneCopiesIt) {
    TTrackingRatesCol col;
    auto first = NewEnum(col);
    EXPECT_EQ(Drain(*first).size(), 3u);
    auto second = NewEnum(col);  // not emptied by the first
    std::vector<Variant> out;
    std::uint32_t fetched = 0;
    EXPECT_EQ(second->Next(2, out, &fetched), S_Ok);
    std::shared_ptr<IEnumVariant> clone;
    EXPECT_EQ(second->Clone(clone), S_Ok);
    ASSERT_TRUE(clone);
    EXPECT_EQ(Drain(*clone), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(Drain(*second), (std::vector<std::int32_t>{2}));  // the clone moved only itself

    // The collection enumerates on its own position too.
    EXPECT_EQ(col.Skip(1), S_Ok);
    EXPECT_EQ(col.Clone(clone), S_Ok);
    EXPECT_EQ(Drain(*clone), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(Drain(col), (std::vector<std::int32_t>{1, 2}));
}

}  // namespace
}  // namespace zarvik::ascom
