#pragma once
// A settings file in INI form:
//
//   ; comment
//   [section]
//   key = value
//
// Contract:
//  - Section and key names are compared without regard to ASCII case; values
//    keep their bytes, with blanks around them trimmed. Comment and blank
//    lines are kept in place when the file is written back.
//  - Comments before the first section (AddComment with an empty section
//    name) are written at the top of the file with no section line, so
//    other INI readers accept the file; a "[]" line before the first
//    section, as earlier versions wrote it, is read as that top part.
//  - Parse fails (InvalidArgument naming the line) on a line that is neither
//    a section, an assignment, a comment nor blank, and on an assignment
//    before the first section.
//  - Save writes the whole file beside its final name and renames it over
//    the old one, so a reader sees either the old or the new file, never a
//    half-written one; the file gets exactly `mode` (the umask does not
//    apply).
//  - SaveNew does the same but only when no file of that name exists; when
//    another process created it first it returns AlreadyExists and leaves
//    that file alone (creation is atomic through link(2), also over NFS).
//  - A value may hold secrets: nothing here logs or prints values.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace vendarim::os {

class IniFile {
 public:
  static Result<IniFile> Parse(std::string_view text);
  // NotFound when the file does not exist.
  static Result<IniFile> Load(const std::string& path);

  std::optional<std::string> Get(std::string_view section,
                                 std::string_view key) const;
  std::string GetOr(std::string_view section, std::string_view key,
                    std::string_view fallback) const;
  // Replaces the value, or appends the key at the end of its section (the
  // section is appended when missing).
  void Set(std::string_view section, std::string_view key,
           std::string_view value);
  // Adds a comment line at the end of the section (for files written with
  // explanations for the administrator); an empty section name: the top of
  // the file, before the first section.
  void AddComment(std::string_view section, std::string_view comment);

  std::string ToText() const;
  Status Save(const std::string& path, unsigned mode) const;
  Status SaveNew(const std::string& path, unsigned mode) const;

 private:
  struct Line {
    std::string key;    // empty for a comment or blank line
    std::string value;  // the value, or the whole comment line
  };
  struct Section {
    std::string name;  // empty: lines before the first section
    std::vector<Line> lines;
  };
  Section* FindSection(std::string_view name);
  const Section* FindSection(std::string_view name) const;
  Status WriteTemp(const std::string& path, unsigned mode,
                   std::string* temp) const;

  std::vector<Section> sections_ = {Section{}};
};

}  // namespace vendarim::os
