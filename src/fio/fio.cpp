// The channel table of the file layer.
//
// Each channel in use has one entry. A numbered channel is connected at its
// first use: to the file it was opened on by name, else to FORTnn / fort.nn.
// Its file is opened lazily in the direction of that first use and reopened
// when the direction changes: after a rewind the file is closed and the
// channel waits at its start, so that the next read opens it for reading and
// the next write replaces it (Fortran's sequential rule: a write truncates
// the file after the record written). A channel that is never written
// therefore creates no file.
//
// Reports never allocate on the way out, so that running out of memory still
// ends the run with a readable line rather than an uncaught exception.
#include "fio/fio.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "fio/format.hpp"
#include "fio/listread.hpp"
#include "fio/replace_way.hpp"
#include "fio/textin.hpp"

namespace fio {
namespace {

// A decimal number in a stack buffer, for reports that must not allocate.
struct Num {
    char buf[24];
    std::size_t n = 0;
    explicit Num(long long v) { n = static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf); }
    std::string_view view() const { return {buf, n}; }
};

// Writes the pieces of one report line to standard error and ends the run
// with status 2, after handing everything written so far to the system.
[[noreturn]] void die(std::initializer_list<std::string_view> pieces);

enum class Mode { Idle, Reading, Writing };

struct Channel {
    int unit = 0;
    std::string name;  // the file; empty for the standard streams and captures
    std::string desc;  // how the reports name the channel
    bool form_known = false;
    Form form = Form::Formatted;
    Mode mode = Mode::Idle;
    std::FILE* fp = nullptr;
    bool owns_fp = false;
    std::optional<TextIn> text;  // formatted input
    long records = 0;            // unformatted records passed since the start
    // In-memory input (tests).
    bool memory = false;
    std::string mem;
    std::size_t mem_pos = 0;
    // Captured output (tests); after a rewind the next write starts it afresh.
    std::string* sink = nullptr;
    bool sink_restart = false;
    // While a replacement of the file is pending (replace_begin): the
    // channel's own file and how the reports name the channel otherwise;
    // `name` and `desc` are then those of the temporary file written instead.
    std::string target;
    std::string target_desc;
    // The temporary file is open without a name in the folder (O_TMPFILE);
    // it is linked under `name` only at the commit.
    bool temp_unnamed = false;
    // `name` holds this process's temporary file, to be removed when the
    // replacement does not go through.
    bool temp_named = false;
};

struct Table {
    std::unordered_map<int, std::unique_ptr<Channel>> channels;
    std::string scratch;  // text of the record being written, reused
    bool failing = false;
    bool unnamed_temporaries = true;  // O_TMPFILE where the folder allows it
};

// Never destroyed: the stops may run while static destructors are pending,
// and the streams must stay usable until the process ends.
Table& table() {
    static Table* t = new Table;
    return *t;
}

std::string describe_file(std::string_view name, int unit) {
    std::string d = "file '";
    d += name;
    d += "' (channel ";
    d += std::to_string(unit);
    d += ')';
    return d;
}

std::string describe_unit(int unit) {
    if (unit == kStdin) return "standard input (channel 5)";
    if (unit == kStdout) return "standard output (channel 6)";
    return "channel " + std::to_string(unit);
}

// The file a channel not opened by name is connected to.
std::string implicit_name(int unit) {
    const std::string var = "FORT" + std::to_string(unit);
    const char* v = std::getenv(var.c_str());
    if (v != nullptr && *v != '\0') return v;
    return "fort." + std::to_string(unit);
}

bool is_std(const Channel& ch) { return ch.fp != nullptr && !ch.owns_fp; }

[[noreturn]] void fail_ch(const Channel& ch, std::string_view what) { die({ch.desc, ": ", what}); }
[[noreturn]] void fail_errno(const Channel& ch, std::string_view what, int err) {
    die({ch.desc, ": ", what, ": ", std::strerror(err)});
}
[[noreturn]] void fail_rec(const Channel& ch, long rec, std::string_view what) {
    die({ch.desc, ", record ", Num(rec).view(), ": ", what});
}

// A fresh entry for a channel that is not in the table yet: standard input
// and output are preconnected, every other channel gets its file name now.
Channel& make_channel(int unit) {
    if (unit < 0) die({"channel ", Num(unit).view(), ": not a valid channel number"});
    auto ch = std::make_unique<Channel>();
    ch->unit = unit;
    if (unit == kStdin) {
        ch->fp = stdin;
        ch->mode = Mode::Reading;
        ch->form_known = true;
        ch->desc = describe_unit(unit);
    } else if (unit == kStdout) {
        ch->fp = stdout;
        ch->mode = Mode::Writing;
        ch->form_known = true;
        ch->desc = describe_unit(unit);
    } else {
        ch->name = implicit_name(unit);
        ch->desc = describe_file(ch->name, unit);
    }
    Channel& ref = *ch;
    table().channels[unit] = std::move(ch);
    return ref;
}

Channel* find(int unit) {
    auto& m = table().channels;
    const auto it = m.find(unit);
    return it == m.end() ? nullptr : it->second.get();
}

Channel& channel(int unit) {
    Channel* ch = find(unit);
    return ch != nullptr ? *ch : make_channel(unit);
}

// Closes the channel's own file; `strict` turns a failed write-out into the
// layer's report, otherwise (on the way out of a failing run) it is ignored.
void close_file(Channel& ch, bool strict) {
    if (ch.fp == nullptr) return;
    if (!ch.owns_fp) {
        if (ch.mode == Mode::Writing && std::fflush(ch.fp) != 0 && strict) fail_errno(ch, "write failed", errno);
        return;
    }
    std::FILE* fp = ch.fp;
    ch.fp = nullptr;
    ch.text.reset();
    const bool writing = ch.mode == Mode::Writing;
    ch.mode = Mode::Idle;
    if (std::fclose(fp) != 0 && strict && writing) fail_errno(ch, "write failed", errno);
}

// Drops a pending replacement: the temporary file goes, the channel's own
// file stays as it was. Used on every way out that does not commit.
void end_replace(Channel& ch) {
    ch.name.swap(ch.target);
    ch.desc.swap(ch.target_desc);
    ch.target.clear();
    ch.target_desc.clear();
}

void abandon_replace(Channel& ch) {
    if (ch.target.empty()) return;
    close_file(ch, false);
    if (ch.temp_named) ::unlink(ch.name.c_str());
    ch.temp_named = false;
    ch.temp_unnamed = false;
    end_replace(ch);
}

// Hands a file or folder to the disk; devices and file systems that have
// nothing to sync are not errors.
int sync_path(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    int err = 0;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) err = errno;
    ::close(fd);
    return err;
}

std::string folder_of(const std::string& path) {
    const std::size_t k = path.rfind('/');
    if (k == std::string::npos) return ".";
    return k == 0 ? std::string("/") : path.substr(0, k);
}

// The temporary files of replacements of `path` are named ".<file>.<pid>.tmp"
// beside it, one per process, so that two runs replacing the same file never
// write into or publish each other's temporary file.
std::string temporary_prefix(const std::string& path) {
    const std::size_t k = path.rfind('/');
    const std::size_t b = k == std::string::npos ? 0 : k + 1;
    return path.substr(0, b) + "." + path.substr(b) + ".";
}

std::string temporary_of(const std::string& path) {
    return temporary_prefix(path) + std::to_string(static_cast<long long>(::getpid())) + ".tmp";
}

// Removes the temporary files of replacements of `path` left by processes
// that no longer run (a run killed during a dump whose temporary file had a
// name). Those of running processes, this one's included, stay.
void remove_stale_temporaries(const std::string& path) {
    const std::string prefix = temporary_prefix(path);
    const std::size_t k = prefix.rfind('/');
    const std::string folder = k == std::string::npos ? "." : (k == 0 ? std::string("/") : prefix.substr(0, k));
    const std::string head = k == std::string::npos ? prefix : prefix.substr(k + 1);
    DIR* d = ::opendir(folder.c_str());
    if (d == nullptr) return;
    const long long self = ::getpid();
    while (const struct dirent* e = ::readdir(d)) {
        const std::string_view n = e->d_name;
        if (n.size() <= head.size() + 4 || n.substr(0, head.size()) != head || !n.ends_with(".tmp")) continue;
        const std::string_view digits = n.substr(head.size(), n.size() - head.size() - 4);
        long long pid = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
        if (ec != std::errc() || end != digits.data() + digits.size() || pid <= 0 || pid == self ||
            pid > std::numeric_limits<pid_t>::max())
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        ::unlink((folder + "/" + std::string(n)).c_str());
    }
    ::closedir(d);
}

// Opens the temporary file of a pending replacement for writing: unnamed in
// the folder of the channel's file where the system allows it, so that a run
// killed before the commit leaves nothing behind, else under `ch.name`.
// Returns the descriptor, or -1 with errno set.
int open_temporary(Channel& ch) {
#ifdef O_TMPFILE
    // The unnamed file is linked through /proc at the commit.
    if (table().unnamed_temporaries && ::access("/proc/self/fd", X_OK) == 0) {
        const int fd = ::open(folder_of(ch.target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ch.temp_unnamed = true;
            return fd;
        }
        // A folder whose file system has no unnamed files: a named one.
    }
#endif
    const int fd = ::open(ch.name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd >= 0) ch.temp_named = true;
    return fd;
}

// Gives the unnamed temporary file open on fd the name `name`.
int link_temporary(int fd, const std::string& name) {
    ::unlink(name.c_str());  // only a leftover of a process of the same number
    if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    return errno;
}

// The file that a write through `path` lands in: symbolic links followed,
// also a last one to a file not made yet. A name that is no link, or a link
// that cannot be read or goes round in circles, stands for itself.
std::string through_links(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat lb {};
        if (::lstat(path.c_str(), &lb) != 0 || !S_ISLNK(lb.st_mode)) return path;
        char dest[4096];
        const ssize_t n = ::readlink(path.c_str(), dest, sizeof dest);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof dest) return path;
        std::string next(dest, static_cast<std::size_t>(n));
        if (next.front() != '/') next = folder_of(path) + "/" + next;
        path = std::move(next);
    }
    return path;
}

void check_form(Channel& ch, Form form) {
    if (ch.form_known) {
        if (ch.form != form)
            fail_ch(ch, form == Form::Formatted ? "formatted transfer on a channel of unformatted records"
                                                : "unformatted transfer on a channel of formatted records");
        return;
    }
    ch.form = form;
    ch.form_known = true;
}

// Opens the channel's file for reading: any file that opens for reading (a
// FIFO or a device too, such as a run script's <(...)) except a folder.
void open_for_read(Channel& ch) {
    std::FILE* fp = std::fopen(ch.name.c_str(), "rb");
    if (fp == nullptr) fail_errno(ch, "cannot open for reading", errno);
    struct stat st {};
    if (::fstat(::fileno(fp), &st) != 0) {
        const int err = errno;
        std::fclose(fp);
        fail_errno(ch, "cannot open for reading", err);
    }
    if (S_ISDIR(st.st_mode)) {
        std::fclose(fp);
        fail_ch(ch, "cannot open for reading: Is a directory");
    }
    ch.fp = fp;
    ch.owns_fp = true;
    ch.mode = Mode::Reading;
    ch.records = 0;
    ch.text.reset();
}

// Makes the channel ready for a read of the given form.
void begin_read(Channel& ch, Form form) {
    check_form(ch, form);
    if (ch.memory) {
        if (form == Form::Formatted && !ch.text) ch.text.emplace(TextIn::from_string(std::move(ch.mem), ch.desc));
        return;
    }
    if (ch.sink != nullptr) fail_ch(ch, "cannot be read: its output is being collected");
    if (ch.mode == Mode::Writing) {
        if (is_std(ch)) fail_ch(ch, "cannot be read");
        // Sequential files end after the last record written.
        fail_rec(ch, ch.records + 1, "end of file (read after write without a rewind)");
    }
    if (ch.mode == Mode::Idle) open_for_read(ch);
    if (form == Form::Formatted && !ch.text) ch.text.emplace(ch.fp, ch.desc);
}

// Makes the channel ready for a write of the given form.
void begin_write(Channel& ch, Form form) {
    check_form(ch, form);
    if (ch.sink != nullptr) {
        if (ch.sink_restart) {
            ch.sink->clear();
            ch.sink_restart = false;
        }
        ch.mode = Mode::Writing;
        return;
    }
    if (ch.mode == Mode::Writing) return;
    if (ch.memory || is_std(ch)) fail_ch(ch, "cannot be written");
    if (ch.mode == Mode::Idle && !ch.target.empty()) {
        // The first write of a pending replacement opens its temporary file.
        const int fd = open_temporary(ch);
        if (fd < 0) fail_errno(ch, "cannot open for writing", errno);
        std::FILE* fp = ::fdopen(fd, "wb");
        if (fp == nullptr) {
            const int err = errno;
            ::close(fd);
            fail_errno(ch, "cannot open for writing", err);
        }
        ch.fp = fp;
    } else if (ch.mode == Mode::Idle) {
        // The first write after connection or rewind replaces the file.
        std::FILE* fp = std::fopen(ch.name.c_str(), "wb");
        if (fp == nullptr) fail_errno(ch, "cannot open for writing", errno);
        ch.fp = fp;
    } else {
        // A write after reads continues after the last record read and
        // drops the rest of the file.
        const off_t pos = ::ftello(ch.fp);
        if (pos < 0) fail_errno(ch, "cannot position for writing", errno);
        std::fclose(ch.fp);
        ch.fp = nullptr;
        ch.text.reset();
        ch.mode = Mode::Idle;
        const int fd = ::open(ch.name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) fail_errno(ch, "cannot open for writing", errno);
        if (::ftruncate(fd, pos) != 0 || ::lseek(fd, pos, SEEK_SET) != pos) {
            const int err = errno;
            ::close(fd);
            fail_errno(ch, "cannot position for writing", err);
        }
        std::FILE* fp = ::fdopen(fd, "wb");
        if (fp == nullptr) {
            const int err = errno;
            ::close(fd);
            fail_errno(ch, "cannot open for writing", err);
        }
        ch.fp = fp;
    }
    ch.owns_fp = true;
    std::setvbuf(ch.fp, nullptr, _IOFBF, 1 << 16);
    ch.mode = Mode::Writing;
}

void put(Channel& ch, const void* data, std::size_t n) {
    if (n == 0) return;
    if (ch.sink != nullptr) {
        ch.sink->append(static_cast<const char*>(data), n);
        return;
    }
    if (std::fwrite(data, 1, n, ch.fp) != n) fail_errno(ch, "write failed", errno);
}

// Bytes of an unformatted record: reads up to n bytes, returns how many came.
std::size_t get_bytes(Channel& ch, void* dst, std::size_t n) {
    if (ch.memory) {
        const std::size_t k = std::min(n, ch.mem.size() - std::min(ch.mem_pos, ch.mem.size()));
        if (k > 0) std::memcpy(dst, ch.mem.data() + ch.mem_pos, k);
        ch.mem_pos += k;
        return k;
    }
    const std::size_t k = std::fread(dst, 1, n, ch.fp);
    if (k < n && std::ferror(ch.fp)) fail_errno(ch, "read failed", errno);
    return k;
}

// Passes over n bytes; false when the file ends first (for files the end
// shows at the next read, which the trailing record marker always makes).
bool skip_bytes(Channel& ch, std::size_t n) {
    if (n == 0) return true;
    if (ch.memory) {
        if (ch.mem.size() - std::min(ch.mem_pos, ch.mem.size()) < n) return false;
        ch.mem_pos += n;
        return true;
    }
    if (::fseeko(ch.fp, static_cast<off_t>(n), SEEK_CUR) == 0) return true;
    if (errno != ESPIPE) fail_errno(ch, "read failed", errno);
    // A pipe cannot seek: read the bytes and drop them.
    char drop[4096];
    while (n > 0) {
        const std::size_t k = get_bytes(ch, drop, std::min(n, sizeof drop));
        if (k == 0) return false;
        n -= k;
    }
    return true;
}

void marker_bytes(std::uint32_t v, unsigned char (&m)[4]) {
    for (int k = 0; k < 4; ++k) m[k] = static_cast<unsigned char>((v >> (8 * k)) & 0xffu);
}
std::int32_t marker_value(const unsigned char (&m)[4]) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | m[k];
    return static_cast<std::int32_t>(v);
}

// Hands everything written so far to the system; `strict` as in close_file.
void flush_all(bool strict) {
    for (auto& [unit, ch] : table().channels)
        if (ch->fp != nullptr && ch->mode == Mode::Writing && std::fflush(ch->fp) != 0 && strict)
            fail_errno(*ch, "write failed", errno);
    if (std::fflush(stdout) != 0 && strict) die({describe_unit(kStdout), ": write failed: ", std::strerror(errno)});
}

// Length of the valid UTF-8 sequence of more than one byte at the start of
// s, 0 when there is none.
std::size_t utf8_sequence(std::string_view s) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const auto cont = [&](std::size_t k) { return k < s.size() && (b(k) & 0xc0u) == 0x80u; };
    const unsigned char c = b(0);
    if (c >= 0xc2 && c <= 0xdf) return cont(1) ? 2 : 0;
    if (c >= 0xe0 && c <= 0xef) {
        if (!cont(1) || !cont(2)) return 0;
        if (c == 0xe0 && b(1) < 0xa0) return 0;   // overlong
        if (c == 0xed && b(1) >= 0xa0) return 0;  // surrogates
        return 3;
    }
    if (c >= 0xf0 && c <= 0xf4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        if (c == 0xf0 && b(1) < 0x90) return 0;   // overlong
        if (c == 0xf4 && b(1) >= 0x90) return 0;  // beyond U+10FFFF
        return 4;
    }
    return 0;
}

// Writes a piece of a report so that it stays one readable line: printable
// characters and valid UTF-8 as they are, every other byte (control
// characters, NUL, bytes of invalid UTF-8) as \xhh.
void write_readable(std::string_view s) {
    std::size_t k = 0;
    while (k < s.size()) {
        std::size_t e = k;
        while (e < s.size()) {
            const unsigned char c = static_cast<unsigned char>(s[e]);
            if (c >= 0x20 && c < 0x7f) {
                ++e;
            } else if (const std::size_t n = c >= 0x80 ? utf8_sequence(s.substr(e)) : 0; n > 0) {
                e += n;
            } else {
                break;
            }
        }
        std::fwrite(s.data() + k, 1, e - k, stderr);
        if (e == s.size()) break;
        static constexpr char hex[] = "0123456789abcdef";
        const unsigned char c = static_cast<unsigned char>(s[e]);
        const char esc[4] = {'\\', 'x', hex[c >> 4], hex[c & 0xfu]};
        std::fwrite(esc, 1, sizeof esc, stderr);
        k = e + 1;
    }
}

void die(std::initializer_list<std::string_view> pieces) {
    Table& t = table();
    const bool first = !t.failing;
    t.failing = true;
    if (first) flush_all(false);
    static constexpr std::string_view head = "icesheet: ";
    std::fwrite(head.data(), 1, head.size(), stderr);
    for (const std::string_view p : pieces) write_readable(p);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    // Only now: the pieces may be the names of the channels whose pending
    // replacements go.
    if (first)
        for (auto& [unit, ch] : t.channels) abandon_replace(*ch);
    std::exit(2);
}

// Runs one operation of the layer; an exception from inside (running out of
// memory while building a long record, say) ends the run with a report
// instead of escaping into the model.
template <typename F>
void guarded(int unit, F&& f) {
    try {
        f();
    } catch (const std::bad_alloc&) {
        die({"channel ", Num(unit).view(), ": out of memory"});
    } catch (const std::exception& e) {
        die({"channel ", Num(unit).view(), ": ", e.what()});
    } catch (...) {
        die({"channel ", Num(unit).view(), ": unexpected failure"});
    }
}

void write_text(int unit, const std::string& text) {
    Channel& ch = channel(unit);
    begin_write(ch, Form::Formatted);
    put(ch, text.data(), text.size());
}

}  // namespace

ReplaceWay replace_way(bool exists, mode_t mode, bool writable) {
    if (!exists) return ReplaceWay::Rename;
    if (S_ISDIR(mode)) return ReplaceWay::Refuse;
    if (!S_ISREG(mode)) return ReplaceWay::InPlace;
    return writable ? ReplaceWay::Rename : ReplaceWay::Refuse;
}

void open_old(int unit, std::string_view name, Form form) {
    guarded(unit, [&] {
        std::size_t n = name.size();
        while (n > 0 && name[n - 1] == ' ') --n;
        name = name.substr(0, n);
        if (find(unit) != nullptr) close(unit);
        if (unit < 0) die({"channel ", Num(unit).view(), ": not a valid channel number"});
        if (name.empty()) die({"channel ", Num(unit).view(), ": open of an existing file: no file name given"});
        auto ch = std::make_unique<Channel>();
        ch->unit = unit;
        ch->name = std::string(name);
        ch->desc = describe_file(name, unit);
        ch->form = form;
        ch->form_known = true;
        if (name.find('\0') != std::string_view::npos) fail_ch(*ch, "cannot open: the name holds a NUL character");
        open_for_read(*ch);
        table().channels[unit] = std::move(ch);
    });
}

void close(int unit) {
    guarded(unit, [&] {
        Channel* ch = find(unit);
        if (ch == nullptr) return;
        abandon_replace(*ch);
        close_file(*ch, true);
        table().channels.erase(unit);
    });
}

std::string file_name(int unit) {
    std::string out;
    guarded(unit, [&] {
        const Channel* ch = find(unit);
        if (ch == nullptr || unit == kStdin || unit == kStdout) return;
        // During a replacement `name` is the temporary file; report the real one.
        out = ch->target.empty() ? ch->name : ch->target;
    });
    return out;
}

void rewind(int unit) {
    guarded(unit, [&] {
        Channel* ch = find(unit);
        if (ch == nullptr) return;
        ch->records = 0;
        if (ch->memory) {
            ch->mem_pos = 0;
            if (ch->text) ch->text->rewind();
        } else if (ch->sink != nullptr) {
            if (ch->mode == Mode::Writing) ch->sink_restart = true;
        } else if (!is_std(*ch)) {
            close_file(*ch, true);
        }
    });
}

void flush(int unit) {
    guarded(unit, [&] {
        Channel* ch = find(unit);
        if (ch == nullptr) {
            if (unit == kStdout) std::fflush(stdout);
            return;
        }
        if (ch->mode != Mode::Writing || ch->fp == nullptr) return;
        if (std::fflush(ch->fp) != 0) fail_errno(*ch, "write failed", errno);
        if (is_std(*ch)) return;
        // Devices and pipes have nothing to sync; real write errors count.
        if (::fsync(::fileno(ch->fp)) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
            fail_errno(*ch, "flush to disk failed", errno);
    });
}

void write_fmt(int unit, std::string_view fmt, std::span<const Out> items) {
    guarded(unit, [&] {
        std::string& s = table().scratch;
        s.clear();
        format_write(s, fmt, items);
        write_text(unit, s);
    });
}
void write_fmt(int unit, std::string_view fmt, std::initializer_list<Out> items) {
    write_fmt(unit, fmt, std::span<const Out>(items.begin(), items.size()));
}

void write_list(int unit, std::span<const Out> items) {
    guarded(unit, [&] {
        std::string& s = table().scratch;
        s.clear();
        list_write(s, items);
        write_text(unit, s);
    });
}
void write_list(int unit, std::initializer_list<Out> items) {
    write_list(unit, std::span<const Out>(items.begin(), items.size()));
}

void read_list(int unit, std::span<const In> items) {
    guarded(unit, [&] {
        Channel& ch = channel(unit);
        begin_read(ch, Form::Formatted);
        list_read(*ch.text, items);
    });
}
void read_list(int unit, std::initializer_list<In> items) {
    read_list(unit, std::span<const In>(items.begin(), items.size()));
}

void read_fmt(int unit, std::string_view fmt, std::span<const In> items) {
    guarded(unit, [&] {
        Channel& ch = channel(unit);
        begin_read(ch, Form::Formatted);
        format_read(*ch.text, fmt, items);
    });
}
void read_fmt(int unit, std::string_view fmt, std::initializer_list<In> items) {
    read_fmt(unit, fmt, std::span<const In>(items.begin(), items.size()));
}

int read_list_status(int unit, std::span<const In> items) {
    int status = kIoOk;
    guarded(unit, [&] {
        Channel& ch = channel(unit);
        begin_read(ch, Form::Formatted);
        TextIn& in = *ch.text;
        status = in.status_read([&] { list_read(in, items); });
    });
    return status;
}
int read_list_status(int unit, std::initializer_list<In> items) {
    return read_list_status(unit, std::span<const In>(items.begin(), items.size()));
}

int read_fmt_status(int unit, std::string_view fmt, std::span<const In> items) {
    int status = kIoOk;
    guarded(unit, [&] {
        Channel& ch = channel(unit);
        begin_read(ch, Form::Formatted);
        TextIn& in = *ch.text;
        status = in.status_read([&] { format_read(in, fmt, items); });
    });
    return status;
}
int read_fmt_status(int unit, std::string_view fmt, std::initializer_list<In> items) {
    return read_fmt_status(unit, fmt, std::span<const In>(items.begin(), items.size()));
}

void write_unf(int unit, std::initializer_list<std::span<const std::byte>> parts) {
    guarded(unit, [&] {
        std::size_t total = 0;
        for (const auto& p : parts) total += p.size();
        Channel& ch = channel(unit);
        if (total > 0x7fffffffu) fail_rec(ch, ch.records + 1, "record too long for its length markers");
        begin_write(ch, Form::Unformatted);
        unsigned char m[4];
        marker_bytes(static_cast<std::uint32_t>(total), m);
        put(ch, m, 4);
        for (const auto& p : parts) put(ch, p.data(), p.size());
        put(ch, m, 4);
        ++ch.records;
    });
}

void read_unf(int unit, std::initializer_list<std::span<std::byte>> parts) {
    guarded(unit, [&] {
        Channel& ch = channel(unit);
        begin_read(ch, Form::Unformatted);
        const long rec = ch.records + 1;
        unsigned char m[4];
        const std::size_t got = get_bytes(ch, m, 4);
        if (got == 0) fail_rec(ch, rec, "end of file");
        if (got < 4) fail_rec(ch, rec, "end of file inside the record's length marker");
        const std::int32_t len = marker_value(m);
        if (len < 0) die({ch.desc, ", record ", Num(rec).view(), ": corrupt length marker ", Num(len).view()});
        std::size_t need = 0;
        for (const auto& p : parts) need += p.size();
        if (need > static_cast<std::size_t>(len))
            die({ch.desc, ", record ", Num(rec).view(), ": record too short: it holds ", Num(len).view(),
                 " bytes, the read needs ", Num(static_cast<long long>(need)).view()});
        for (const auto& p : parts)
            if (get_bytes(ch, p.data(), p.size()) < p.size()) fail_rec(ch, rec, "end of file inside the record");
        if (!skip_bytes(ch, static_cast<std::size_t>(len) - need)) fail_rec(ch, rec, "end of file inside the record");
        unsigned char t[4];
        if (get_bytes(ch, t, 4) < 4) fail_rec(ch, rec, "end of file inside the record");
        const std::int32_t tail = marker_value(t);
        if (tail != len)
            die({ch.desc, ", record ", Num(rec).view(), ": corrupt length markers: ", Num(len).view(), " before and ",
                 Num(tail).view(), " after the record"});
        ch.records = rec;
    });
}

bool at_end(int unit) {
    bool end = false;
    guarded(unit, [&] {
        Channel& ch = channel(unit);
        // A sequential file ends after the last record written.
        if (ch.mode == Mode::Writing && ch.sink == nullptr && !is_std(ch)) {
            end = true;
            return;
        }
        begin_read(ch, Form::Unformatted);
        if (ch.memory) {
            end = ch.mem_pos >= ch.mem.size();
            return;
        }
        const int c = std::fgetc(ch.fp);
        if (c == EOF) {
            if (std::ferror(ch.fp)) fail_errno(ch, "read failed", errno);
            end = true;
            return;
        }
        std::ungetc(c, ch.fp);
    });
    return end;
}

namespace {

// How a replacement of the file at `real` (links followed) would go now;
// `err` is the reason of a refusal.
ReplaceWay way_for(const std::string& real, int& err) {
    struct stat sb {};
    const bool exists = ::stat(real.c_str(), &sb) == 0;
    err = 0;
    if (exists && S_ISDIR(sb.st_mode)) err = EISDIR;
    else if (exists && ::faccessat(AT_FDCWD, real.c_str(), W_OK, AT_EACCESS) != 0) err = errno;
    return replace_way(exists, sb.st_mode, exists && err == 0);
}

}  // namespace

void replace_begin(int unit) {
    guarded(unit, [&] {
        Channel& ch = channel(unit);
        ch.records = 0;
        if (ch.sink != nullptr) {
            if (ch.mode == Mode::Writing) ch.sink_restart = true;
            return;
        }
        if (ch.memory || is_std(ch)) fail_ch(ch, "cannot be replaced");
        abandon_replace(ch);
        close_file(ch, true);
        // Through a link the file it names is replaced, not the link, and the
        // temporary file goes beside that file.
        std::string real = through_links(ch.name);
        int err = 0;
        switch (way_for(real, err)) {
            case ReplaceWay::InPlace:
                // The channel waits at its start: the next write opens the
                // file itself as an overwrite does.
                return;
            case ReplaceWay::Refuse:
                fail_errno(ch, "cannot write", err);
            case ReplaceWay::Rename:
                break;
        }
        remove_stale_temporaries(real);
        ch.target = std::move(real);
        ch.name = temporary_of(ch.target);
        ch.target_desc = ch.desc;
        ch.desc = describe_file(ch.name, unit);
        ch.desc.insert(ch.desc.size() - 1, ", temporary file of '" + ch.target + "'");
    });
}

void replace_commit(int unit) {
    guarded(unit, [&] {
        Channel* found = find(unit);
        if (found == nullptr) return;
        Channel& ch = *found;
        if (ch.target.empty()) {
            // Written in place (or nothing pending): hand it to the system.
            if (ch.fp != nullptr && ch.mode == Mode::Writing && ch.owns_fp && std::fflush(ch.fp) != 0)
                fail_errno(ch, "write failed", errno);
            return;
        }
        if (ch.fp == nullptr) {
            // Nothing was written since replace_begin: the file stays as it was.
            end_replace(ch);
            return;
        }
        if (std::fflush(ch.fp) != 0) fail_errno(ch, "write failed", errno);
        const int fd = ::fileno(ch.fp);
        // The new file takes the access rights of the one it replaces, as an
        // overwrite in place would leave them.
        struct stat old {};
        if (::stat(ch.target.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0)
            fail_errno(ch, "cannot set the access rights of the new file", errno);
        if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
            fail_errno(ch, "flush to disk failed", errno);
        if (ch.temp_unnamed) {
            // Named only now that it is whole, under this process's name.
            if (const int err = link_temporary(fd, ch.name); err != 0) fail_errno(ch, "cannot name the new file", err);
            ch.temp_unnamed = false;
            ch.temp_named = true;
        }
        if (::rename(ch.name.c_str(), ch.target.c_str()) != 0) fail_errno(ch, "cannot replace the file", errno);
        ch.temp_named = false;
        end_replace(ch);
        if (const int err = sync_path(folder_of(ch.name)); err != 0)
            fail_errno(ch, "flush of its folder to disk failed", err);
    });
}

void check_replaceable(int unit) {
    guarded(unit, [&] {
        Channel& ch = channel(unit);
        if (ch.sink != nullptr || ch.memory) return;
        if (is_std(ch)) fail_ch(ch, "cannot be replaced");
        const std::string& own = ch.target.empty() ? ch.name : ch.target;
        const std::string& own_desc = ch.target.empty() ? ch.desc : ch.target_desc;
        const std::string real = through_links(own);
        int err = 0;
        switch (way_for(real, err)) {
            case ReplaceWay::InPlace:
                return;
            case ReplaceWay::Refuse:
                die({own_desc, ": cannot write: ", std::strerror(err)});
            case ReplaceWay::Rename:
                break;
        }
        // A temporary file as a replacement makes it, removed at once.
        Channel probe;
        probe.target = real;
        probe.name = temporary_of(real);
        const int fd = open_temporary(probe);
        if (fd < 0) die({own_desc, ": cannot be created or replaced: ", std::strerror(errno)});
        ::close(fd);
        if (probe.temp_named) ::unlink(probe.name.c_str());
    });
}

void close_all() {
    guarded(kStdout, [&] {
        auto& m = table().channels;
        for (auto it = m.begin(); it != m.end();) {
            Channel& ch = *it->second;
            if (it->first == kStdin || it->first == kStdout || ch.sink != nullptr || ch.memory) {
                ++it;
                continue;
            }
            abandon_replace(ch);
            close_file(ch, true);
            it = m.erase(it);
        }
        if (std::fflush(stdout) != 0) die({describe_unit(kStdout), ": write failed: ", std::strerror(errno)});
    });
}

std::string connect_name(int unit) {
    std::string out;
    guarded(unit, [&] {
        if (unit == kStdin || unit == kStdout || unit < 0) return;
        const Channel* ch = find(unit);
        if (ch == nullptr) out = implicit_name(unit);
        else out = ch->target.empty() ? ch->name : ch->target;
    });
    return out;
}

void set_unnamed_temporaries(bool on) { table().unnamed_temporaries = on; }

void stop(int code) {
    for (auto& [unit, ch] : table().channels) abandon_replace(*ch);
    if (code == 0) {
        for (auto& [unit, ch] : table().channels) close_file(*ch, true);
        table().channels.clear();
        flush_all(true);
        std::exit(0);
    }
    flush_all(false);
    std::exit(((code % 256) + 256) % 256);
}

void fail(std::string_view message) { die({message}); }

double cpu_time() {
    struct rusage ru {};
    if (::getrusage(RUSAGE_SELF, &ru) != 0) return 0.0;
    return static_cast<double>(ru.ru_utime.tv_sec) + static_cast<double>(ru.ru_utime.tv_usec) * 1e-6 +
           static_cast<double>(ru.ru_stime.tv_sec) + static_cast<double>(ru.ru_stime.tv_usec) * 1e-6;
}

void set_flush_to_zero() {
#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))
    // FTZ (bit 15): subnormal results become zero; DAZ (bit 6): subnormal
    // operands are read as zero.
    _mm_setcsr(_mm_getcsr() | 0x8040u);
#elif defined(__aarch64__)
    // FZ (bit 24) of FPCR covers both on this architecture.
    std::uint64_t fpcr = 0;
    asm volatile("mrs %0, fpcr" : "=r"(fpcr));
    fpcr |= (1ull << 24);
    asm volatile("msr fpcr, %0" : : "r"(fpcr));
#endif
}

void attach_input_text(int unit, std::string text, std::string name) {
    guarded(unit, [&] {
        if (find(unit) != nullptr) close(unit);
        auto ch = std::make_unique<Channel>();
        ch->unit = unit;
        ch->name = std::move(name);
        ch->desc = describe_file(ch->name, unit);
        ch->memory = true;
        ch->mem = std::move(text);
        ch->mode = Mode::Reading;
        table().channels[unit] = std::move(ch);
    });
}

void capture_output(int unit, std::string* sink) {
    guarded(unit, [&] {
        if (find(unit) != nullptr) close(unit);
        if (sink == nullptr) return;
        auto ch = std::make_unique<Channel>();
        ch->unit = unit;
        ch->desc = describe_unit(unit);
        ch->sink = sink;
        table().channels[unit] = std::move(ch);
    });
}

void reset() {
    Table& t = table();
    for (auto& [unit, ch] : t.channels) {
        abandon_replace(*ch);
        close_file(*ch, false);
    }
    t.channels.clear();
    t.failing = false;
    t.unnamed_temporaries = true;
    std::fflush(stdout);
    std::clearerr(stdin);
}

}  // namespace fio
