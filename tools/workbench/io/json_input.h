// SPDX-License-Identifier: Apache-2.0
#pragma once

// Strict reading of JSON input files: every field is known, every number fits the field it goes into, and an
// error names the place in the document ("frames[2].exposure.analog_gain").

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace velmozel::workbench {

using Json = nlohmann::json;

// A fault in an input document. The readers throw it; the public entry points catch it and return its text.
class InputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Parses JSON text. Invalid JSON throws an InputError "line L, column C: <what is wrong>".
Json ParseJsonText(const std::string& text);

// "parent.key" (or "key" at the top).
std::string FieldPath(const std::string& parent, const std::string& key);
// "parent[i]".
std::string IndexPath(const std::string& parent, size_t index);

// The fields of one JSON object, taken one by one; Finish() rejects any field nobody asked for. A "comment"
// string is allowed in every object and ignored.
class JsonObject {
  public:
    JsonObject(const Json& value, std::string path);

    // The field, or null when it is absent. Marks the name as known.
    const Json* Get(const std::string& key);
    // Whether the object holds the field. Marks the name as known.
    bool Has(const std::string& key) { return Get(key) != nullptr; }
    // Path of one of its fields.
    std::string PathOf(const std::string& key) const { return FieldPath(path_, key); }
    const std::string& path() const { return path_; }
    // Throws for the first field that no Get asked for, naming it and the fields that are allowed.
    void Finish() const;

  private:
    const Json& value_;
    std::string path_;
    std::set<std::string> known_;
};

// "path: message".
[[noreturn]] void Fail(const std::string& path, const std::string& message);

// An integer that fits T ("value 300 is out of range for u8 (0..255)").
int64_t ReadInteger(const Json& value, const std::string& path, int64_t min, int64_t max,
                    const char* type_name);

template <class T>
T ReadInt(const Json& value, const std::string& path) {
    static_assert(std::is_integral<T>::value && sizeof(T) <= 4, "32-bit or narrower integers");
    const char* name = std::is_signed<T>::value ? (sizeof(T) == 1   ? "s8"
                                                   : sizeof(T) == 2 ? "s16"
                                                                    : "s32")
                                                : (sizeof(T) == 1   ? "u8"
                                                   : sizeof(T) == 2 ? "u16"
                                                                    : "u32");
    return static_cast<T>(
        ReadInteger(value, path, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), name));
}

// Any number that a 32-bit float holds (finite).
float ReadFloat(const Json& value, const std::string& path);
// Any finite number.
double ReadDouble(const Json& value, const std::string& path);
// A string.
std::string ReadString(const Json& value, const std::string& path);
// A 0 or 1 flag (true and false are accepted too).
uint8_t ReadFlag(const Json& value, const std::string& path);

// An array; with `expected` given (not SIZE_MAX) of exactly that many elements.
const Json& ReadArray(const Json& value, const std::string& path, size_t expected = SIZE_MAX);

// Most cells a single value may fill.
constexpr size_t kMaxFill = size_t{1} << 24;

// An array of numbers of type T, or (with `fill_count` given) a single number repeated `fill_count` times.
template <class T, class Reader>
std::vector<T> ReadNumbers(const Json& value, const std::string& path, Reader read,
                           size_t fill_count = SIZE_MAX) {
    std::vector<T> out;
    if (value.is_number() && fill_count != SIZE_MAX) {
        if (fill_count > kMaxFill)
            Fail(path, "a single value fills at most " + std::to_string(kMaxFill) + " cells");
        out.assign(fill_count, read(value, path));
        return out;
    }
    const Json& array = ReadArray(value, path);
    out.reserve(array.size());
    for (size_t i = 0; i < array.size(); ++i) out.push_back(read(array[i], IndexPath(path, i)));
    return out;
}

}  // namespace velmozel::workbench
