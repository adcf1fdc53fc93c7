#pragma once
// Numbers to and from text without locale: std::from_chars / std::to_chars where the
// C++ library has them for floating point, an equivalent built on the C library where
// it has them for integers only (the web toolchain's).
#include <charconv>
#include <system_error>

#if defined(_LIBCPP_VERSION) && !defined(__cpp_lib_to_chars)
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#define TC_CHARS_FALLBACK 1
#endif

namespace tc {

#ifndef TC_CHARS_FALLBACK
template <class T>
std::from_chars_result fromChars(const char* first, const char* last, T& value) {
    return std::from_chars(first, last, value);
}
template <class T, class... Format>
std::to_chars_result toChars(char* first, char* last, T value, Format... format) {
    return std::to_chars(first, last, value, format...);
}
#else
namespace chars_detail {
// What std::from_chars's general format takes: an optional minus, then digits with an
// optional point and exponent, or inf / infinity / nan; no space, plus sign or hex.
template <class T>
std::from_chars_result parse(const char* first, const char* last, T& value) {
    if (first == last || *first == '+' || std::isspace(static_cast<unsigned char>(*first))) return {first, std::errc::invalid_argument};
    const std::string text(first, last);
    const char* s = text.c_str();
    const char* digits = s + (*s == '-');
    if ((digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))) {
        value = T(0);  // "0x1" reads as 0 followed by "x1", as from_chars does
        return {first + (digits - s) + 1, std::errc()};
    }
    char* end = nullptr;
    errno = 0;
    const T v = sizeof(T) == sizeof(float) ? T(std::strtof(s, &end)) : T(std::strtod(s, &end));
    if (end == s) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - s);
    if (errno == ERANGE && (std::isinf(v) || v == T(0))) return {stop, std::errc::result_out_of_range};
    value = v;
    return {stop, std::errc()};
}
}  // namespace chars_detail

inline std::from_chars_result fromChars(const char* first, const char* last, float& value) {
    return chars_detail::parse(first, last, value);
}
inline std::from_chars_result fromChars(const char* first, const char* last, double& value) {
    return chars_detail::parse(first, last, value);
}
template <class T>
std::from_chars_result fromChars(const char* first, const char* last, T& value) {
    return std::from_chars(first, last, value);
}

// The shortest text that reads back as the same value, as std::to_chars gives: in
// the general form by default, or fixed or scientific.
template <class T>
std::to_chars_result toChars(char* first, char* last, T value, std::chars_format format = std::chars_format::general) {
    char buf[400];
    int n = 0;
    if (std::isnan(value)) {
        n = std::snprintf(buf, sizeof buf, "%s", std::signbit(value) ? "-nan" : "nan");
    } else if (std::isinf(value)) {
        n = std::snprintf(buf, sizeof buf, "%s", value < 0 ? "-inf" : "inf");
    } else {
        const char* pattern = format == std::chars_format::fixed ? "%.*f" : format == std::chars_format::scientific ? "%.*e" : "%.*g";
        const int from = format == std::chars_format::general ? 1 : 0;
        for (int precision = from; precision <= 120; ++precision) {
            n = std::snprintf(buf, sizeof buf, pattern, precision, double(value));
            T back{};
            if (chars_detail::parse(buf, buf + n, back).ec == std::errc() && back == value) break;
        }
    }
    if (n < 0 || n > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, buf, size_t(n));
    return {first + n, std::errc()};
}
#endif

}  // namespace tc
