/*
 * Serves axis speeds and tracking rates as small dispatch objects and enumerators. Calls arrive
 * through Invoke and reach a class's Call, which picks the action from the member's slot. Both
 * enumerating classes step through EnumNext and EnumSkip, which work on a position the caller
 * owns, counted from 0, while items are numbered from 1. Speeds go out as new TRate objects,
 * tracking rates as plain integers.
 */
#include "ascom_server/rate_objects.h"

namespace zarvik::ascom {
namespace {

std::string_view ProgIdOf(ClassIndex c) { return ClassOf(c).ProgId; }

Variant TrackingItem(std::int32_t index) { return Variant(TTrackingRatesCol::Get_Item(index)); }

}  // namespace

std::uint32_t EnumNext(std::int32_t& index, std::int32_t count, std::uint32_t celt, std::vector<Variant>& out,
                       std::uint32_t* fetched, const std::function<Variant(std::int32_t)>& item) {
    std::uint32_t written = 0;
    // With index 1, count 3 and celt 5, items 2 and 3 are appended, index becomes 3, and the
    // result is S_False with 2 fetched. A celt of 0 gives S_Ok. The position moves only after an
    // item is stored, so an item that throws is not passed over.
    while (written < celt && index < count) {
        out.push_back(item(index + 1));
        ++index;
        ++written;
    }
    if (fetched) *fetched = written;
    return written == celt ? S_Ok : S_False;
}

std::uint32_t EnumSkip(std::int32_t& index, std::int32_t count, std::uint32_t celt) {
    // Summed in 64 bits because celt can exceed the 32-bit signed range. From index 1 of 3,
    // skipping 2 lands on 3 with S_Ok; skipping 3 would need 4, so the position stops at the end
    // with S_False.
    if (static_cast<std::int64_t>(index) + celt > count) {
        index = count;
        return S_False;
    }
    index += static_cast<std::int32_t>(celt);
    return S_Ok;
}

TRate::TRate() : DispatchObject(IRateInfo, ProgIdOf(ClassIndex::Rate)) {}
TRate::TRate(double minimum, double maximum) : TRate() {
    fMinimum = minimum;
    fMaximum = maximum;
}

Variant TRate::Call(const MemberInfo& member, std::span<const Variant> args) {
    // Slots count the dispatch interface's own entries first; subtracting them numbers this
    // interface's members from 0. The cases must therefore follow the member order in IRateInfo.
    // Invoke has already matched the argument count, so a write can read args[0].
    switch (SlotOf(TypeInfo(), member) - DispatchSlotCount) {
    case 0: return Variant(fMinimum);
    case 1: fMinimum = args[0].ToDouble(); return {};
    case 2: return Variant(fMaximum);
    case 3: fMaximum = args[0].ToDouble(); return {};
    default: throw ComError(Disp_E_MemberNotFound, "Membre introuvable");
    }
}

TRates::TRates() : DispatchObject(IRatesInfo, ProgIdOf(ClassIndex::Rates)) {}
TRates::TRates(double VCorr, double VCenter, double VPoint) : TRates() {
    fVCorr = VCorr;
    fVCenter = VCenter;
    fVPoint = VPoint;
}

std::shared_ptr<TRates> TRates::Empty() {
    auto rates = std::make_shared<TRates>();
    rates->fCount = 0;
    return rates;
}

std::shared_ptr<DispatchObject> TRates::Get_Item(std::int32_t Index) const {
    double rate = 0;
    // Checked before the switch so that an empty collection, whose count is 0, also refuses 1 to
    // 3. Zero and negative indexes pass here and are refused by the default case.
    if (Index > fCount)
        throw ComError(AscomRefusal, "Indice de vitesse invalide : " + std::to_string(Index) + " (aucune vitesse)");
    switch (Index) {
    case 1: rate = fVCorr; break;
    case 2: rate = fVCenter; break;
    case 3: rate = fVPoint; break;
    default:
        throw ComError(AscomRefusal, "Indice de vitesse invalide : " + std::to_string(Index) + " (de 1 à 3)");
    }
    // A new object each time: a client that changes its minimum or maximum leaves the collection's
    // rates as they were.
    return std::make_shared<TRate>(rate, rate);
}

std::shared_ptr<ComObject> TRates::Get__NewEnum() const {
    const double rates[3] = {fVCorr, fVCenter, fVPoint};
    // The function holds copies of the rates, so the enumerator stays usable after the collection
    // is gone. It needs no check on the index, as EnumNext asks only for 1 to fCount.
    return std::make_shared<TIndexEnumerator>(
        [r0 = rates[0], r1 = rates[1], r2 = rates[2]](std::int32_t i) {
            const double rate = i == 1 ? r0 : i == 2 ? r1 : r2;
            return Variant::Object(std::make_shared<TRate>(rate, rate));
        },
        fCount);
}

Variant TRates::Call(const MemberInfo& member, std::span<const Variant> args) {
    switch (SlotOf(TypeInfo(), member) - DispatchSlotCount) {
    case 0: return Variant::Object(Get__NewEnum());
    case 1: return Variant(fCount);
    case 2: return Variant::Object(Get_Item(args[0].ToInt32()));
    default: throw ComError(Disp_E_MemberNotFound, "Membre introuvable");
    }
}

TTrackingRatesCol::TTrackingRatesCol() : DispatchObject(ITrackingRatesColInfo, ProgIdOf(ClassIndex::TrackingRatesCol)) {}

std::int32_t TTrackingRatesCol::Get_Item(std::int32_t Index) {
    switch (Index) {
    case 2: return 1;  // driveLunar
    case 3: return 2;  // driveSolar
    default: return 0; // driveSidereal, item 1 and any other number
    }
}

std::shared_ptr<ComObject> TTrackingRatesCol::Get__NewEnum() const {
    return std::make_shared<TIndexEnumerator>(&TrackingItem, fCount);
}

std::uint32_t TTrackingRatesCol::Next(std::uint32_t celt, std::vector<Variant>& out, std::uint32_t* fetched) {
    // Advances the collection's own position, which everyone holding this object shares;
    // enumerators from Get__NewEnum keep theirs apart.
    return EnumNext(fIndex, fCount, celt, out, fetched, &TrackingItem);
}
std::uint32_t TTrackingRatesCol::Skip(std::uint32_t celt) { return EnumSkip(fIndex, fCount, celt); }
std::uint32_t TTrackingRatesCol::Reset() {
    fIndex = 0;
    return S_Ok;
}
std::uint32_t TTrackingRatesCol::Clone(std::shared_ptr<IEnumVariant>& out) {
    // The copy is a plain enumerator, not a second collection. It starts at the current position
    // and then moves independently.
    out = std::make_shared<TIndexEnumerator>(&TrackingItem, fCount, fIndex);
    return S_Ok;
}

Variant TTrackingRatesCol::Call(const MemberInfo& member, std::span<const Variant> args) {
    switch (SlotOf(TypeInfo(), member) - DispatchSlotCount) {
    case 0: return Variant::Object(Get__NewEnum());
    case 1: return Variant(fCount);
    case 2: return Variant(Get_Item(args[0].ToInt32()));
    default: throw ComError(Disp_E_MemberNotFound, "Membre introuvable");
    }
}

std::uint32_t TIndexEnumerator::Next(std::uint32_t celt, std::vector<Variant>& out, std::uint32_t* fetched) {
    return EnumNext(index_, count_, celt, out, fetched, item_);
}
std::uint32_t TIndexEnumerator::Skip(std::uint32_t celt) { return EnumSkip(index_, count_, celt); }
std::uint32_t TIndexEnumerator::Reset() {
    index_ = 0;
    return S_Ok;
}
std::uint32_t TIndexEnumerator::Clone(std::shared_ptr<IEnumVariant>& out) {
    // The item function is copied too, so both enumerators yield the same items from here on.
    out = std::make_shared<TIndexEnumerator>(item_, count_, index_);
    return S_Ok;
}

}  // namespace zarvik::ascom
