#pragma once
// The automation Variant: the values that cross the dispatch layer (integers,
// doubles, dates, Booleans, texts, object references and arrays), and their
// coercions to the types members declare.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace zarvik::ascom {

// Base of every object the server hands out (IUnknown): interfaces are
// reached with dynamic_pointer_cast, the reference count is the shared_ptr's.
// The process counts its live objects so a run started for clients can end
// after the last release.
class ComObject {
public:
    ComObject();
    virtual ~ComObject();
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;
    // True for an object that answers IDispatch (late-bound calls).
    virtual bool AnswersDispatch() const { return false; }
};

// Live objects of the process.
int LiveObjectCount();
// Called (from the releasing thread) each time the count falls to 0.
void SetLastReleaseHandler(std::function<void()> handler);

// Type codes as the automation types number them.
enum class VarType : std::uint16_t {
    Empty = 0,
    Null = 1,
    Integer = 3,
    Double = 5,
    Date = 7,
    String = 8,
    Dispatch = 9,
    Boolean = 11,
    Unknown = 13,
    Array = 0x200C,  // array of Variants
};

class Variant {
public:
    Variant() = default;
    Variant(std::int32_t v) : type_(VarType::Integer), value_(v) {}
    Variant(double v) : type_(VarType::Double), value_(v) {}
    Variant(bool v) : type_(VarType::Boolean), value_(v) {}
    Variant(std::string v) : type_(VarType::String), value_(std::move(v)) {}
    Variant(const char* v) : Variant(std::string(v)) {}
    Variant(std::vector<Variant> items)
        : type_(VarType::Array), value_(std::make_shared<const std::vector<Variant>>(std::move(items))) {}

    static Variant Date(double days) {
        Variant v(days);
        v.type_ = VarType::Date;
        return v;
    }
    static Variant Null() {
        Variant v;
        v.type_ = VarType::Null;
        return v;
    }
    // An object reference: Dispatch when it answers IDispatch, else Unknown.
    static Variant Object(std::shared_ptr<ComObject> object);

    VarType Type() const { return type_; }
    bool IsEmpty() const { return type_ == VarType::Empty; }

    // Coercions as the automation rules make them; a value that does not
    // convert raises ComError (type mismatch or overflow).
    std::int32_t ToInt32() const;
    double ToDouble() const;
    bool ToBool() const;
    std::string ToString() const;
    double ToDate() const;
    std::shared_ptr<ComObject> ToObject() const;
    const std::vector<Variant>& ToArray() const;

    // Exact comparison of type and value (objects by identity).
    bool operator==(const Variant& other) const;

private:
    VarType type_ = VarType::Empty;
    std::variant<std::monostate, std::int32_t, double, bool, std::string, std::shared_ptr<ComObject>,
                 std::shared_ptr<const std::vector<Variant>>>
        value_;
};

// IEnumVARIANT: an enumeration of Variants with its own position.
class IEnumVariant {
public:
    virtual ~IEnumVariant() = default;
    // Writes up to celt items into `out` (appended); `fetched` the number
    // written. S_OK when celt were written, S_FALSE otherwise.
    virtual std::uint32_t Next(std::uint32_t celt, std::vector<Variant>& out, std::uint32_t* fetched) = 0;
    virtual std::uint32_t Skip(std::uint32_t celt) = 0;
    virtual std::uint32_t Reset() = 0;
    // A new enumerator at the same position.
    virtual std::uint32_t Clone(std::shared_ptr<IEnumVariant>& out) = 0;
};

}  // namespace zarvik::ascom
