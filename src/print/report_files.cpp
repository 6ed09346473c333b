#include "print/report_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/cp850.h"
#include "base/date.h"
#include "base/text.h"
#include "dbf/file_io.h"
#include "os/files.h"
#include "print/engine_spool.h"
#include "print/markup.h"
#include "ui/paths.h"

namespace vendarim::print {
namespace {

using namespace vendarim::literals;

constexpr char kFolderName[] = "RELATORIOS";
constexpr size_t kTitleLines = 200;
// A report's name fits one row of an 80-column screen whole: the title,
// "_YYYY-MM-DD_HH-MM-SS" (20), a "_nnn" of a name that was taken (at most
// 4) and ".PDF" (4).
constexpr size_t kNameWidth = 80;
constexpr size_t kStemTitle = kNameWidth - 20 - 4 - 4;

std::string& Declared() {
  static std::string title;
  return title;
}

// The plain letter of an accented capital of code page 850 (the text is
// upper-cased first); 0 for any other byte.
char PlainLetter(char c) {
  static const struct {
    std::string letters;
    char plain;
  } kGroups[] = {
      {"ÁÀÂÃÄÅ"_cp, 'A'}, {"ÉÈÊË"_cp, 'E'}, {"ÍÌÎÏ"_cp, 'I'},
      {"ÓÒÔÕÖ"_cp, 'O'},  {"ÚÙÛÜ"_cp, 'U'}, {"Ç"_cp, 'C'},
      {"Ñ"_cp, 'N'},
  };
  for (const auto& g : kGroups) {
    if (g.letters.find(c) != std::string::npos) return g.plain;
  }
  return 0;
}

// The data folder itself, as a path that names it ("." without one).
std::string DataFolder() {
  std::string folder = ui::DataFile("");
  return folder.empty() ? "." : folder;
}

}  // namespace

std::string ReportTitle(const std::string& spool_path) {
  auto spool = SpoolFile::Open(spool_path);
  if (!spool.ok()) return "";
  std::string line;
  for (size_t n = 0; n < kTitleLines && (*spool)->Next(&line); ++n) {
    const size_t open = line.find("[B]");
    if (open == std::string::npos) continue;
    const size_t close = line.find("[\\B]", open + 3);
    if (close == std::string::npos) continue;
    return base::AllTrim(UnescapeData(
        CleanTextExportLine(line.substr(open + 3, close - open - 3))));
  }
  return "";
}

void SetDeclaredTitle(std::string title) { Declared() = std::move(title); }

const std::string& DeclaredTitle() { return Declared(); }

bool SpoolHasText(const std::string& spool_path) {
  auto spool = SpoolFile::Open(spool_path);
  if (!spool.ok()) return false;
  std::string line;
  while ((*spool)->Next(&line)) {
    // Objects (a logo, a barcode) print no text of their own; then the
    // other markup goes.
    for (size_t at = line.find("[*"); at != std::string::npos;
         at = line.find("[*", at)) {
      const size_t end = line.find(']', at);
      line.erase(at, end == std::string::npos ? std::string::npos
                                              : end - at + 1);
    }
    for (char c : CleanTextExportLine(line)) {
      if (c != ' ' && c != '\f' && c != '\r' && c != kLineStartMarker)
        return true;
    }
  }
  return false;
}

std::string ReportFileStem(std::string_view title, const base::DateTime& when) {
  std::string name;
  bool gap = false;
  bool cut = false;
  for (char c : base::Upper(title)) {
    const char plain = PlainLetter(c);
    const bool kept = plain != 0 || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!kept) {
      gap = !name.empty();
      continue;
    }
    if (name.size() + (gap ? 1 : 0) >= kStemTitle) {
      cut = !gap;  // a word goes on past the room
      break;
    }
    if (gap) name += '_';
    gap = false;
    name += plain != 0 ? plain : c;
  }
  // A title cut inside a word keeps its whole words.
  if (cut) {
    const size_t last_gap = name.rfind('_');
    if (last_gap != std::string::npos) name.resize(last_gap);
  }
  if (name.empty()) name = "RELATORIO";
  const std::string day = base::Dtos(when.date);
  const int seconds = static_cast<int>(when.seconds);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "_%s-%s-%s_%02d-%02d-%02d",
                day.substr(0, 4).c_str(), day.substr(4, 2).c_str(),
                day.substr(6, 2).c_str(), seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return name + stamp;
}

Result<std::string> ReportsFolder() {
  const std::string folder = ui::DataFile(kFolderName);
  if (os::DirectoryExists(folder)) return folder;
  VND_RETURN_IF_ERROR(os::MakeDirectories(folder, 0700));
  // The folder serves the users the data folder serves.
  VND_RETURN_IF_ERROR(dbf::KeepOwnership(DataFolder(), folder));
  return folder;
}

Result<ReportFile> ReportFile::Create(const std::string& stem) {
  VND_ASSIGN_OR_RETURN(std::string folder, ReportsFolder());
  (void)os::RemoveDeadTemporaries(folder, [](std::string_view name) {
    return name.size() > 4 && name.substr(name.size() - 4) == ".PDF";
  });
  VND_ASSIGN_OR_RETURN(os::HeldTemporary temporary,
                       os::HeldTemporary::Create(os::JoinPath(folder, stem + ".PDF")));
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) {
    (void)::fchmod(temporary.fd(), st.st_mode & 0666);
  }
  return ReportFile(folder, stem, std::move(temporary));
}

Result<std::string> ReportFile::Publish() {
  for (int n = 1; n < 1000; ++n) {
    const std::string name =
        stem_ + (n == 1 ? "" : "_" + std::to_string(n)) + ".PDF";
    const std::string target = os::JoinPath(folder_, name);
    // A link never replaces a file that has the name.
    if (::link(path().c_str(), target.c_str()) == 0) {
      temporary_.Discard();  // the temporary's name only; the report stays
      return target;
    }
    if (errno == EEXIST) continue;
    // A file system without hard links: the name is taken when free.
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP &&
        errno != ENOSYS) {
      return ErrnoStatus("link " + target, errno);
    }
    if (os::FileExists(target)) continue;
    VND_RETURN_IF_ERROR(temporary_.Commit(target));
    return target;
  }
  return AlreadyExists("no free report name for " + stem_);
}

}  // namespace vendarim::print
