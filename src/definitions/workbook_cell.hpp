#pragma once
// One cell value of a workbook as last calculated: empty, integer, floating-point,
// text, boolean or an error code such as "#DIV/0!".
#include <cstdint>
#include <string>
#include <string_view>

namespace tolvane::xlsx {

class CellValue {
public:
    enum class Kind : std::uint8_t { empty, integer, floating, text, boolean, error };

    CellValue() = default;
    static CellValue integer(std::int64_t value) {
        CellValue v(Kind::integer);
        v.integer_ = value;
        return v;
    }
    static CellValue floating(double value) {
        CellValue v(Kind::floating);
        v.floating_ = value;
        return v;
    }
    static CellValue boolean(bool value) {
        CellValue v(Kind::boolean);
        v.boolean_ = value;
        return v;
    }
    // Text and error values refer to characters owned by the worksheet (or the caller).
    static CellValue text(std::string_view value) {
        CellValue v(Kind::text);
        v.text_ = value;
        return v;
    }
    static CellValue error(std::string_view code) {
        CellValue v(Kind::error);
        v.text_ = code;
        return v;
    }

    Kind kind() const { return kind_; }
    bool is_empty() const { return kind_ == Kind::empty; }
    bool is_text() const { return kind_ == Kind::text; }
    std::int64_t as_integer() const { return integer_; }
    double as_floating() const { return floating_; }
    bool as_boolean() const { return boolean_; }
    std::string_view as_text() const { return text_; }  // text or error code

    bool operator==(const CellValue& other) const;

private:
    explicit CellValue(Kind kind) : kind_(kind) {}

    Kind kind_ = Kind::empty;
    union {
        std::int64_t integer_ = 0;
        double floating_;
        bool boolean_;
    };
    std::string_view text_;
};

// The shortest decimal text that reads back as `value`, in the notation of a
// Python float repr: "291.0", "0.0001", "1e-05", "1e+16", "inf", "nan".
std::string float_repr(double value);

// The value's text form: "" for empty, decimal digits, float_repr, "True"/"False",
// the text itself or the error code.
std::string cell_text(const CellValue& value);

}  // namespace tolvane::xlsx
