#pragma once
// The small objects a Telescope hands out: TRate (a speed range of MoveAxis),
// TRates (the collection AxisRates returns) and TTrackingRatesCol (the
// tracking rates a client may choose). Each _NewEnum gives an enumerator of
// its own, so two enumerations of one collection do not disturb each other.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ascom_server/dispatch.h"

namespace zarvik::ascom {

// The speeds AxisRates offers on every axis, degrees per second.
inline constexpr double AxisRateCorrection = 0.01;
inline constexpr double AxisRateCentring = 0.1;
inline constexpr double AxisRatePointing = 2.0;

class TRate final : public DispatchObject {
public:
    TRate();
    TRate(double minimum, double maximum);

    double Get_Minimum() const { return fMinimum; }
    void Set_Minimum(double v) { fMinimum = v; }
    double Get_Maximum() const { return fMaximum; }
    void Set_Maximum(double v) { fMaximum = v; }

protected:
    Variant Call(const MemberInfo& member, std::span<const Variant> args) override;

private:
    double fMaximum = 0;
    double fMinimum = 0;
};

class TRates final : public DispatchObject {
public:
    TRates();  // the three rates 0
    TRates(double VCorr, double VCenter, double VPoint);  // CreateEx
    // The collection of an axis that cannot be moved: no rate at all.
    static std::shared_ptr<TRates> Empty();

    std::int32_t Get_Count() const { return fCount; }
    // A new Rate whose two ends are the Index-th rate (1 to Count); another
    // index is refused.
    std::shared_ptr<DispatchObject> Get_Item(std::int32_t Index) const;
    // A new enumerator of new Rate objects, at the start.
    std::shared_ptr<ComObject> Get__NewEnum() const;

protected:
    Variant Call(const MemberInfo& member, std::span<const Variant> args) override;

private:
    double fVCorr = 0;
    double fVCenter = 0;
    double fVPoint = 0;
    std::int32_t fCount = 3;
};

class TTrackingRatesCol final : public DispatchObject, public IEnumVariant {
public:
    TTrackingRatesCol();

    std::int32_t Get_Count() const { return fCount; }
    // driveSidereal, driveLunar, driveSolar for 1, 2, 3; driveSidereal for any other.
    static std::int32_t Get_Item(std::int32_t Index);
    // A new enumerator at the start.
    std::shared_ptr<ComObject> Get__NewEnum() const;

    // The collection also enumerates with a position of its own.
    std::uint32_t Next(std::uint32_t celt, std::vector<Variant>& out, std::uint32_t* fetched) override;
    std::uint32_t Skip(std::uint32_t celt) override;
    std::uint32_t Reset() override;
    std::uint32_t Clone(std::shared_ptr<IEnumVariant>& out) override;

protected:
    Variant Call(const MemberInfo& member, std::span<const Variant> args) override;

private:
    std::int32_t fIndex = 0;
    // Sidereal, lunar, solar: each rate the mount tracks at, once.
    std::int32_t fCount = 3;
};

// Enumerator over items 1..count of a collection; Clone keeps the position.
class TIndexEnumerator final : public ComObject, public IEnumVariant {
public:
    using ItemFn = std::function<Variant(std::int32_t index)>;
    TIndexEnumerator(ItemFn item, std::int32_t count, std::int32_t index = 0)
        : item_(std::move(item)), count_(count), index_(index) {}

    std::uint32_t Next(std::uint32_t celt, std::vector<Variant>& out, std::uint32_t* fetched) override;
    std::uint32_t Skip(std::uint32_t celt) override;
    std::uint32_t Reset() override;
    std::uint32_t Clone(std::shared_ptr<IEnumVariant>& out) override;

private:
    ItemFn item_;
    std::int32_t count_;
    std::int32_t index_;
};

// The shared stepping of both enumerators.
std::uint32_t EnumNext(std::int32_t& index, std::int32_t count, std::uint32_t celt, std::vector<Variant>& out,
                       std::uint32_t* fetched, const std::function<Variant(std::int32_t)>& item);
std::uint32_t EnumSkip(std::int32_t& index, std::int32_t count, std::uint32_t celt);

}  // namespace zarvik::ascom
