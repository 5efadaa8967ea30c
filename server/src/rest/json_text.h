#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace veltrano::rest {

// Appends `s` as a JSON string, escaped byte for byte as SQLite's JSON functions escape it, so
// answers read the same whichever side built them.
void append_json_string(std::string& out, std::string_view s);

// JSON text written in place, for answers of many rows: room is made once per piece and the
// bytes copied straight in. Its storage keeps its size from one answer to the next (clear
// starts over without giving it back).
class json_sink {
 public:
  void clear() { end_ = 0; }
  std::size_t size() const { return end_; }
  std::string_view view() const { return {data_.data(), end_}; }
  // Gives the storage back when it grew past `most` bytes.
  void release_above(std::size_t most);

  void put(char c) {
    *room(1) = c;
    ++end_;
  }
  void put(std::string_view s) {
    std::memcpy(room(s.size()), s.data(), s.size());
    end_ += s.size();
  }
  // `s` as a JSON string, as append_json_string writes it.
  void put_string(std::string_view s);
  void put_integer(long long n);

 private:
  char* room(std::size_t n) {
    if (data_.size() - end_ < n) grow(n);
    return data_.data() + end_;
  }
  void grow(std::size_t n);

  std::string data_;  // bytes past end_ are room, not text
  std::size_t end_ = 0;
};

}  // namespace veltrano::rest
