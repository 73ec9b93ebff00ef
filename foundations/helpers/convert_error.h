#pragma once
// The one conversion error of the program: a date, a number or a text that
// cannot be represented as asked (the ephemeris dates, the entry controls).
#include <stdexcept>

namespace zarvik {

class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace zarvik
