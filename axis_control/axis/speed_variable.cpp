#include "axis_control/axis/speed_variable.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "foundations/astro/astro_computations.h"
#include "platform/clock.h"

namespace zarvik {

TDateTime AxisNowUTC() { return DateTimeOfUtcTimePoint(platform::utcNow()); }

TSpeed_Variable::TSpeed_Variable() : LastDate(AxisNowUTC()) {}

void TSpeed_Variable::CreatePWMSequence(double Speed, T10Integers& PWMseq) {
    // One unit of margin for the entries pushed away from zero.
    constexpr double kLimit = double(std::numeric_limits<std::int32_t>::max()) - 1.0;
    if (!std::isfinite(Speed) || std::fabs(Speed) > kLimit)
        throw std::invalid_argument("CreatePWMSequence : vitesse non valide");
    const double whole = std::trunc(Speed);
    // nearbyint rounds halves to even in the default rounding mode.
    const int n = static_cast<int>(std::nearbyint((std::fabs(Speed) - std::fabs(whole)) * 10.0));
    const auto base = static_cast<std::int32_t>(whole);
    const std::int32_t step = Speed >= 0 ? 1 : -1;
    for (int i = 0; i < 10; ++i) PWMseq[i] = i < n ? base + step : base;
}

}  // namespace zarvik
