// The run-time file layer: numbered channels, input files, standard input
// and output, unformatted records, stops, and the processor-time query.
//
// This is the only code of the model that touches files or the console.
// A channel used without being opened by name is connected at first use to
// the file named by the environment variable FORTnn (nn the channel number)
// when that is set and not empty, else to "fort.nn" in the working
// directory. Channel 5 is standard input and channel 6 standard output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "fio/items.hpp"

namespace fio {

inline constexpr int kStdin = 5;
inline constexpr int kStdout = 6;

enum class Form { Formatted, Unformatted };

// Opens an existing file by name on a channel (trailing blanks of the name
// are ignored). A missing file, a folder or a file that
// cannot be read ends the run with the layer's report.
void open_old(int unit, std::string_view name, Form form);
// Disconnects a channel; a later use connects it afresh.
void close(int unit);
// Positions a channel at its start. A channel never used does nothing.
void rewind(int unit);
// Writes out what the channel holds and flushes it to disk. A channel never
// written does nothing.
void flush(int unit);

// Text output.
void write_fmt(int unit, std::string_view fmt, std::span<const Out> items);
void write_fmt(int unit, std::string_view fmt, std::initializer_list<Out> items);
void write_list(int unit, std::span<const Out> items);
void write_list(int unit, std::initializer_list<Out> items);

// Text input.
void read_list(int unit, std::span<const In> items);
void read_list(int unit, std::initializer_list<In> items);
void read_fmt(int unit, std::string_view fmt, std::span<const In> items);
void read_fmt(int unit, std::string_view fmt, std::initializer_list<In> items);

// Text input that reports a status instead of ending the run when the
// record is bad (gfortran's READ with IOSTAT=). The status is kIoOk, or one
// of the codes below, which are the values gfortran gives for the same
// conditions. Items read before the fault keep their new values; after a
// fault the next read starts at the record after the one where it was found.
// Faults of the program rather than of the file (a format that cannot edit
// its items, a channel that cannot be opened or read) still end the run.
inline constexpr int kIoOk = 0;
inline constexpr int kIoEnd = -1;         // the file ended inside the read
inline constexpr int kIoAfterEnd = 5001;  // nothing read: an earlier read met the end of the file
inline constexpr int kIoBadValue = 5010;  // a value that cannot be read as its item's type
inline constexpr int kIoOverflow = 5011;  // an integer too large for its Iw field
int read_list_status(int unit, std::span<const In> items);
int read_list_status(int unit, std::initializer_list<In> items);
int read_fmt_status(int unit, std::string_view fmt, std::span<const In> items);
int read_fmt_status(int unit, std::string_view fmt, std::initializer_list<In> items);

// Unformatted sequential records: each record is framed by 4-byte
// little-endian length markers. A read of fewer bytes than the record holds
// skips the rest; a shorter record or the end of the file ends the run with
// the layer's report.
void write_unf(int unit, std::initializer_list<std::span<const std::byte>> parts);
void read_unf(int unit, std::initializer_list<std::span<std::byte>> parts);
// The name of the file a channel is connected to (as opened, or FORTnn /
// fort.nn); empty for standard input and output and a channel not in use.
std::string file_name(int unit);
// True when the file of an unformatted channel holds no further record (the
// next read_unf would meet the end of the file).
bool at_end(int unit);

// Replacing a channel's file whole. replace_begin rewinds the channel and
// sends its following writes to a temporary file of this process in the
// folder of the channel's file: unnamed until the commit where the system
// allows it (nothing is left when the run is killed), else named
// ".<file>.<pid>.tmp"; the temporary files of processes that no longer run
// are removed, those of running ones are left alone, so that two runs
// replacing the same file never publish each other's. replace_commit writes
// the temporary file out, flushes it to disk, renames it over the channel's
// file and flushes the folder, after which the channel is connected to its
// file again, positioned at its end. Until the commit the channel's file is
// untouched: a run that ends or dies before it (or a close of the channel)
// leaves the previous file whole. The layer's stops and reports remove the
// temporary file. When the channel's file exists and is not a regular file
// (a device, a FIFO) it is written in place instead and never renamed over;
// a folder, or a regular file that the process may not write, is refused
// with the layer's report ("cannot write") before anything is written (see
// fio/replace_way.hpp).
void replace_begin(int unit);
void replace_commit(int unit);
// Checks now, without touching the channel's file, that a replacement of it
// could be made: a device or FIFO to write in place, or a new file that its
// folder takes (a temporary file is made and removed). Ends the run with the
// layer's report otherwise ("cannot write", "cannot be created or replaced").
void check_replaceable(int unit);

// Writes out and closes every channel but standard input and output, and
// writes out standard output; a file that cannot be written ends the run
// with the layer's report. A later use of a channel connects it afresh.
void close_all();

// The file a channel is connected to, or, for a channel not in use, the
// file it would be connected to at its first use (FORTnn / fort.nn); empty
// for standard input and output.
std::string connect_name(int unit);

template <typename T>
std::span<const std::byte> bytes_of(const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    return std::as_bytes(std::span<const T>(&v, 1));
}
template <typename T>
std::span<std::byte> bytes_of(T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    return std::as_writable_bytes(std::span<T>(&v, 1));
}
template <typename T>
std::span<const std::byte> bytes_of(std::span<const T> v) { return std::as_bytes(v); }
template <typename T>
std::span<std::byte> bytes_of(std::span<T> v) { return std::as_writable_bytes(v); }

// Ends the run. Code 0: flush and close every channel, exit status 0. Any
// other code (666 for the model's fatal errors): flush standard output and
// every open channel, exit status code modulo 256.
[[noreturn]] void stop(int code);

// Ends the run for an error the file layer found: one line on standard
// error ("icesheet: " and the message), channels flushed, exit status 2.
[[noreturn]] void fail(std::string_view message);

// Processor time used by the process so far (user plus system), seconds;
// 0.0 when the system refuses the query.
double cpu_time();

// Subnormal results flushed to zero and subnormal operands read as zero,
// for the whole process.
void set_flush_to_zero();

// For tests: feed a channel from a text held in memory (standard input
// included), or collect what a channel writes in a string (standard output
// included; nullptr restores the default), and forget every connection.
void attach_input_text(int unit, std::string text, std::string name);
void capture_output(int unit, std::string* sink);
void reset();

}  // namespace fio
