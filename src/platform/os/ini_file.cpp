/*
 * Reads, edits and writes INI settings kept as a list of sections, the first of which is unnamed
 * and holds the lines before any header. Parse and Load fill that list line by line, Get, Set and
 * AddComment find sections and keys by name with ASCII case ignored, and ToText turns the list
 * back into text. Save and SaveNew both write that text through WriteTemp into a fresh file beside
 * the target, then either rename it over the target or link it to a name that must not exist yet.
 */
#include "os/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <strings.h>

#include "os/random.h"

namespace vendarim::os {
namespace {

// Also drops a trailing carriage return, so files with CRLF line endings read like LF ones.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  // The sizes are compared first, so comparing a.size() bytes covers both views whole; "Key" and
  // "KEY" match, "Key" and "Keys" do not.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

Result<IniFile> IniFile::Parse(std::string_view text) {
  IniFile ini;
  int number = 0;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view raw = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    ++number;
    std::string_view line = Trim(raw);
    if (line.empty() || line.front() == ';' || line.front() == '#') {
      // Comments and blank lines join the latest section, which always exists because sections_
      // starts with the unnamed top part.
      ini.sections_.back().lines.push_back({"", std::string(line)});
      continue;
    }
    if (line.front() == '[') {
      if (line.back() != ']') {
        return InvalidArgument("line " + std::to_string(number) +
                               ": section name without ']'");
      }
      std::string name(Trim(line.substr(1, line.size() - 2)));
      // Earlier versions wrote the header comments under a "[]" line: read
      // it as the lines before the first section.
      if (name.empty() && ini.sections_.size() == 1) continue;
      ini.sections_.push_back({std::move(name), {}});
      continue;
    }
    // The first '=' splits the line, so "url = a=b" gives the key url and the value a=b.
    auto eq = line.find('=');
    if (eq == std::string_view::npos || Trim(line.substr(0, eq)).empty()) {
      return InvalidArgument("line " + std::to_string(number) +
                             ": expected key = value");
    }
    if (ini.sections_.size() == 1) {
      return InvalidArgument("line " + std::to_string(number) +
                             ": setting outside a section");
    }
    ini.sections_.back().lines.push_back(
        {std::string(Trim(line.substr(0, eq))), std::string(Trim(line.substr(eq + 1)))});
  }
  return ini;
}

Result<IniFile> IniFile::Load(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return NotFound(path);
    return ErrnoStatus("open " + path, errno);
  }
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof(buf));
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      close(fd);
      return ErrnoStatus("read " + path, err);
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  auto parsed = Parse(text);
  if (!parsed.ok()) return InvalidArgument(path + ": " + parsed.status().message());
  return parsed;
}

IniFile::Section* IniFile::FindSection(std::string_view name) {
  // Starts at 1 so the unnamed top part is never found by name; with duplicate headers the first
  // one wins.
  for (size_t i = 1; i < sections_.size(); ++i) {
    if (SameName(sections_[i].name, name)) return &sections_[i];
  }
  return nullptr;
}

const IniFile::Section* IniFile::FindSection(std::string_view name) const {
  return const_cast<IniFile*>(this)->FindSection(name);
}

std::optional<std::string> IniFile::Get(std::string_view section,
                                        std::string_view key) const {
  const Section* s = FindSection(section);
  if (s == nullptr) return std::nullopt;
  for (const Line& l : s->lines) {
    // Comment and blank lines have an empty key and are skipped; the first matching key gives the
    // value.
    if (!l.key.empty() && SameName(l.key, key)) return l.value;
  }
  return std::nullopt;
}

std::string IniFile::GetOr(std::string_view section, std::string_view key,
                           std::string_view fallback) const {
  auto v = Get(section, key);
  return v ? *v : std::string(fallback);
}

void IniFile::Set(std::string_view section, std::string_view key,
                  std::string_view value) {
  Section* s = FindSection(section);
  if (s == nullptr) {
    sections_.push_back({std::string(section), {}});
    s = &sections_.back();
  }
  for (Line& l : s->lines) {
    if (!l.key.empty() && SameName(l.key, key)) {
      l.value = std::string(value);
      return;
    }
  }
  s->lines.push_back({std::string(key), std::string(value)});
}

void IniFile::AddComment(std::string_view section, std::string_view comment) {
  // An empty name goes straight to the top part, since FindSection never returns it.
  Section* s = section.empty() ? &sections_.front() : FindSection(section);
  if (s == nullptr) {
    sections_.push_back({std::string(section), {}});
    s = &sections_.back();
  }
  s->lines.push_back({"", "; " + std::string(comment)});
}

std::string IniFile::ToText() const {
  std::string out;
  for (size_t i = 0; i < sections_.size(); ++i) {
    const Section& s = sections_[i];
    // The top part gets no header, and a blank line goes before a header only when text came
    // before it, so a file without top comments starts with its first header.
    if (i > 0) {
      if (!out.empty()) out += '\n';
      out += "[" + s.name + "]\n";
    }
    for (const Line& l : s.lines) {
      if (l.key.empty()) {
        // Blank lines are regenerated between sections; keep only comments.
        if (!l.value.empty()) out += l.value + "\n";
      } else {
        out += l.key + " = " + l.value + "\n";
      }
    }
  }
  return out;
}

Status IniFile::WriteTemp(const std::string& path, unsigned mode,
                          std::string* temp) const {
  auto suffix = RandomUpperLetters(8);
  if (!suffix.ok()) return suffix.status();
  *temp = path + ".new-" + *suffix;
  // O_EXCL makes a clash with an existing name fail instead of overwriting it; the file starts at
  // 0600 and the fchmod below gives it exactly `mode`, which the umask cannot narrow.
  int fd = open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return ErrnoStatus("create " + *temp, errno);
  std::string text = ToText();
  const char* p = text.data();
  size_t left = text.size();
  Status st;
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      st = ErrnoStatus("write " + *temp, errno);
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (st.ok() && fchmod(fd, mode) != 0) st = ErrnoStatus("chmod " + *temp, errno);
  // Flushed before the caller renames or links it, so the final name is not given to data still
  // held only in memory.
  if (st.ok() && fsync(fd) != 0) st = ErrnoStatus("fsync " + *temp, errno);
  if (close(fd) != 0 && st.ok()) st = ErrnoStatus("close " + *temp, errno);
  // Any failure removes the half-made temporary; the first error met is the one returned.
  if (!st.ok()) unlink(temp->c_str());
  return st;
}

Status IniFile::Save(const std::string& path, unsigned mode) const {
  std::string temp;
  VND_RETURN_IF_ERROR(WriteTemp(path, mode, &temp));
  if (rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    unlink(temp.c_str());
    return ErrnoStatus("rename " + temp, err);
  }
  return Status::Ok();
}

Status IniFile::SaveNew(const std::string& path, unsigned mode) const {
  std::string temp;
  VND_RETURN_IF_ERROR(WriteTemp(path, mode, &temp));
  int rc = link(temp.c_str(), path.c_str());
  // errno is read before unlink can change it; the temporary name goes whether or not the link was
  // made, leaving the file only under path.
  int err = errno;
  unlink(temp.c_str());
  if (rc != 0) {
    // link refuses a name that exists, so a file another process made first is left untouched.
    if (err == EEXIST) return AlreadyExists(path);
    return ErrnoStatus("link " + path, err);
  }
  return Status::Ok();
}

}  // namespace vendarim::os
