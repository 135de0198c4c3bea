#pragma once

#include "files/FileStamp.h"
#include "files/Recovery.h"
#include "files/SaveCauses.h"

#include <cstdint>
#include <string>
#include <string_view>

// Bytes of the earlier file that a save writes after its own text, as they stand: those from
// `from` to the end of the file, which must still be the file `file`.
struct EarlierTail
{
    FileStamp file;
    uint64_t from = 0;
};

// What a save that failed left under the name: the file as it was (Untouched), the earlier
// text put back by a save in place (EarlierText), the new text where it took the name but the
// folder could not be flushed (NewText), or neither (Unknown: the recovery copy holds the
// earlier text); and the file's stamp as the save left it.
struct AfterFailure
{
    enum class Holds { Untouched, EarlierText, NewText, Unknown };
    Holds holds = Holds::Untouched;
    FileStamp file;
};

// The names a save gives the files it makes beside the target "NAME": "NAME.zarimbo-new-"
// and six letters while the new text is written (SaveTempPrefix, NewFile.h), and
// "NAME.zarimbo-earlier" for the copy of the earlier text that a save in place keeps until
// the file is whole again (RecoveryCopyName, RecoveryCopy.h).

// Replaces the text of the file fileName by content, followed by the tail of the earlier file
// when one is given, and changes nothing else about the file: owner, group, mode, ACL,
// extended attributes and its other names stay. Gives the stamp of the file as saved.
//
// Where a new file can be given all the earlier one had, the text goes into a file beside
// the target, reaches the disk, and only then takes the target's name. Where it cannot (an
// owner the user may not give, more than one name, an attribute that does not copy), the
// file is written in place: first a whole copy of the earlier text beside it (with the file's
// group and no wider permission bits), flushed, then the file, then the copy is removed.
// Either way a failure or a crash at any step leaves the earlier text whole on disk, in the
// file or in its copy, or the new text whole. New files that a crash left beside the target
// are removed by the next save; a recovery copy is not: RecoverCutShortSave puts it back, and
// until then the save is refused. Another program's flock on the file refuses the save too.
//
// Symbolic links are followed, as the system follows them when it protects links: a link in
// a sticky folder that all may write is followed only when it belongs to the saving user or
// to the folder's owner; a regular file there is written only when it is theirs. Root does
// not pass from an ordinary user's link or folder to what another user owns.
//
// Every error's message has a second line with the cause (SaveCauses).
// Throws EFCreateError when the file may not be saved: something that is no regular file
// stands in its place, the user may not read and write it, its folder takes no new file,
// links lead round in a loop or are not to be followed, the system refuses the rename, or
// the earlier file is no longer the one the tail comes from. Throws EWriteError when the
// text did not reach the disk whole, and the earlier text stands; also when the new file
// took the name but the folder could not be flushed, so that a crash may yet bring the
// earlier file back. Throws EWriteCopyKeptError when a write in place failed and the earlier
// text could not be put back: it stays in the recovery copy. Throws ECopyNotRemovedError
// when the save worked but its recovery copy could not be removed.
//
// Where failure is given, it tells what the file holds once the save threw.
FileStamp SafeSave(const std::string &fileName, std::string_view content,
                   const EarlierTail *tail = nullptr, AfterFailure *failure = nullptr);

// Run at start, before fileName is read, as RecoverCutShortSave with a question
// (RecoveryCopy.h) that cannot be asked: a copy the start may not restore by itself stays,
// and so does the file.
Recovery RecoverCutShortSave(const std::string &fileName);

// For tests only, null in the program: called before every step of a save that changes what
// is on disk, so that a test can end the process at any of them.
extern void (*SafeSaveStepHook)();
