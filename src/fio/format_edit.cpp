#include "fio/format_edit.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace fio::edit {

namespace {

// Room for the longest digit string of a finite double in F form (309
// integer digits) with the widest field the format parser accepts.
constexpr int kBuf = 640;

// printf's "%.*f" ("%.*e" when sci) of finite x into buf (kBuf bytes),
// ended by a NUL; returns its length. std::to_chars gives the same digits
// (it is specified as printf in the C locale: the exact binary value rounded,
// ties to even) without printf's multi-precision arithmetic, which map
// snapshots of tens of thousands of lines would spend most of their time in.
int print_digits(char* buf, double x, int prec, bool sci) {
    const auto fmt = sci ? std::chars_format::scientific : std::chars_format::fixed;
    const auto r = std::to_chars(buf, buf + kBuf - 1, x, fmt, prec);
    if (r.ec == std::errc{}) {
        *r.ptr = '\0';
        return static_cast<int>(r.ptr - buf);
    }
    return std::snprintf(buf, kBuf, sci ? "%.*e" : "%.*f", prec, x);
}

void stars(std::string& out, int w) { out.append(static_cast<std::size_t>(w), '*'); }

void right(std::string& out, std::string_view s, int w) {
    if (static_cast<int>(s.size()) < w) out.append(static_cast<std::size_t>(w) - s.size(), ' ');
    out.append(s);
}

// NaN and Infinity in a field of width w, as gfortran writes them: "NaN"
// needs 3 columns; "Infinity" is cut to "Inf" below 8 (9 with a sign).
void put_infnan(std::string& out, double x, int w) {
    if (std::isnan(x)) {
        if (w < 3)
            stars(out, w);
        else
            right(out, "NaN", w);
        return;
    }
    if (std::signbit(x)) {
        if (w < 4)
            stars(out, w);
        else
            right(out, w < 9 ? "-Inf" : "-Infinity", w);
    } else {
        if (w < 3)
            stars(out, w);
        else
            right(out, w < 8 ? "Inf" : "Infinity", w);
    }
}

// Appends F(w).(d) of finite x when it fits, else appends nothing. The
// optional zero before the point is dropped when only that makes it fit;
// a negative value that rounds to zero keeps its sign.
//
// Digits are printf's (print_digits), which round the exact decimal
// expansion of the binary value (ties to even), as gfortran does by
// default: 0.125 in F4.2 is "0.12", 2.5 in F3.0 is " 2.".
bool fixed_field(std::string& out, double x, int w, int d) {
    char buf[kBuf];
    int n = print_digits(buf, std::fabs(x), d, false);
    if (d == 0) buf[n++] = '.';
    const bool neg = std::signbit(x);
    const int total = n + (neg ? 1 : 0);
    std::string_view body(buf, static_cast<std::size_t>(n));
    if (total > w) {
        if (!(d > 0 && buf[0] == '0' && total - 1 <= w)) return false;
        body.remove_prefix(1);
    }
    out.append(static_cast<std::size_t>(w - (neg ? 1 : 0)) - body.size(), ' ');
    if (neg) out += '-';
    out.append(body);
    return true;
}

// The d significant digits of |x| and its decimal exponent for the form
// 0.ddd x 10^exp (exp 0 for zero).
struct Sig {
    char digits[kBuf];
    int exp;
};
void significant(double ax, int d, Sig& s) {
    char buf[kBuf];
    print_digits(buf, ax, d - 1, true);
    int k = 0;
    s.digits[k++] = buf[0];
    int p = 1;
    if (d > 1) {
        for (p = 2; k < d; ++p) s.digits[k++] = buf[p];
    }
    // buf[p] is 'e'
    const int e10 = std::atoi(buf + p + 1);
    s.exp = ax == 0.0 ? 0 : e10 + 1;
}

// Appends E(w).(d)[E(e)] of finite x when it fits, else nothing. Without
// an exponent width, exponents above 99 drop the letter E.
bool exp_field(std::string& out, double x, int w, int d, int e) {
    Sig s;
    significant(std::fabs(x), d, s);
    char ex[64];
    int ne = 0;
    const int a = s.exp < 0 ? -s.exp : s.exp;
    const char sign = s.exp < 0 ? '-' : '+';
    // The exponent's digits, at least `ndig` of them with leading zeros.
    const auto put_exp = [&](bool letter, int ndig) {
        if (letter) ex[ne++] = 'E';
        ex[ne++] = sign;
        char dig[12];
        int nd = 0;
        for (int r = a; r > 0 || nd == 0; r /= 10) dig[nd++] = static_cast<char>('0' + r % 10);
        for (int k = nd; k < ndig; ++k) ex[ne++] = '0';
        while (nd > 0) ex[ne++] = dig[--nd];
    };
    if (e >= 0) {
        // An exponent field wider than 60 digits is taken as not fitting.
        if (e > 60) return false;
        long lim = 1;
        for (int k = 0; k < e && k < 18; ++k) lim *= 10;
        if (a >= lim) return false;
        put_exp(true, e);
    } else if (a <= 99) {
        put_exp(true, 2);
    } else if (a <= 999) {
        put_exp(false, 3);
    } else {
        return false;
    }
    const bool neg = std::signbit(x);
    int total = (neg ? 1 : 0) + 2 + d + ne;
    bool zero = true;
    if (total > w) {
        if (total - 1 > w) return false;
        zero = false;
        --total;
    }
    out.append(static_cast<std::size_t>(w - total), ' ');
    if (neg) out += '-';
    if (zero) out += '0';
    out += '.';
    out.append(s.digits, static_cast<std::size_t>(d));
    out.append(ex, static_cast<std::size_t>(ne));
    return true;
}

}  // namespace

void put_int(std::string& out, std::int32_t v, int w, int m) {
    char digits[16];
    int nd = 0;
    std::uint32_t a = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
    while (a > 0) {
        digits[nd++] = static_cast<char>('0' + a % 10);
        a /= 10;
    }
    if (nd == 0 && m != 0) digits[nd++] = '0';  // Iw.0 writes zero as blanks
    const int body = nd > m ? nd : m;
    const int total = body + (v < 0 ? 1 : 0);
    if (total > w) {
        stars(out, w);
        return;
    }
    out.append(static_cast<std::size_t>(w - total), ' ');
    if (v < 0) out += '-';
    out.append(static_cast<std::size_t>(body - nd), '0');
    while (nd > 0) out += digits[--nd];
}

void put_fixed(std::string& out, double x, int w, int d) {
    if (!std::isfinite(x))
        put_infnan(out, x, w);
    else if (!fixed_field(out, x, w, d))
        stars(out, w);
}

void put_exp(std::string& out, double x, int w, int d, int e) {
    if (!std::isfinite(x))
        put_infnan(out, x, w);
    else if (!exp_field(out, x, w, d, e))
        stars(out, w);
}

// 10^d as gfortran's run time computes it.
double power10(int d) {
    double r = 1.0;
    for (int k = 0; k < (d >= 0 ? d : -d); ++k) r *= 10.0;
    return d >= 0 ? r : 1.0 / r;
}

// Gw.d chooses its form as gfortran does, by comparing |x| in floating
// point with the bounds 0.1 x (1 - 0.5/10^d) and 10^d - 0.5 (outside them
// Ew.d) and finding the number of integer digits k against the bounds
// 10^(k-1) x (1 - 0.5/10^d): the fixed form F(w-n).(d-k) followed by n
// blanks (n = 4, or e+2 with an exponent width; at most w-1); zero takes
// d-1 decimals. So 0.95 in G6.1 (just below 0.95 in binary, but not below
// the bound computed in binary) is "1.    ".
void put_general(std::string& out, double x, int w, int d, int e) {
    if (!std::isfinite(x)) {
        put_infnan(out, x, w);
        return;
    }
    const double m = std::fabs(x);
    const double r = 0.5;
    const double exp_d = power10(d);
    const double r_sc = 1.0 - r / exp_d;
    if (m > 0.0 && (m < 0.1 * r_sc || r >= exp_d - m)) {
        if (!exp_field(out, x, w, d, e)) stars(out, w);
        return;
    }
    int low = 0;
    int high = d + 1;
    int lbound = 0;
    int ubound = d + 1;
    int mid = 0;
    while (low <= high) {
        mid = (low + high) / 2;
        const double temp = power10(mid - 1) * r_sc;
        if (m < temp) {
            ubound = mid;
            if (ubound == lbound + 1) break;
            high = mid - 1;
        } else if (m > temp) {
            lbound = mid;
            if (ubound == lbound + 1) {
                ++mid;
                break;
            }
            low = mid + 1;
        } else {
            ++mid;
            break;
        }
    }
    int n = e > 0 ? e + 2 : 4;
    if (n >= w) n = w - 1;
    const int decimals = m == 0.0 ? d - 1 : d + 1 - mid;
    if (!fixed_field(out, x, w - n, decimals)) {
        stars(out, w);
        return;
    }
    out.append(static_cast<std::size_t>(n), ' ');
}

void put_text(std::string& out, std::string_view s, int w) {
    if (w < 0)
        out.append(s);
    else if (static_cast<int>(s.size()) >= w)
        out.append(s.substr(0, static_cast<std::size_t>(w)));
    else
        right(out, s, w);
}

void put_list_int(std::string& out, std::int32_t v) { put_int(out, v, 11, -1); }

// A list-directed REAL(8): 17 significant digits in a field of 25, the
// fixed form (20 columns and 5 blanks) for 0.1 <= rounded < 10^17 and for
// zero, else d.dddddddddddddddd with a signed three-digit exponent.
void put_list_real(std::string& out, double x) {
    constexpr int kW = 25;
    constexpr int kD = 17;
    if (!std::isfinite(x)) {
        put_infnan(out, x, kW);
        return;
    }
    const double ax = std::fabs(x);
    char buf[kBuf];
    print_digits(buf, ax, kD - 1, true);
    const char* ep = std::strchr(buf, 'e');
    const int e10 = std::atoi(ep + 1);
    const int k = ax == 0.0 ? 1 : e10 + 1;
    if (k >= 0 && k <= kD) {
        fixed_field(out, x, kW - 5, kD - k);
        out.append(5, ' ');
        return;
    }
    char field[64];
    const int a = e10 < 0 ? -e10 : e10;
    const int len = std::snprintf(field, sizeof field, "%s%.*sE%c%03d", std::signbit(x) ? "-" : "",
                                  static_cast<int>(ep - buf), buf, e10 < 0 ? '-' : '+', a);
    right(out, std::string_view(field, static_cast<std::size_t>(len)), kW);
}

ReadStatus get_int(std::string_view f, std::int32_t& v) {
    std::size_t i = 0;
    const std::size_t n = f.size();
    while (i < n && f[i] == ' ') ++i;
    if (i == n) {
        v = 0;
        return ReadStatus::Ok;
    }
    bool neg = false;
    if (f[i] == '-' || f[i] == '+') {
        neg = f[i] == '-';
        if (++i == n) return ReadStatus::Bad;  // a sign alone
    }
    const std::int64_t maxv = std::int64_t{std::numeric_limits<std::int32_t>::max()} + (neg ? 1 : 0);
    std::int64_t value = 0;
    for (; i < n; ++i) {
        const char c = f[i];
        if (c == ' ') continue;
        if (c < '0' || c > '9') return ReadStatus::Bad;
        value = value * 10 + (c - '0');
        if (value > maxv) return ReadStatus::Overflow;
    }
    v = static_cast<std::int32_t>(neg ? -value : value);
    return ReadStatus::Ok;
}

namespace {

bool is_infnan_start(char c) { return c == 'i' || c == 'I' || c == 'n' || c == 'N'; }

// "Inf", "Infinity" or "NaN" (optionally "NaN(...)"), any case, blanks
// after the word ignored.
ReadStatus get_infnan(std::string_view f, bool neg, double& v) {
    char word[kBuf];
    std::size_t len = 0;
    bool ended = false;
    int paren = 0;
    for (const char c : f) {
        bool cut = false;
        if (c == ' ') {
            if (paren == 1) return ReadStatus::Bad;
            cut = true;
        } else if (c == '(') {
            ++paren;
            cut = true;
        } else if (c == ')') {
            if (paren++ != 1) return ReadStatus::Bad;
        } else if (!std::isalnum(static_cast<unsigned char>(c))) {
            return ReadStatus::Bad;
        }
        if (cut) ended = true;
        if (!ended) word[len++] = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (paren != 0 && paren != 2) return ReadStatus::Bad;
    const std::string_view w(word, len);
    if (w == "inf" || w == "infinity") {
        if (paren != 0) return ReadStatus::Bad;
        v = neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return ReadStatus::Ok;
    }
    if (w != "nan") return ReadStatus::Bad;
    v = std::copysign(std::numeric_limits<double>::quiet_NaN(), neg ? -1.0 : 1.0);
    return ReadStatus::Ok;
}

}  // namespace

// The field is rewritten as a clean decimal number with its exponent
// adjusted for the implied decimal point and converted with strtod, so the
// value is the correctly rounded one.
ReadStatus get_real(std::string_view f, int d, double& v) {
    std::size_t i = 0;
    const std::size_t n = f.size();
    if (n > kBuf) return ReadStatus::Bad;
    while (i < n && f[i] == ' ') ++i;
    if (i == n) {
        v = 0.0;
        return ReadStatus::Ok;
    }
    char buf[kBuf + 16];
    std::size_t o = 0;
    bool neg = false;
    if (f[i] == '-' || f[i] == '+') {
        neg = f[i] == '-';
        if (neg) buf[o++] = '-';
        ++i;
    }
    while (i < n && f[i] == ' ') ++i;
    if (i == n) {  // a sign alone reads as zero
        v = 0.0;
        return ReadStatus::Ok;
    }
    if (n - i >= 3 && is_infnan_start(f[i])) return get_infnan(f.substr(i), neg, v);

    bool seen_dp = false;
    bool seen_int = false;
    bool seen_dec = false;
    bool has_exp = false;
    for (; i < n; ++i) {
        const char c = f[i];
        if (c == '.') {
            if (seen_dp) return ReadStatus::Bad;
            if (!seen_int) buf[o++] = '0';
            buf[o++] = '.';
            seen_dp = true;
        } else if (c == ' ') {
            continue;
        } else if (c >= '0' && c <= '9') {
            buf[o++] = c;
            (seen_dp ? seen_dec : seen_int) = true;
        } else if (c == '-' || c == '+') {
            has_exp = true;
            break;
        } else if (c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q') {
            has_exp = true;
            ++i;
            break;
        } else {
            return ReadStatus::Bad;
        }
    }
    long exponent = 0;
    if (has_exp) {
        while (i < n && f[i] == ' ') ++i;
        long sign = 1;
        if (i < n && (f[i] == '-' || f[i] == '+')) {
            if (f[i] == '-') sign = -1;
            ++i;
        }
        if (i == n) return ReadStatus::Bad;  // an exponent without digits
        for (; i < n; ++i) {
            const char c = f[i];
            if (c == ' ') continue;
            if (c < '0' || c > '9') return ReadStatus::Bad;
            if (exponent < 1000000) exponent = exponent * 10 + (c - '0');
        }
        exponent *= sign;
    }
    if (!seen_dp) exponent -= d;
    if (seen_dp && !seen_dec)
        buf[o++] = '0';
    else if (!seen_int && !seen_dec)
        buf[o++] = '0';
    if (exponent != 0) {
        if (exponent <= -10000 || exponent >= 10000) return ReadStatus::Bad;
        o += static_cast<std::size_t>(std::snprintf(buf + o, sizeof buf - o, "e%ld", exponent));
    }
    buf[o] = '\0';
    v = std::strtod(buf, nullptr);
    return ReadStatus::Ok;
}

}  // namespace fio::edit
