#pragma once

#include "files/SaveCauses.h"

#include <cstdint>
#include <functional>
#include <string>

// What a start does with the recovery copy that a save in place keeps beside a file
// ("NAME.zarimbo-earlier", RecoveryCopy.h), and the question it asks where it may not restore
// one by itself.

// What a start found of a save of a file that was cut short.
struct Recovery
{
    enum Outcome {
        Nothing,  // no recovery copy, or one that a running save holds
        PutBack,  // the earlier text is in the file again, and the copy is gone
        Kept,     // the copy stays beside the file: it could not be put back, or no question
                  // could be asked about it; saves of the file are refused while it does
        NewWhole, // the file holds the new text whole: only the copy was removed
        Left,     // asked about, the user left both as they are
        SetAside, // asked about, the user kept the file; the copy is now copyName
    };
    Outcome outcome = Nothing;
    std::string copyName;                 // the copy's path, as the file's path leads to it
    SaveCause cause = SaveCause::Unknown; // why it was kept
};

// Why a start does not restore a copy by itself.
enum class CopyDoubt {
    Unmarked,    // no mark: an earlier version's copy, or no copy of this program at all
    FileChanged, // the file holds neither text the mark names: changed since, or foreign
    OtherUsers,  // another user left it
    FileGone,    // the file is gone and the copy unmarked or another's
};

struct CopyQuestion
{
    std::string fileName;  // as the start was given it
    std::string copyName;  // the copy's path
    std::string asideName; // the name "Оставить файл" gives the copy
    CopyDoubt doubt = CopyDoubt::Unmarked;
    int64_t madeAt = 0; // the copy's modification time, seconds since 1970
};

enum class CopyAnswer { Cancel, PutBack, KeepFile };
using AskAboutCopy = std::function<CopyAnswer(const CopyQuestion &)>;

// The second line of the question about a copy, in Windows-1251.
std::string DoubtText(CopyDoubt doubt);

// Run at start, before fileName is read: a recovery copy beside the file that no running save
// holds is what a save in place left when it was cut short, or something else. Where its mark
// shows the first, the file gets its earlier text back in place (it stays the same file), or,
// when it holds the new text whole, keeps it; then the copy goes. Any other copy is asked
// about; without ask (or with Отмена) both stay and saves of the file are refused.
Recovery RecoverCutShortSave(const std::string &fileName, const AskAboutCopy &ask);
