#pragma once

#include <link.h>

#include <string>
#include <string_view>
#include <vector>

namespace Snmp::Testing {

/// A shared library of this program's own word size, read as a file and not loaded.
class ElfFile {
 public:
  using Section = ElfW(Shdr);

  explicit ElfFile(std::string const& path);

  /// Raises `std::runtime_error` if there is none.
  Section section(std::string_view name) const;
  std::string contents(Section const& section) const;

  std::string soname() const;
  /// The demangled names of the dynamic symbols that it defines.
  std::vector<std::string> exports() const;

 private:
  template <class T>
  std::vector<T> read(std::size_t offset, std::size_t bytes) const;
  char const* stringAt(std::size_t table, std::size_t offset) const;

  std::string bytes_;
  std::vector<Section> sections_;
  std::size_t sectionNames_;
};

}  // namespace Snmp::Testing
