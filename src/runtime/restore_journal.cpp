/*
 * Makes a restore's file replacement survive interruption by recording the planned moves in a
 * journal and replaying them. WriteRestoreJournal writes the journal under a temporary name,
 * flushes it and renames it into place. CompleteRestoreJournal moves each staged file onto its
 * target or removes the target, flushes the folders, then deletes the journal and the staging
 * folder. FinishPendingRestore runs this under the data folder hold, and RESTAURAPEND offers it as
 * a routine. The step hook is called before the rename and before each move.
 */
#include "runtime/restore_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <set>

#include "runtime/data_folder_hold.h"
#include "os/files.h"
#include "ui/tables.h"

namespace vendarim::runtime {
namespace {

constexpr char kJournal[] = "RESTAURA.JRN";
constexpr char kJournalBeside[] = "RESTAURA.TMP";

std::function<void(int)>& StepHook() {
  static std::function<void(int)> hook;
  return hook;
}

// The loop is needed because write may take only part of the bytes; an interrupted call is
// retried.
Status WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return ErrnoStatus("cannot write the restore journal", errno);
    done += static_cast<size_t>(n);
  }
  return Status::Ok();
}

std::string DataFolderOfAreas() {
  const std::string dir = ui::TheWorkAreas().default_dir();
  return dir.empty() ? "." : dir;
}

}  // namespace

std::string RestoreJournalPath(const std::string& data_folder) {
  return os::JoinPath(data_folder, kJournal);
}

void RemoveFolder(const std::string& dir) {
  // The folder's entries are unlinked first and the folder removed after; a folder that cannot be
  // opened still gets the rmdir attempt.
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      ::unlink((dir + "/" + n).c_str());
    }
    ::closedir(d);
  }
  ::rmdir(dir.c_str());
}

Status SyncFolder(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return ErrnoStatus("cannot open " + dir, errno);
  // Flushing the directory makes renames and unlinks inside it durable, and not only the contents
  // of its files.
  int rc = ::fsync(fd);
  ::close(fd);
  return rc == 0 ? Status::Ok() : ErrnoStatus("cannot flush " + dir, errno);
}

void SetRestoreStepHook(std::function<void(int step)> hook) {
  StepHook() = std::move(hook);
}

void RestoreStep(int step) {
  if (StepHook()) StepHook()(step);
}

Status WriteRestoreJournal(const std::string& data_folder,
                           const std::string& staging,
                           const std::vector<RestoreMove>& moves) {
  // One line for the staging folder, then "staged<TAB>target" per file.
  auto plain = [](const std::string& s) {
    // A tab or line end would break the line format, and an empty name could not be told apart
    // from a removal.
    return !s.empty() && s.find_first_of("\t\n\r") == std::string::npos;
  };
  if (!plain(staging)) return InvalidArgument("bad staging name: " + staging);
  std::string text = staging + "\n";
  for (const RestoreMove& m : moves) {
    // An empty staged name means the target is removed, so its line starts with the tab:
    // "\tTARGET".
    const bool removal = m.staged.empty();
    if ((!removal && !plain(m.staged)) || !plain(m.target)) {
      return InvalidArgument("a name the journal cannot hold: " + m.staged);
    }
    text += m.staged + "\t" + m.target + "\n";
  }
  const std::string beside = os::JoinPath(data_folder, kJournalBeside);
  int fd =
      ::open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return ErrnoStatus("cannot create " + beside, errno);
  Status st = WriteAll(fd, text);
  // The bytes are flushed before the rename, so once the journal has its final name its full
  // contents are on disk.
  if (st.ok() && ::fsync(fd) != 0)
    st = ErrnoStatus("cannot flush " + beside, errno);
  ::close(fd);
  // Step -3 falls between the flushed temporary file and the rename.
  if (st.ok()) RestoreStep(-3);
  if (st.ok() &&
      ::rename(beside.c_str(), RestoreJournalPath(data_folder).c_str()) != 0) {
    st = ErrnoStatus("cannot place the restore journal", errno);
  }
  if (!st.ok()) {
    ::unlink(beside.c_str());
    return st;
  }
  // Flushing the folder makes the rename itself durable.
  return SyncFolder(data_folder);
}

Status CompleteRestoreJournal(const std::string& data_folder) {
  const std::string journal = RestoreJournalPath(data_folder);
  if (!os::FileExists(journal)) return Status::Ok();
  std::ifstream in(journal, std::ios::binary);
  if (!in) return ErrnoStatus("cannot read " + journal, errno);
  std::string staging_name;
  std::getline(in, staging_name);
  std::vector<RestoreMove> moves;
  for (std::string line; std::getline(in, line);) {
    size_t tab = line.find('\t');
    // Lines without a tab are skipped; a removal line still has its tab and is kept.
    if (tab == std::string::npos) continue;
    moves.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  in.close();
  const std::string staging = os::JoinPath(data_folder, staging_name);
  // A staging folder that is gone was emptied and removed by a completion
  // that died before deleting the journal (or never made): nothing to move.
  if (!staging_name.empty() && os::DirectoryExists(staging)) {
    std::set<std::string> folders = {data_folder};
    // Moves run in journal order, and each is announced to the hook with its index.
    for (size_t i = 0; i < moves.size(); ++i) {
      RestoreStep(static_cast<int>(i));
      if (moves[i].staged.empty()) {
        // A target that is already gone counts as removed, so a replay after a crash goes on.
        if (::unlink(moves[i].target.c_str()) != 0 && errno != ENOENT) {
          return ErrnoStatus("cannot remove " + moves[i].target, errno);
        }
        folders.insert(os::FolderOf(moves[i].target));
        continue;
      }
      const std::string from = os::JoinPath(staging, moves[i].staged);
      if (::rename(from.c_str(), moves[i].target.c_str()) == 0) {
        folders.insert(os::FolderOf(moves[i].target));
        continue;
      }
      // Gone from the staging folder: moved before the interruption.
      if (errno == ENOENT && !os::FileExists(from)) continue;
      return ErrnoStatus("cannot replace " + moves[i].target, errno);
    }
    // Each folder that gained or lost a file is flushed before the journal is deleted, so a crash
    // before this point replays the journal, skipping the moves already done.
    for (const std::string& f : folders) VND_RETURN_IF_ERROR(SyncFolder(f));
  }
  if (::unlink(journal.c_str()) != 0 && errno != ENOENT) {
    return ErrnoStatus("cannot remove " + journal, errno);
  }
  VND_RETURN_IF_ERROR(SyncFolder(data_folder));
  // The staging folder goes last; if this is interrupted, RemoveOrphanStaging removes it on a
  // later pass.
  if (!staging_name.empty()) RemoveFolder(staging);
  return Status::Ok();
}

std::vector<std::string> StagingFolders(const std::string& data_folder,
                                        const std::string& prefix) {
  std::vector<std::string> out;
  DIR* d = ::opendir(data_folder.empty() ? "." : data_folder.c_str());
  if (d == nullptr) return out;
  const size_t n = prefix.size();
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    // Only names made of the prefix followed by digits alone are kept: with prefix "T", "T12" is
    // kept while "T" and "T1a" are not.
    if (name.size() <= n || name.compare(0, n, prefix) != 0) continue;
    if (name.find_first_not_of("0123456789", n) != std::string::npos) continue;
    if (os::DirectoryExists(os::JoinPath(data_folder, name))) {
      out.push_back(name);
    }
  }
  ::closedir(d);
  return out;
}

void RemoveOrphanStaging(const std::string& data_folder) {
  for (const std::string& name : StagingFolders(data_folder)) {
    RemoveFolder(os::JoinPath(data_folder, name));
  }
  // The journal written beside is never renamed by a restore killed
  // between the two steps; it is written only under the same hold.
  (void)::unlink(os::JoinPath(data_folder, kJournalBeside).c_str());
}

Result<bool> FinishPendingRestore() {
  const std::string data = DataFolderOfAreas();
  // This check runs without the hold: with no journal, no temporary journal and no staging folder,
  // there is nothing to do.
  if (!os::FileExists(RestoreJournalPath(data)) &&
      !os::FileExists(os::JoinPath(data, kJournalBeside)) &&
      StagingFolders(data).empty()) {
    return false;
  }
  DataFolderHold hold = HoldDataFolder();
  if (!hold.held) return Busy("the table " + hold.busy + " is in use");
  // Checked again under the hold: the restoring workstation may have
  // finished meanwhile.
  bool pending = os::FileExists(RestoreJournalPath(data));
  Status st = pending ? CompleteRestoreJournal(data) : Status::Ok();
  // With the journal done, a staging folder left is one whose extraction
  // was killed: nobody else can be extracting while every table is held.
  if (st.ok()) RemoveOrphanStaging(data);
  // The hold is released on success and on failure alike.
  ReleaseDataFolder();
  if (!st.ok()) return st;
  // True only when a journal was found and completed under the hold.
  return pending;
}

void RegisterRestoreJournalRoutines(expr::Registry& registry) {
  registry.Register("RESTAURAPEND", [](expr::Args) -> Result<expr::Value> {
    auto done = FinishPendingRestore();
    // Busy: another workstation is restoring and finishes it itself.
    if (!done.ok() && done.status().code() != StatusCode::kBusy) {
      return done.status();
    }
    return expr::Value();
  });
}

}  // namespace vendarim::runtime
