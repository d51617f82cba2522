// The rollback journal of a database file: before a commit overwrites pages
// in place, the original images of those pages and of the main header go to
// a file beside the database (its name + "-journal"). While the journal
// holds them, the commit it belongs to is not durable; a journal found later
// (the commit was cut off) is played back, giving the state before it, but
// only over the state it was written for: the saved main header names the
// file's identity and CommitCounter. A journal that does not belong is set
// aside under another name.
//
// The file stays between commits: a commit empties it at its durable moment
// and the next one writes into it again, which spares the file system an
// inode created and deleted per commit. An empty journal file is no journal;
// the file goes when the database is closed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace krx {

// The points of a commit at which a test hook is called.
enum class TKrxCommitStep {
  JournalRecordWritten,  // count = records written so far (1 = the header)
  JournalComplete,       // count 1: the closing record is written (and synced with flush)
  DatabaseWritten,       // count = writes to the database file so far
};
using TKrxCommitStepHook = std::function<void(TKrxCommitStep step, int count)>;

// What a journal found beside a database file is.
enum class TKrxJournalState {
  Absent,
  OtherFile,   // another signature, page size or image start
  Incomplete,  // cut off before its closing record: no page was written
  Damaged,     // complete, but a checksum does not hold
  Complete,
};

// The contents of a journal read back.
struct TKrxJournalContents {
  uint16_t pageSize = 0;
  int64_t imageStart = 0;
  int64_t oldFileSize = 0;
  std::vector<uint8_t> headerImage;
  std::map<int32_t, std::vector<uint8_t>> pages;  // page number -> image as on disk
  // Pages the commit's transaction allocated: they held nothing committed
  // and go back to the free space with the playback.
  std::vector<int32_t> allocatedPages;

  const std::vector<uint8_t>* FindPage(int32_t pageNo) const {
    auto it = pages.find(pageNo);
    return it == pages.end() ? nullptr : &it->second;
  }
};

namespace KrxJournal {
std::string NameFor(const std::string& databaseFileName);
// True when a journal is there: the file exists and is not empty.
bool Exists(const std::string& journalName);
// Reads the journal and says what it is; contents are filled for a complete
// journal. pageSize and imageStart are those of the database file.
TKrxJournalState Read(const std::string& journalName, uint16_t pageSize, int64_t imageStart,
                      TKrxJournalContents& contents);
// Deletes the journal; with flush the deletion itself is made durable.
void Remove(const std::string& journalName, bool flush);
// Deletes the journal file when it is empty. The caller holds the header
// lock, so no commit is writing into it meanwhile.
void RemoveIfEmpty(const std::string& journalName);
// Renames the journal to the first free name journalName + "-set-aside-" +
// a number; returns that name.
std::string SetAside(const std::string& journalName);
// Makes the directory entry changes of the folder holding the file durable.
void SyncDirectoryOf(const std::string& fileName);
}  // namespace KrxJournal

// Writes the journal of one commit at a time. The records are gathered in
// memory and go to the file in one write when the journal is complete; the
// file must be empty (or absent) when a journal begins, so a journal not yet
// played back is never overwritten. The writer deletes no journal: the
// commit empties it at its durable moment or, failing, decides what to do.
class TKrxJournalWriter {
 public:
  explicit TKrxJournalWriter(const TKrxCommitStepHook* hook);
  ~TKrxJournalWriter();
  TKrxJournalWriter(const TKrxJournalWriter&) = delete;
  TKrxJournalWriter& operator=(const TKrxJournalWriter&) = delete;

  // The file is created, or taken over when it is empty (never when it
  // holds something: "Journal file %s already exists"). allocatedPages are
  // the pages the commit's transaction allocated.
  void Begin(const std::string& journalName, uint16_t pageSize, int64_t imageStart, int64_t oldFileSize,
             int32_t pageCount, const uint8_t* headerImage, size_t headerImageSize,
             const std::vector<int32_t>& allocatedPages);
  // Adds the record of a page and returns the place of its image, which the
  // caller fills (PageSize bytes) before Complete.
  uint8_t* AddPage(int32_t pageNo);
  // Seals the page records, adds the closing record and writes the journal;
  // with flush the journal and its directory entry are on the disk when
  // this returns.
  void Complete(bool flush);
  // The commit is durable: the journal is emptied (with flush durably so)
  // and the file closed.
  void Clear(bool flush);
  // Closes the file as it is.
  void Close();

 private:
  std::string name_;
  const TKrxCommitStepHook* hook_;
  int fd_ = -1;
  uint16_t pageSize_ = 0;
  int32_t pageCount_ = 0;
  int32_t pagesWritten_ = 0;
  int records_ = 0;
  size_t headerRecordSize_ = 0;
  // The journal as it is built; kept from one commit to the next, so that
  // its bytes are neither allocated nor cleared again.
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
  uint8_t* Append(size_t count);
};

}  // namespace krx
