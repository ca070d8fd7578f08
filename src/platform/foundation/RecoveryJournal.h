#pragma once

#include <QMutex>
#include <QSet>
#include <QString>

#include "platform/foundation/FileSystem.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>

namespace platform::foundation
{

// A replacement of a source file by its converted version, as the journal
// keeps it: the three names involved, and the sizes of the two files and
// which files they are, taken before any name changed: what tells after a
// kill which of them stands under which name.
struct JournaledReplacement {
    QString source; // the file being replaced
    QString converted; // the complete converted file that takes its place
    QString backup; // where the original waits until the converted file is in place
    qint64 sourceSize = -1; // -1: there was none
    qint64 convertedSize = -1;
    // None: there was no original, the journal is of an older kind, or the
    // entry's folder is not the one they were taken in (a copy of it, a
    // drive mounted again), where they tell nothing.
    std::optional<FileIdentity> original = std::nullopt;
    std::optional<FileIdentity> convertedFile = std::nullopt;
    // What the two files' content looked like (a digest of their size and
    // their first and last bytes): what tells them apart in a copy of the
    // folder, where identities and dates tell nothing. Empty: not recorded.
    QString originalContent = QString();
    QString convertedContent = QString();
};

// What became of a journaled entry at launch.
enum class Settlement {
    settled, // the files are as the work would have left them, or were already
    kept, // cannot be settled now: carried to the next launch
    dropped, // can never be settled (names a folder): forgotten, with a console line
    foreign, // not an entry this program writes: nothing is touched, and it is forgotten
};

// Settles an interrupted replacement whose folder is the one it was recorded
// in (`folderIdentified`: the journal knew which folder that was). Provided by
// the code that makes replacements, beside it.
using ReplacementSettler
    = std::function<Settlement(const JournaledReplacement& replacement, bool folderIdentified)>;

// The file work in flight that a kill (SIGKILL, a crash, a power cut) would
// leave behind: hidden temporaries being written, and replacements of a
// source by its converted file. Each process keeps its own journal file in
// the journal's folder, locked for as long as the process lives (the lock
// goes with the process, however it ends). An entry is on disk before the
// work it describes begins and is cleared once that work has ended; the file
// is deleted when nothing is in flight.
//
// The next launch settles what processes that are gone left behind:
// `recoverInterrupted`. It acts only on what this program records: absolute
// paths, hidden names of its own beside the file they belong to. Recording
// is safe from any thread; it waits on the disk, so never on the GUI thread.
class RecoveryJournal
{
public:
    using Entry = quint64; // 0: nothing was recorded

    // Records nothing while `folder` is empty.
    explicit RecoveryJournal(QString folder = QString());
    ~RecoveryJournal();
    RecoveryJournal(const RecoveryJournal&) = delete;
    RecoveryJournal& operator=(const RecoveryJournal&) = delete;

    // The process-wide journal, which the writer and the in-place replacement
    // record into. It records nothing until the program gives it a folder.
    static RecoveryJournal& shared();
    // The program's: "in-flight" in its config folder.
    static QString standardFolder();

    QString folder() const;
    // Call before anything is recorded; later calls while entries are in
    // flight are ignored.
    void setFolder(const QString& folder);

    // Before a temporary file at `path` is created (its name may still be
    // refused): a kill leaves it to be deleted at the next launch. `owner` is
    // the file it is written for, which it stands beside and is named after.
    Entry addTemporary(const QString& path, const QString& owner);
    // Before the first name of a replacement changes.
    Entry addReplacement(const JournaledReplacement& replacement);
    // The work has ended, one way or the other. Clearing twice is harmless.
    void clear(Entry entry);
    // A temporary's work has ended: its entry goes once its file is gone.
    // One still there (it could not be removed) keeps its entry, with a
    // console line, so that a later launch removes it.
    void clearOnceGone(Entry entry);

    // Settles the journals left in the folder by processes that are gone:
    // temporaries are deleted, with a console line; replacements go to
    // `settleReplacement` (kept for a later launch without one). A temporary
    // is acted on only beside the file it was recorded for and named after
    // it. Where the drive's identity (its UUID or serial) was recorded and
    // the system knows it now, it decides where the entry's folder is: the
    // same path on that drive, wherever it is mounted now and whatever its
    // device number (a stick back in another port is another device; two
    // sticks in turn in one port have one device number, and their roots one
    // inode). Only where no identity is known do the folder's device number
    // and inode decide. What sits in a folder that is not the recorded one
    // now (a drive not mounted, another drive there) is kept for a later
    // launch, with a console line each time. An entry this
    // program cannot have written, or that can never be settled, touches no
    // file: it is named on the console and dropped. A journal that is not a
    // regular file is never opened; one over 1 MiB, or with a line over
    // 64 KiB, is left as it is, with a console line.
    //
    // Each entry's look at its drive has `lookTimeout()` to answer: an entry
    // whose drive does not answer by then is kept for a later launch, with a
    // console line, and the entries after it (and the entries of the same
    // folder, at once) are settled meanwhile. An entry met twice (carried
    // over by a launch that ended before it had deleted the journal it read)
    // is settled, or carried over, once. Touches the files concerned, which
    // may be on slow or dead drives: never call it on the GUI thread.
    void recoverInterrupted(const ReplacementSettler& settleReplacement = {});

    // How long one entry's look at its drive may take (tests shorten it).
    std::chrono::milliseconds lookTimeout() const;
    void setLookTimeout(std::chrono::milliseconds timeout);

private:
    struct Record {
        bool temporary = true;
        QString path; // a temporary's
        QString owner; // the file a temporary is written for; none in older journals
        JournaledReplacement replacement;
        std::optional<FolderIdentity> folder; // as recorded; none in older journals
        QString volume; // the drive's own identity; none in older journals or when unknown
        QString onVolume; // the folder's path on that drive; none in older journals or when unknown
        bool adopted = false; // taken over from a process that is gone
    };

    // The identity of the drive that holds `path`'s folder, and that
    // folder's path on it, as far as the system knows them.
    static void recordVolume(Record& record, const QString& path);
    Entry add(Record record);
    bool openLocked();
    bool append(const QByteArray& line, bool durable);
    void closeAndDelete();
    // The journal line that records `record` as `entry`.
    static QByteArray lineFor(const Record& record, Entry entry);
    // Reads the journal at `path` of a process that is gone, settles what it
    // names and keeps what has to wait.
    // `seen`: the entries met so far in this recovery, by their paths;
    // `stalled`: folders, and mount points, whose drive did not answer in
    // this recovery.
    void recoverJournal(const QString& path, const ReplacementSettler& settleReplacement,
        QSet<QStringList>& seen, QStringList& stalled);
    static Settlement settle(const Record& record, const ReplacementSettler& settleReplacement);
    // `settle` on a thread of its own that owns what it uses, waited for up
    // to `lookTimeout_`: none when it has not answered by then (the thread
    // is left to finish, or to hang on, by itself).
    std::optional<Settlement> settleInTime(
        const Record& record, const ReplacementSettler& settleReplacement) const;
    // Where the entry's folder is now (the recorded one, or the same folder
    // of the same drive come back elsewhere), or why it cannot be settled now.
    struct Place {
        QString folder; // empty: not here
        QString why;
    };
    static Place placeOf(const Record& record, const QString& path);
    static Settlement settleTemporary(const Record& record);

    mutable QMutex mutex_;
    QString folder_;
    QString path_; // this process's journal file, while one is open
    int fd_ = -1;
    Entry nextEntry_ = 1;
    std::map<Entry, Record> live_;
    bool warned_ = false;
    std::chrono::milliseconds lookTimeout_ { 15000 };
};

} // namespace platform::foundation
