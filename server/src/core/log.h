#pragma once

#include <string_view>

namespace veltrano::core {

// Lines go to standard error, one write each so threads never interleave inside a line.
// Callers never pass secrets, tokens, query strings or headers.
void log_info(std::string_view line);
void log_error(std::string_view line);

// The access log: one line per request, kept in a buffer of the calling thread and written in
// batches (no system call or shared lock per line), at most about half a second late.
void log_request(std::string_view line);
// Writes every thread's buffered lines now (at shutdown, and before a test reads the log).
void flush_log();

}  // namespace veltrano::core
