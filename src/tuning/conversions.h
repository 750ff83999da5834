// SPDX-License-Identifier: Apache-2.0
#pragma once

// The numeric rules of the engine, each in one place.
//
// Fixed-point values are formed in single precision (double where a kernel says so) and converted to integers
// by one of three rules, which are not interchangeable:
//   AddHalfTruncate  - add one half, truncate toward zero   (-2.7 -> -2, 2.5 -> 3, -0.5 -> 0)
//   RoundHalfAway    - round half away from zero            (-2.5 -> -3, 2.5 -> 3)
//   Truncate         - truncate toward zero                 (-2.7 -> -2, 2.9 -> 2)
// Runtime values and tuning are outside input, so every conversion saturates to the destination type's range
// after the rule is applied, and NaN converts to 0. Results inside the range are the plain C++ conversions.

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace velmozel {

// Saturating truncation of a float or double to the integer type I; NaN gives 0.
template <class I, class F>
inline I SaturateTruncate(F v) {
    static_assert(std::is_integral<I>::value && std::is_floating_point<F>::value, "float to integer only");
    if (std::isnan(v)) return 0;
    // The comparisons are made in double for float and double values, which is much cheaper than long
    // double and gives the same answers. Double holds v and the limits of integers of up to 53 bits exactly.
    // Of a wider integer type it holds the minimum (0 or -2^digits) exactly, and rounds the maximum
    // 2^digits - 1 up to 2^digits; as no double lies between the two (doubles below 2^digits are at least 2
    // apart), v >= 2^digits exactly when v >= 2^digits - 1.
    using C = typename std::conditional<(sizeof(F) <= sizeof(double)), double, long double>::type;
    static_assert(std::numeric_limits<I>::digits <= 64, "integers of up to 64 bits");
    const C x = static_cast<C>(v);
    if (x <= static_cast<C>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
    if (x >= static_cast<C>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
    return static_cast<I>(v);
}

// Truncate toward zero.
template <class I, class F>
inline I Truncate(F v) {
    return SaturateTruncate<I>(v);
}

// Truncate toward zero, then limit to [lo, hi]: Clamp(SaturateTruncate<I>(v), lo, hi), NaN giving
// Clamp(0, lo, hi). It limits v before truncating, without branches, so that a loop of it becomes vector
// instructions; lo <= hi must both be exact in F. The two agree for every v: a v past hi truncates to hi or
// beyond, a v below lo (an integer) truncates to lo or below, and a v in [lo, hi] truncates inside.
template <class I, class F>
inline I TruncateClamped(F v, I lo, I hi) {
    static_assert(std::is_integral<I>::value && std::is_floating_point<F>::value, "float to integer only");
    F c = v == v ? v : F(0);
    c = c < static_cast<F>(lo) ? static_cast<F>(lo) : c;
    c = c > static_cast<F>(hi) ? static_cast<F>(hi) : c;
    return static_cast<I>(c);
}

// Add one half in the precision of v, then truncate toward zero.
template <class I, class F>
inline I AddHalfTruncate(F v) {
    return SaturateTruncate<I>(static_cast<F>(v + static_cast<F>(0.5)));
}

// Round half away from zero.
template <class I, class F>
inline I RoundHalfAway(F v) {
    return SaturateTruncate<I>(std::round(v));
}

// Saturate an integer to the range of I.
template <class I, class J>
inline I SaturateInt(J v) {
    static_assert(std::is_integral<I>::value && std::is_integral<J>::value, "integers only");
    using W = typename std::conditional<std::is_signed<J>::value, long long, unsigned long long>::type;
    const W w = static_cast<W>(v);
    if (std::is_signed<J>::value) {
        const long long s = static_cast<long long>(w);
        if (std::is_signed<I>::value) {
            if (s < static_cast<long long>(std::numeric_limits<I>::min()))
                return std::numeric_limits<I>::min();
        } else if (s < 0) {
            return 0;
        }
        if (s > 0 && static_cast<unsigned long long>(s) >
                         static_cast<unsigned long long>(std::numeric_limits<I>::max()))
            return std::numeric_limits<I>::max();
        return static_cast<I>(s);
    }
    const unsigned long long u = static_cast<unsigned long long>(w);
    if (u > static_cast<unsigned long long>(std::numeric_limits<I>::max()))
        return std::numeric_limits<I>::max();
    return static_cast<I>(u);
}

// Limit v to [lo, hi].
template <class T>
inline T Clamp(T v, T lo, T hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Base-2 logarithm as the engine computes it: the natural logarithm of the single-precision value divided by
// 0.6931472, in single precision. For powers of two this gives the exact exponent.
inline float Log2f(float v) {
    return logf(v) / 0.6931472f;
}

}  // namespace velmozel
