// fio-probe: drives the file layer's text writers and the list-directed
// reader from the command line, so that tests (and people) can compare what
// it writes and reads with what gfortran does for the same statement.
//
//   fio-probe format 'FMT' ITEM...   one formatted record on standard output
//   fio-probe list ITEM...           one list-directed record
//   fio-probe read SPEC...           one list-directed record from standard
//                                    input, then each item's value on a line
//
// ITEM: i:INTEGER, r:REAL (any form strtod reads, nan and inf included) or
// a:TEXT. SPEC: i, r or aN (a text of N characters), each optionally with
// an initial value: i=7, r=1.5, a5=xy. Integers print in decimal, reals with
// %.17g and texts between | bars. Errors of the layer end the probe as they
// end the model; bad arguments print the usage and exit with status 2.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fio/fio.hpp"

namespace {

constexpr std::size_t kMaxText = 1 << 20;

[[noreturn]] void usage(std::string_view why) {
    std::fprintf(stderr,
                 "fio-probe: %.*s\n"
                 "usage: fio-probe format 'FMT' ITEM...\n"
                 "       fio-probe list ITEM...\n"
                 "       fio-probe read SPEC...\n"
                 "  ITEM: i:INTEGER | r:REAL | a:TEXT\n"
                 "  SPEC: i[=INTEGER] | r[=REAL] | aN[=TEXT]\n",
                 static_cast<int>(why.size()), why.data());
    std::exit(2);
}

bool parse_int(std::string_view s, std::int32_t& v) {
    const std::string t(s);
    if (t.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long long x = std::strtoll(t.c_str(), &end, 10);
    if (errno != 0 || end != t.c_str() + t.size() || x < INT32_MIN || x > INT32_MAX) return false;
    v = static_cast<std::int32_t>(x);
    return true;
}

bool parse_real(std::string_view s, double& v) {
    const std::string t(s);
    if (t.empty()) return false;
    char* end = nullptr;
    v = std::strtod(t.c_str(), &end);
    return end == t.c_str() + t.size();
}

std::vector<fio::Out> parse_items(int argc, char** argv, int first) {
    std::vector<fio::Out> items;
    for (int k = first; k < argc; ++k) {
        const std::string_view a = argv[k];
        if (a.size() < 2 || a[1] != ':') usage("bad item '" + std::string(a) + "'");
        const std::string_view v = a.substr(2);
        switch (a[0]) {
            case 'i': {
                std::int32_t x = 0;
                if (!parse_int(v, x)) usage("bad integer in '" + std::string(a) + "'");
                items.emplace_back(x);
                break;
            }
            case 'r': {
                double x = 0;
                if (!parse_real(v, x)) usage("bad real in '" + std::string(a) + "'");
                items.emplace_back(x);
                break;
            }
            case 'a': items.emplace_back(v); break;  // points into argv
            default: usage("bad item '" + std::string(a) + "'");
        }
    }
    return items;
}

// The variables of a read; a deque keeps their addresses fixed.
struct Var {
    char kind;
    std::int32_t i = 0;
    double r = 0.0;
    std::vector<char> s;
};

int run_read(int argc, char** argv) {
    std::deque<Var> vars;
    std::vector<fio::In> items;
    for (int k = 2; k < argc; ++k) {
        const std::string_view a = argv[k];
        const std::size_t eq = a.find('=');
        const std::string_view head = a.substr(0, eq);
        const bool has_init = eq != std::string_view::npos;
        const std::string_view init = has_init ? a.substr(eq + 1) : std::string_view{};
        if (head.empty()) usage("bad spec '" + std::string(a) + "'");
        Var& v = vars.emplace_back();
        v.kind = head[0];
        if (head == "i") {
            if (has_init && !parse_int(init, v.i)) usage("bad integer in '" + std::string(a) + "'");
            items.emplace_back(v.i);
        } else if (head == "r") {
            if (has_init && !parse_real(init, v.r)) usage("bad real in '" + std::string(a) + "'");
            items.emplace_back(v.r);
        } else if (head[0] == 'a') {
            std::int32_t n = 0;
            if (!parse_int(head.substr(1), n) || n < 1 || static_cast<std::size_t>(n) > kMaxText)
                usage("bad text length in '" + std::string(a) + "'");
            v.s.assign(static_cast<std::size_t>(n), ' ');
            for (std::size_t c = 0; c < init.size() && c < v.s.size(); ++c) v.s[c] = init[c];
            items.emplace_back(std::span<char>(v.s));
        } else {
            usage("bad spec '" + std::string(a) + "'");
        }
    }
    fio::read_list(fio::kStdin, std::span<const fio::In>(items));
    for (const Var& v : vars) {
        if (v.kind == 'i')
            std::printf("%d\n", static_cast<int>(v.i));
        else if (v.kind == 'r')
            std::printf("%.17g\n", v.r);
        else
            std::printf("|%.*s|\n", static_cast<int>(v.s.size()), v.s.data());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) usage("no command");
    const std::string_view cmd = argv[1];
    if (cmd == "format") {
        if (argc < 3) usage("format needs a format");
        const std::vector<fio::Out> items = parse_items(argc, argv, 3);
        fio::write_fmt(fio::kStdout, argv[2], std::span<const fio::Out>(items));
    } else if (cmd == "list") {
        const std::vector<fio::Out> items = parse_items(argc, argv, 2);
        fio::write_list(fio::kStdout, std::span<const fio::Out>(items));
    } else if (cmd == "read") {
        run_read(argc, argv);
    } else {
        usage("unknown command '" + std::string(cmd) + "'");
    }
    fio::stop(0);
}
