// SPDX-License-Identifier: Apache-2.0
#include "io/json_input.h"

#include <cmath>

namespace velmozel::workbench {

namespace {

// The message of a parse error without the library's "[json.exception.parse_error.101] parse error at ..."
// preamble: only the part that says what is wrong.
std::string ParseErrorDetail(const std::string& what) {
    const std::string marker = ": ";
    // The search for ": " starts at "parse error", since the position that follows it ends in the
    // first colon that matters. A message without either marker is returned whole.
    const size_t at = what.find("parse error");
    if (at == std::string::npos) return what;
    const size_t colon = what.find(marker, at);
    return colon == std::string::npos ? what : what.substr(colon + marker.size());
}

const char* KindName(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::object:
            return "an object";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::boolean:
            return "a boolean";
        // Signed, unsigned and floating-point numbers are separate kinds in the library and share
        // this wording.
        default:
            return "a number";
    }
}

}  // namespace

Json ParseJsonText(const std::string& text) {
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        // Line and column of the byte where parsing stopped (1-based; the error's byte count is 1-based too).
        size_t line = 1;
        size_t column = 1;
        const size_t end = e.byte == 0 ? 0 : std::min(static_cast<size_t>(e.byte) - 1, text.size());
        for (size_t i = 0; i < end; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        throw InputError("line " + std::to_string(line) + ", column " + std::to_string(column) +
                         ": invalid JSON: " + ParseErrorDetail(e.what()));
    }
}

std::string FieldPath(const std::string& parent, const std::string& key) {
    return parent.empty() ? key : parent + "." + key;
}

std::string IndexPath(const std::string& parent, size_t index) {
    return parent + "[" + std::to_string(index) + "]";
}

void Fail(const std::string& path, const std::string& message) {
    // An empty path means the document's root, which has no name to put in front of the message.
    throw InputError(path.empty() ? message : path + ": " + message);
}

// Only a reference to `value` is kept, so the JSON document must outlive this object. Looking up
// "comment" here also marks it as known, which is why Finish() accepts it.
JsonObject::JsonObject(const Json& value, std::string path) : value_(value), path_(std::move(path)) {
    if (!value_.is_object()) Fail(path_, std::string("expected an object, found ") + KindName(value_));
    // Every object may carry a comment for its reader.
    if (const Json* comment = Get("comment")) ReadString(*comment, PathOf("comment"));
}

const Json* JsonObject::Get(const std::string& key) {
    // The name is recorded even when the field is absent, so optional fields appear in Finish()'s
    // list. Every Get or Has must therefore come before Finish().
    known_.insert(key);
    auto it = value_.find(key);
    return it == value_.end() ? nullptr : &*it;
}

void JsonObject::Finish() const {
    for (auto it = value_.begin(); it != value_.end(); ++it) {
        if (known_.count(it.key()) != 0) continue;
        std::string allowed;
        // `known_` is a sorted set, so the allowed names come out in alphabetical order, not in
        // the order they were asked for.
        for (const std::string& k : known_) {
            if (k != "comment") allowed += (allowed.empty() ? "" : ", ") + k;
        }
        Fail(FieldPath(path_, it.key()), "unknown field (expected one of: " + allowed + ")");
    }
}

int64_t ReadInteger(const Json& value, const std::string& path, int64_t min, int64_t max,
                    const char* type_name) {
    auto out_of_range = [&](const std::string& shown) {
        Fail(path, "value " + shown + " is out of range for " + type_name + " (" + std::to_string(min) +
                       ".." + std::to_string(max) + ")");
    };
    if (value.is_number_unsigned()) {
        // (the JSON reader keeps every non-negative integer as unsigned: compare in the signed range only
        // once the value is known to fit it)
        const uint64_t v = value.get<uint64_t>();
        // A negative `max` is tested first because its cast to unsigned would become a huge limit.
        // Once v is at most `max` it also fits int64_t, so the comparison with `min` is exact. For
        // u8, 300 exceeds 255 and throws.
        if (max < 0 || v > static_cast<uint64_t>(max) || static_cast<int64_t>(v) < min)
            out_of_range(std::to_string(v));
        return static_cast<int64_t>(v);
    }
    if (value.is_number_integer()) {
        const int64_t v = value.get<int64_t>();
        if (v < min || v > max) out_of_range(std::to_string(v));
        return v;
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // Whole values in floating-point notation are accepted, so 3.0 reads as 3 and 1e3 as 1000,
        // while 2.5 is rejected below.
        if (std::isfinite(d) && d == std::floor(d)) {
            if (d < static_cast<double>(min) || d > static_cast<double>(max)) out_of_range(value.dump());
            return static_cast<int64_t>(d);
        }
        Fail(path, "expected an integer, found " + value.dump());
    }
    // Only values that are not numbers get here; Fail does not return, so no result is needed.
    Fail(path, std::string("expected an integer, found ") + KindName(value));
}

double ReadDouble(const Json& value, const std::string& path) {
    if (!value.is_number()) Fail(path, std::string("expected a number, found ") + KindName(value));
    const double d = value.get<double>();
    if (!std::isfinite(d)) Fail(path, "expected a finite number");
    return d;
}

float ReadFloat(const Json& value, const std::string& path) {
    const double d = ReadDouble(value, path);
    // The range is checked on the double, before narrowing, because converting a double beyond
    // float's range is undefined. Values within range are simply rounded to a float.
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        Fail(path, "value " + value.dump() + " is out of range for f32");
    return static_cast<float>(d);
}

std::string ReadString(const Json& value, const std::string& path) {
    if (!value.is_string()) Fail(path, std::string("expected a string, found ") + KindName(value));
    return value.get<std::string>();
}

uint8_t ReadFlag(const Json& value, const std::string& path) {
    // Booleans are handled first because ReadInteger rejects them; a number such as 2 fails there
    // as out of range 0..1.
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    return static_cast<uint8_t>(ReadInteger(value, path, 0, 1, "a flag"));
}

const Json& ReadArray(const Json& value, const std::string& path, size_t expected) {
    if (!value.is_array()) Fail(path, std::string("expected an array, found ") + KindName(value));
    if (expected != SIZE_MAX && value.size() != expected)
        Fail(path, "expected " + std::to_string(expected) + " values, found " + std::to_string(value.size()));
    // This is the caller's own value, not a copy, so the reference lasts only as long as that
    // value does.
    return value;
}

}  // namespace velmozel::workbench
