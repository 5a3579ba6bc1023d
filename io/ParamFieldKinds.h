/*
 * Builds each TIOParamField from a member pointer: the builder captures the pointer and any bounds
 * in a getter and a setter lambda, and ParamGroupOf chooses the object the pointer applies to,
 * either the record itself or a codec's group kept by the record. Getters turn the member into
 * text. Setters parse the text and check it, and the integer, choice, real and number-array
 * setters change the member only after the value passes. The Accepts text is built once, when the
 * field is made. Byte-block and routine fields, and any field passed through ReadOnly, have no
 * setter, and the VL_ macros name each field after its member.
 */
#pragma once
// Builders of TIOParamField from members of the parameters record. A member
// of one of the record's own groups is named as &TIOParamsVals::Field; a
// member of a codec's private group (TIOParamsVals::Group) as &TGroup::Field.
// Values: integers and doubles in decimal (C locale), Booleans "true"/"false"
// (also 1/0), colour triples "r,g,b", arrays joined by "," and string lists by
// "|".

#include "io/ParamFields.h"
#include "io/TIOParamsVals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace vellinor {

// These helpers are shared by every field kind below. The Boolean and colour parsers write
// straight into the member they are given.
bool ParseParamInteger(const std::string& s, int64_t& v);
bool ParseParamReal(const std::string& s, double& v);
bool ParseParamBoolean(const std::string& s, bool& v);
bool ParseParamColor(const std::string& s, TRGB& v);
std::string FormatParamReal(double v);
std::string FormatParamColor(TRGB c);
std::vector<std::string> SplitParamText(const std::string& s, char separator);

// The group G of a record: the record itself for its own groups, else the
// codec group kept by TIOParamsVals::Group.
template <typename G>
G& ParamGroupOf(TIOParamsVals& p) {
    // The record's own groups are G itself or its bases, so the record converts to G& directly.
    // Any other G has to be one of the codec groups that Group<G>() holds.
    if constexpr (std::is_base_of_v<G, TIOParamsVals>) {
        return p;
    } else {
        return p.template Group<G>();
    }
}

// This const overload serves the getters, which receive a const record.
template <typename G>
const G& ParamGroupOf(const TIOParamsVals& p) {
    if constexpr (std::is_base_of_v<G, TIOParamsVals>) {
        return p;
    } else {
        return p.template Group<G>();
    }
}

// An integer from least to most (by default, whatever the member holds).
template <typename G, typename V>
TIOParamField IntegerField(const char* name, V G::*member,
                           int64_t least = std::numeric_limits<V>::min(),
                           int64_t most = std::numeric_limits<V>::max()) {
    // The unary + in the getter promotes narrow types such as uint8_t to int before
    // std::to_string. The default bounds come from V's own limits, so a uint8_t member accepts 0
    // to 255, and "300" is refused with the member left unchanged.
    static_assert(std::is_integral_v<V>);
    return {
        name,
        [member](const TIOParamsVals& p) { return std::to_string(+(ParamGroupOf<G>(p).*member)); },
        [member, least, most](TIOParamsVals& p, const std::string& s) {
            int64_t v = 0;
            // The cast back to V is safe only because the value was checked against least and most
            // first.
            if (!ParseParamInteger(s, v) || v < least || v > most) return false;
            ParamGroupOf<G>(p).*member = static_cast<V>(v);
            return true;
        },
        "an integer from " + std::to_string(least) + " to " + std::to_string(most)};
}

// One of a few integers.
template <typename G, typename V>
TIOParamField ChoiceField(const char* name, V G::*member, std::vector<int64_t> choices) {
    // The message is built once from the list. For example, choices {0, 2, 3} give "one of 0, 2,
    // 3".
    std::string accepts = "one of ";
    for (size_t i = 0; i < choices.size(); ++i)
        accepts += (i == 0 ? "" : ", ") + std::to_string(choices[i]);
    return {
        name,
        [member](const TIOParamsVals& p) { return std::to_string(+(ParamGroupOf<G>(p).*member)); },
        [member, choices](TIOParamsVals& p, const std::string& s) {
            int64_t v = 0;
            // Only the listed values pass. A value that fits V but is not in the list is refused.
            if (!ParseParamInteger(s, v) ||
                std::find(choices.begin(), choices.end(), v) == choices.end()) {
                return false;
            }
            ParamGroupOf<G>(p).*member = static_cast<V>(v);
            return true;
        },
        accepts};
}

template <typename G>
TIOParamField BooleanField(const char* name, bool G::*member) {
    return {name,
            [member](const TIOParamsVals& p) {
                return std::string(ParamGroupOf<G>(p).*member ? "true" : "false");
            },
            [member](TIOParamsVals& p, const std::string& s) {
                // The parser's result is the setter's result. The member is handed to the parser
                // as the place to write.
                return ParseParamBoolean(s, ParamGroupOf<G>(p).*member);
            },
            "true or false"};
}

// A finite number from least to most.
template <typename G>
TIOParamField RealField(const char* name, double G::*member,
                        double least = -std::numeric_limits<double>::max(),
                        double most = std::numeric_limits<double>::max()) {
    // Only the default bounds count as unbounded. Raising least or lowering most switches the
    // message from "a number" to a range such as "a number from 0 to 1".
    const bool bounded =
        least > -std::numeric_limits<double>::max() || most < std::numeric_limits<double>::max();
    return {
        name,
        [member](const TIOParamsVals& p) { return FormatParamReal(ParamGroupOf<G>(p).*member); },
        [member, least, most](TIOParamsVals& p, const std::string& s) {
            double v = 0;
            // NaN and infinities are refused even without bounds, because they fail std::isfinite
            // before any comparison is made.
            if (!ParseParamReal(s, v) || !std::isfinite(v) || v < least || v > most) return false;
            ParamGroupOf<G>(p).*member = v;
            return true;
        },
        bounded ? "a number from " + FormatParamReal(least) + " to " + FormatParamReal(most)
                : std::string("a number")};
}

template <typename G>
TIOParamField TextField(const char* name, std::string G::*member) {
    return {name, [member](const TIOParamsVals& p) { return ParamGroupOf<G>(p).*member; },
            [member](TIOParamsVals& p, const std::string& s) {
                // Any text is accepted as it stands, including empty text, so this setter never
                // fails.
                ParamGroupOf<G>(p).*member = s;
                return true;
            },
            "any text"};
}

template <typename G>
TIOParamField ColorField(const char* name, TRGB G::*member) {
    return {
        name,
        [member](const TIOParamsVals& p) { return FormatParamColor(ParamGroupOf<G>(p).*member); },
        [member](TIOParamsVals& p, const std::string& s) {
            return ParseParamColor(s, ParamGroupOf<G>(p).*member);
        },
        "a colour r,g,b of three numbers from 0 to 255"};
}

template <typename G>
TIOParamField StringsField(const char* name, std::vector<std::string> G::*member) {
    return {name,
            [member](const TIOParamsVals& p) {
                std::string out;
                // Elements are joined with "|". The setter splits on the same character, so an
                // element that itself contains "|" comes back as two elements.
                for (const std::string& s : ParamGroupOf<G>(p).*member)
                    out += (out.empty() ? "" : "|") + s;
                return out;
            },
            [member](TIOParamsVals& p, const std::string& s) {
                // The whole list is replaced by the pieces of the text. It is never merged with
                // the old list.
                ParamGroupOf<G>(p).*member = SplitParamText(s, '|');
                return true;
            },
            "texts separated by |"};
}

// A fixed-size array of numbers.
template <typename G, typename A>
TIOParamField NumbersField(const char* name, A G::*member) {
    return {name,
            [member](const TIOParamsVals& p) {
                std::string out;
                for (const auto v : ParamGroupOf<G>(p).*member)
                    out += (out.empty() ? "" : ",") + FormatParamReal(v);
                return out;
            },
            [member](TIOParamsVals& p, const std::string& s) {
                // The count must equal the array's fixed size: for a std::array<double, 3>, "1,2"
                // is refused.
                const auto parts = SplitParamText(s, ',');
                A& array = ParamGroupOf<G>(p).*member;
                if (parts.size() != array.size()) return false;
                // Parsing goes into a copy, so a bad part such as the "x" in "1,2,x" leaves the
                // stored array untouched.
                A parsed = array;
                for (size_t i = 0; i < parts.size(); ++i) {
                    double v = 0;
                    if (!ParseParamReal(parts[i], v)) return false;
                    // Each value is cast to the element type, so for integer elements 2.7 is
                    // stored as 2.
                    parsed[i] = static_cast<std::remove_reference_t<decltype(parsed[i])>>(v);
                }
                array = parsed;
                return true;
            },
            std::to_string(std::tuple_size_v<A>) + " numbers separated by ,"};
}

// A byte block, shown by its length and not settable.
template <typename G>
TIOParamField BytesField(const char* name, std::vector<uint8_t> G::*member) {
    return {name,
            [member](const TIOParamsVals& p) {
                // Only the length is shown, for example "512 bytes". The block's contents are
                // never turned into text.
                return std::to_string((ParamGroupOf<G>(p).*member).size()) + " bytes";
            },
            {},
            ""};
}

// A routine slot, shown as "set" or "none".
template <typename G, typename R>
TIOParamField RoutineField(const char* name, R G::*member) {
    return {name,
            [member](const TIOParamsVals& p) {
                // The getter only tests whether the slot is null, so it shows whether a routine is
                // present but not which one.
                return std::string(ParamGroupOf<G>(p).*member != nullptr ? "set" : "none");
            },
            {},
            ""};
}

// Shorthands for a field of the record's own groups named as its member.
#define VL_INT(F, ...)                                                                             \
    ::vellinor::IntegerField(#F, &::vellinor::TIOParamsVals::F __VA_OPT__(, ) __VA_ARGS__)
// #F makes the field's name exactly the member's name. The braces turn the remaining arguments
// into the vector of choices.
#define VL_CHOICE(F, ...) ::vellinor::ChoiceField(#F, &::vellinor::TIOParamsVals::F, {__VA_ARGS__})
#define VL_BOOL(F) ::vellinor::BooleanField(#F, &::vellinor::TIOParamsVals::F)
#define VL_REAL(F, ...)                                                                            \
    ::vellinor::RealField(#F, &::vellinor::TIOParamsVals::F __VA_OPT__(, ) __VA_ARGS__)
#define VL_TEXT(F) ::vellinor::TextField(#F, &::vellinor::TIOParamsVals::F)
#define VL_COLOR(F) ::vellinor::ColorField(#F, &::vellinor::TIOParamsVals::F)
#define VL_STRINGS(F) ::vellinor::StringsField(#F, &::vellinor::TIOParamsVals::F)
#define VL_NUMBERS(F) ::vellinor::NumbersField(#F, &::vellinor::TIOParamsVals::F)
#define VL_BYTES(F) ::vellinor::BytesField(#F, &::vellinor::TIOParamsVals::F)
#define VL_ROUTINE(F) ::vellinor::RoutineField(#F, &::vellinor::TIOParamsVals::F)

// This serves values that are computed from the record rather than stored in a single member. It
// has no setter and an empty Accepts text.
inline TIOParamField ReadOnlyField(const char* name,
                                   std::function<std::string(const TIOParamsVals&)> get) {
    return {name, std::move(get), {}, ""};
}

// A field shown by `info` that --set refuses (a fact about the file read).
inline TIOParamField ReadOnly(TIOParamField field) {
    // Clearing Set makes --set refuse the field, and clearing Accepts drops the description of
    // what it would take.
    field.Set = {};
    field.Accepts.clear();
    return field;
}

} // namespace vellinor
