#include "files/RecoveryCopy.h"

#include "files/SavePath.h"
#include "text/Cp1251.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <ctime>
#include <utility>

// What a start does with a recovery copy it finds: restores it by itself only where the mark
// shows that the file holds what a save cut short left; asks about any other.

namespace {

// The copy a start found, open and locked, and the file beside it.
struct Found
{
    Found(const Folder &in, std::string file, std::string copyOfFile)
        : folder(in), name(std::move(file)), copyName(std::move(copyOfFile))
    {}

    const Folder &folder;
    std::string name;     // the file's, in its folder
    std::string copyName; // the copy's, in the folder
    Fd copy;
    struct stat copyInfo
    {};
    bool marked = false;
    RecoveryMark mark;
    Fd file; // not open when the file is gone
    struct stat fileInfo
    {};

    uint64_t earlierLength() const
    {
        return marked ? mark.earlierLength : static_cast<uint64_t>(copyInfo.st_size);
    }
};

Recovery outcome(Recovery recovery, Recovery::Outcome outcome, SaveCause cause = {})
{
    recovery.outcome = outcome;
    recovery.cause = cause;
    return recovery;
}

// The file is gone: the copy, cut to the earlier text, takes its name.
bool takeName(const Found &found)
{
    struct stat now
    {};
    if (::fstat(found.copy.get(), &now) != 0)
        return false;
    if (static_cast<uint64_t>(now.st_size) > found.earlierLength()) {
        SaveStep();
        if (Retried([&] {
                return ::ftruncate(found.copy.get(), static_cast<off_t>(found.earlierLength()));
            }) != 0 ||
            !FlushFile(found.copy.get()))
            return false;
    }
    SaveStep();
    if (::renameat2(found.folder.fd(), found.copyName.c_str(), found.folder.fd(),
                    found.name.c_str(), RENAME_NOREPLACE) != 0)
        return false;
    ForgetOwnCopy(found.copyInfo);
    found.folder.flush(found.copy.get());
    return true;
}

bool removeCopy(const Found &found)
{
    SaveStep();
    if (::unlinkat(found.folder.fd(), found.copyName.c_str(), 0) != 0)
        return false;
    ForgetOwnCopy(found.copyInfo);
    found.folder.flush(found.file.isOpen() ? found.file.get() : found.copy.get());
    return true;
}

// The earlier text back into the file in place, so that the file keeps its other names,
// owner and all it is; then the copy goes.
Recovery putBack(const Found &found, Recovery recovery)
{
    if (!found.file.isOpen())
        return takeName(found) ? outcome(recovery, Recovery::PutBack)
                               : outcome(recovery, Recovery::Kept, CauseOfErrno(errno));
    SaveStep();
    const bool back = PutEarlierBack(found.copy.get(), found.earlierLength(), found.file.get());
    const int error = errno;
    KeepMode(found.file.get(), found.fileInfo);
    if (!back)
        return outcome(recovery, Recovery::Kept, CauseOfErrno(error));
    if (!removeCopy(found))
        return outcome(recovery, Recovery::Kept, CauseOfErrno(errno));
    return outcome(recovery, Recovery::PutBack);
}

// The name "Оставить файл" gives the copy: the copy's, and when it was made.
std::string asideName(const std::string &copyName, const struct stat &copy)
{
    struct tm made
    {};
    const time_t when = copy.st_mtim.tv_sec;
    localtime_r(&when, &made);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "-%Y-%m-%d-%H%M%S", &made);
    return copyName + stamp;
}

// Sets the copy aside under a name of its own, never over another file; the names of two
// copies made in one second get a number.
Recovery setAside(const Found &found, Recovery recovery, const std::string &shownFolder)
{
    const std::string base = asideName(found.copyName, found.copyInfo);
    // What is kept is the earlier text alone, as the user may take it up; the mark goes.
    if (found.marked) {
        SaveStep();
        if (Retried([&] {
                return ::ftruncate(found.copy.get(), static_cast<off_t>(found.earlierLength()));
            }) == 0)
            FlushFile(found.copy.get());
    }
    for (int n = 1; n < 100; ++n) {
        const std::string aside = n == 1 ? base : base + '-' + std::to_string(n);
        SaveStep();
        if (::renameat2(found.folder.fd(), found.copyName.c_str(), found.folder.fd(), aside.c_str(),
                        RENAME_NOREPLACE) == 0) {
            ForgetOwnCopy(found.copyInfo);
            found.folder.flush(found.copy.get());
            recovery.copyName = shownFolder + aside;
            return outcome(recovery, Recovery::SetAside);
        }
        if (errno != EEXIST)
            break;
    }
    return outcome(recovery, Recovery::Kept, CauseOfErrno(errno));
}

// A copy the start may not restore by itself: the user says what becomes of it, and
// without a question both stay.
Recovery askAbout(const Found &found, Recovery recovery, CopyDoubt doubt,
                  const std::string &fileName, const std::string &shownFolder,
                  const AskAboutCopy &ask)
{
    if (!ask)
        return outcome(recovery, Recovery::Kept,
                       doubt == CopyDoubt::OtherUsers ? SaveCause::CopyOfOtherUser
                                                      : SaveCause::CopyLeft);
    const CopyQuestion question{fileName, recovery.copyName,
                                shownFolder + asideName(found.copyName, found.copyInfo), doubt,
                                static_cast<int64_t>(found.copyInfo.st_mtim.tv_sec)};
    switch (ask(question)) {
    case CopyAnswer::PutBack:
        return putBack(found, recovery);
    case CopyAnswer::KeepFile:
        return setAside(found, recovery, shownFolder);
    case CopyAnswer::Cancel:
        break;
    }
    return outcome(recovery, Recovery::Left);
}

// The copy copyName beside the file name, as a start finds it.
Recovery recoverAt(const Folder &folder, const std::string &fileName,
                   const std::string &shownFolder, const std::string &name,
                   const std::string &copyName, const AskAboutCopy &ask)
{
    Recovery recovery;
    recovery.copyName = shownFolder + copyName;
    struct stat copyInfo
    {};
    if (::fstatat(folder.fd(), copyName.c_str(), &copyInfo, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(copyInfo.st_mode))
        return recovery;
    Found found(folder, name, copyName);
    // The copy is locked for the whole recovery: a second window starting at once leaves it.
    found.copy = OpenAt(folder.fd(), copyName.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK);
    const bool mayLock = found.copy.isOpen();
    if (!mayLock)
        found.copy = OpenAt(folder.fd(), copyName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (!found.copy.isOpen())
        return outcome(recovery, Recovery::Kept, CauseOfErrno(errno));
    const int copy = found.copy.get();
    if (HeldByAnother(copy) || (mayLock && !Lock(copy, LOCK_EX | LOCK_NB)))
        return recovery; // a save that runs now keeps it, and removes it when done
    if (::fstat(copy, &found.copyInfo) != 0 || !SameFile(found.copyInfo, copyInfo))
        return recovery;
    found.marked = ReadMark(copy, found.mark);
    const bool own = found.copyInfo.st_uid == ::geteuid();

    found.file = OpenAt(folder.fd(), name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK);
    const auto doubt = [&](CopyDoubt why) {
        return askAbout(found, recovery, why, fileName, shownFolder, ask);
    };
    if (!found.file.isOpen() && errno == ENOENT) {
        // Another user's file in a sticky folder is no copy of a save: saves go round it.
        if (!own && PlantedCopy(folder.fd(), found.copyInfo, nullptr))
            return recovery;
        if (!own)
            return doubt(CopyDoubt::OtherUsers);
        if (!found.marked)
            return doubt(CopyDoubt::FileGone);
        return putBack(found, recovery);
    }
    if (!found.file.isOpen())
        return outcome(recovery, Recovery::Kept,
                       errno == ELOOP ? SaveCause::NotRegularFile : CauseOfErrno(errno));
    if (::fstat(found.file.get(), &found.fileInfo) != 0 || !S_ISREG(found.fileInfo.st_mode))
        return outcome(recovery, Recovery::Kept, SaveCause::NotRegularFile);
    if (!own && PlantedCopy(folder.fd(), found.copyInfo, &found.fileInfo))
        return recovery;
    // Only the text of someone who may write the file anyway is put back unasked.
    if (!own && found.copyInfo.st_uid != found.fileInfo.st_uid)
        return doubt(CopyDoubt::OtherUsers);
    if (!Lock(found.file.get(), LOCK_EX | LOCK_NB))
        return outcome(recovery, Recovery::Kept, CauseOfErrno(errno));
    if (!found.marked)
        return doubt(CopyDoubt::Unmarked);
    switch (WhatFileHolds(found.file.get(), copy, found.mark)) {
    case FileHolds::NewTextWhole:
        // The save wrote all it meant to: the copy is of no more use.
        return removeCopy(found) ? outcome(recovery, Recovery::NewWhole)
                                 : outcome(recovery, Recovery::Kept, CauseOfErrno(errno));
    case FileHolds::EarlierText:
        // Cut short before the file was written: it is the earlier text already.
        return removeCopy(found) ? outcome(recovery, Recovery::PutBack)
                                 : outcome(recovery, Recovery::Kept, CauseOfErrno(errno));
    case FileHolds::NewTextCutShort:
        return putBack(found, recovery);
    case FileHolds::Other:
        break;
    }
    return doubt(CopyDoubt::FileChanged);
}

} // namespace

Recovery RecoverCutShortSave(const std::string &fileName, const AskAboutCopy &ask)
{
    SavePlace place;
    if (!LocateForSave(fileName, place))
        return Recovery();
    const std::string shownFolder = place.shown;
    const std::string name = place.name;
    const std::string copyNames[] = {RecoveryCopyName(name), SecondCopyName(name)};
    // Looked for before anything more is opened: a start usually finds none.
    bool any = false;
    for (const std::string &copyName : copyNames) {
        struct stat info
        {};
        any =
            any || ::fstatat(place.folder.get(), copyName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    }
    Recovery recovery;
    recovery.copyName = shownFolder + copyNames[0];
    if (!any)
        return recovery;
    const Folder folder(place);
    for (const std::string &copyName : copyNames) {
        recovery = recoverAt(folder, fileName, shownFolder, name, copyName, ask);
        if (recovery.outcome != Recovery::Nothing)
            return recovery;
    }
    recovery.copyName = shownFolder + copyNames[0];
    return recovery;
}

std::string DoubtText(CopyDoubt doubt)
{
    const char16_t *text = u"";
    switch (doubt) {
    case CopyDoubt::Unmarked:
        text = u"Копия без отметки сохранения: её оставила другая версия программы или "
               u"другая программа, и по ней не видно, к какому тексту файла она относится.";
        break;
    case CopyDoubt::FileChanged:
        text = u"Файл содержит не тот текст, который записывало прерванное сохранение: "
               u"его изменили после того, как была сделана копия.";
        break;
    case CopyDoubt::OtherUsers:
        text = u"Копию оставил другой пользователь.";
        break;
    case CopyDoubt::FileGone:
        text = u"Самого файла нет, а по копии не видно, что её оставило сохранение этого "
               u"файла.";
        break;
    }
    return toCp1251(text);
}
