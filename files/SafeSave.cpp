#include "files/SafeSave.h"

#include "files/FileProperties.h"
#include "files/NewFile.h"
#include "files/RecoveryCopy.h"
#include "files/SaveCauses.h"
#include "files/SaveFolder.h"
#include "files/SavePath.h"
#include "files/Target.h"
#include "text/Errors.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The save, top to bottom. Its rooms: Target (the path walked under the rules for links, the
// file found there), NewFile (the new text and the file it goes into), RecoveryCopy (the
// earlier text kept while a file is written in place), with SaveFolder's folder and locks
// shared between them.

namespace {

FileStamp stampOfFd(int fd)
{
    struct stat info
    {};
    ::fstat(fd, &info);
    return stampOf(info);
}

[[noreturn]] void refuse(const std::string &fileName, SaveCause cause)
{
    throw EFCreateError(fileName, CauseText(cause));
}

[[noreturn]] void refuseErrno(const std::string &fileName)
{
    refuse(fileName, CauseOfErrno(errno));
}

// A new file that could not be made: a folder that was removed meanwhile (the working folder,
// for one) takes none, whatever the error says.
[[noreturn]] void refuseNewFile(const Folder &folder, const std::string &fileName)
{
    const int error = errno;
    if (folder.removed())
        refuse(fileName, SaveCause::MissingFolder);
    errno = error;
    refuseErrno(fileName);
}

[[noreturn]] void writeFailed(int error)
{
    throw EWriteError(CauseText(CauseOfErrno(error)));
}

[[noreturn]] void writeFailed()
{
    writeFailed(errno);
}

// What a save writes and where it tells what it left.
struct Job
{
    const std::string &fileName;
    std::string_view content;
    const EarlierTail *tail;
    AfterFailure *failure;
    const Folder &folder;
    const std::string &name;
    const std::string &shownFolder;

    void leaves(AfterFailure::Holds holds, int fd) const
    {
        if (failure)
            *failure = {holds, stampOfFd(fd)};
    }
    // The new text, its tail read from fd.
    NewText text(int fd) const { return {content, tail ? fd : -1, tail ? tail->from : 0}; }
};

// The new text goes into a new file, which takes the name once it is on disk. False where the
// new file cannot be all the earlier one was: the save is then made in place.
bool replace(const Job &job, Target &target, FoundCopy &leftCopy, FileStamp &saved)
{
    // Until the new file has all the earlier one's, it is the user's alone: nobody may open it
    // meanwhile and read along. A new file follows the umask.
    NewFile created(job.folder, job.name, target.exists ? 0600 : 0666);
    if (!created.isOpen())
        refuseNewFile(job.folder, job.fileName);
    if (!WriteText(created.fd(), job.text(target.file.get()), false))
        writeFailed();
    if (target.exists && !GiveProperties(created.fd(), target.file.get(), target.earlier))
        return false;
    if (!FlushFile(created.fd()))
        writeFailed();
    if (!created.renameTo(job.name))
        refuseErrno(job.fileName);
    // It is the file now, no file of a save to keep others from: let go of it.
    Lock(created.fd(), LOCK_UN);
    // The new name is an entry of the folder: the folder is flushed too, so that a crash
    // cannot bring the earlier file back.
    if (!job.folder.flush(created.fd())) {
        const int error = errno;
        job.leaves(AfterFailure::Holds::NewText, created.fd());
        writeFailed(error);
    }
    // The copy a failed save of this run left is of no more use.
    if (leftCopy.present) {
        SaveStep();
        ::unlinkat(job.folder.fd(), leftCopy.name.c_str(), 0);
        ForgetOwnCopy(leftCopy.info);
    }
    saved = stampOfFd(created.fd());
    return true;
}

// Writes the file in place, keeping a whole, marked copy of the earlier text beside it until
// the new one is on disk. A copy that a failed save of this run left is the earlier text
// already: it is kept as it is, marked afresh, not made again from the file it failed to
// write.
FileStamp saveInPlace(const Job &job, const Target &target, FoundCopy &leftCopy)
{
    const int file = target.file.get();
    // Two saves writing one file in place at once would mix their texts and copies: the file
    // is held while it is written, and a save that finds it held is refused, as where
    // another program holds the file.
    if (!LockSoon(file, LOCK_EX))
        refuseErrno(job.fileName);
    // Neither of the copy's names is free: what stands there is said.
    if (leftCopy.name.empty())
        refuse(job.fileName, leftCopy.inPlaceRefused);
    const bool takenOver = leftCopy.fd.isOpen();
    RecoveryCopy copy(job.folder, job.name, leftCopy);
    SaveCause refused = SaveCause::Unknown;
    if (!copy.makeAndMark(file, job.text(file), refused)) {
        if (refused != SaveCause::Unknown)
            refuse(job.fileName, refused);
        if (copy.noNewFile())
            refuseNewFile(job.folder, job.fileName);
        writeFailed();
    }
    // From here on the copy has a name of its own and stays unless this save removes it.
    if (!job.folder.flush(copy.fd())) {
        const int error = errno;
        if (!takenOver)
            copy.remove();
        writeFailed(error);
    }

    NewText text = job.text(copy.fd());
    text.tailEnd = copy.earlierLength();
    if (!WriteText(file, text, true) || !FlushFile(file)) {
        const int error = errno;
        // The earlier text back from the copy; failing that, the copy stays and says so.
        const bool back = copy.putBack(file);
        KeepMode(file, target.earlier);
        job.leaves(back ? AfterFailure::Holds::EarlierText : AfterFailure::Holds::Unknown, file);
        if (!back) {
            copy.keep();
            throw EWriteCopyKeptError(job.shownFolder + copy.name(),
                                      CauseText(CauseOfErrno(error)));
        }
        copy.remove();
        writeFailed(error);
    }
    copy.commit();
    KeepMode(file, target.earlier);
    if (!copy.remove()) {
        // The save worked; the copy, which holds the earlier text and a mark that says so,
        // stays where the user is told, and no start restores it over the new text.
        const int error = errno;
        copy.keep(); // for this run's next save to take over and remove
        job.leaves(AfterFailure::Holds::NewText, file);
        throw ECopyNotRemovedError(job.shownFolder + copy.name(), CauseText(CauseOfErrno(error)));
    }
    // The text is on disk already; the flush only keeps the copy from coming back after a
    // crash, so a failing one is no failure of the save.
    job.folder.flush(file);
    return stampOfFd(file);
}

} // namespace

FileStamp SafeSave(const std::string &fileName, std::string_view content, const EarlierTail *tail,
                   AfterFailure *failure)
{
    SavePlace place;
    if (!LocateForSave(fileName, place))
        refuse(fileName, place.refused);
    const std::string name = place.name;
    const std::string shown = place.shown;
    const Folder folder(place);

    Target target;
    SaveCause refused = SaveCause::Unknown;
    if (!target.open(folder, name, refused))
        refuse(fileName, refused);
    // The tail comes from the very file that was read, unchanged since; a file that is gone
    // or changed has no tail this save could rightly write.
    if (tail && (!target.exists || stampOf(target.earlier) != tail->file))
        refuse(fileName, SaveCause::ChangedSinceRead);
    // Another program that holds the file with flock is writing it: neither way of saving
    // goes on meanwhile. Replacing the name leaves the old file to those who read it, so a
    // shared hold is enough here; the write in place takes the file for itself.
    if (target.exists && !LockSoon(target.file.get(), LOCK_SH))
        refuseErrno(fileName);
    // A copy beside the file that no save of this run made holds the earlier text of a save
    // cut short, or belongs to another user: it stays, and so does the file.
    FoundCopy copy = FindCopy(folder, name, target.exists ? &target.earlier : nullptr);
    if (copy.refuses != SaveCause::Unknown)
        refuse(fileName, copy.refuses);

    ClearLeftovers(folder, name);

    const Job job{fileName, content, tail, failure, folder, name, shown};
    FileStamp saved;
    if (target.mayReplace() && replace(job, target, copy, saved))
        return saved;
    return saveInPlace(job, target, copy);
}

Recovery RecoverCutShortSave(const std::string &fileName)
{
    return RecoverCutShortSave(fileName, AskAboutCopy());
}
