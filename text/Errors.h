#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

// Every failure of the program is one of these. The message is Windows-1251 text, shown
// to the user as it stands (the window adds a final "." where one is missing). A failure of
// a save adds a second line: the cause, in words the user can act on.
// Where in a file a failure lies, as the second line of its message says it: the text
// before the file's name, the name as given to the system, and the text after it.
struct InFile
{
    std::string before;
    std::string fileName;
    std::string after;
};

class Error : public std::exception
{
public:
    explicit Error(std::string message)
        : m_message(std::move(message)), m_nameAt(m_message.size()), m_nameEnd(m_message.size())
    {}
    // firstLine, then a line that says where in which file it failed.
    Error(const std::string &firstLine, const InFile &where);
    const char *what() const noexcept override { return m_message.c_str(); }
    const std::string &message() const { return m_message; }

    // A message may end with the name of a file, which Windows-1251 cannot always spell
    // (文 becomes "?"). The window shows the text before it and then the name as given to the
    // system, in the file system's encoding; fileName() is empty for other messages.
    std::string_view messageBeforeName() const
    {
        return std::string_view(m_message).substr(0, m_nameAt);
    }
    const std::string &fileName() const { return m_fileName; }
    // What follows the name: "", or ".", a line break and the cause.
    std::string_view messageAfterName() const
    {
        return std::string_view(m_message).substr(m_nameEnd);
    }

protected:
    // lead, then the name (none when empty), then where given a line break and cause; a "."
    // ends the first line unless it ends in one or in a sign below it, as the window's rule.
    Error(const std::string &lead, const std::string &fileName, const std::string &cause = {});

private:
    std::string m_message;
    std::string m_fileName;
    size_t m_nameAt;
    size_t m_nameEnd;
};

// The file could not be read; cause (Windows-1251) says why, where known.
class EFOpenError : public Error
{
public:
    explicit EFOpenError(const std::string &fileName, const std::string &cause = {});
};

// The file may not be saved; cause (Windows-1251) says why, where known.
class EFCreateError : public Error
{
public:
    explicit EFCreateError(const std::string &fileName, const std::string &cause = {});
};

class EWriteError : public Error
{
public:
    explicit EWriteError(const std::string &cause = {}) : Error("Stream write error", {}, cause) {}

protected:
    EWriteError(const std::string &lead, const std::string &fileName, const std::string &cause)
        : Error(lead, fileName, cause)
    {}
};

// A write in place failed part-way and the earlier text could not be put back into the
// file: it is whole in the copy that the message names.
class EWriteCopyKeptError : public EWriteError
{
public:
    explicit EWriteCopyKeptError(const std::string &copyName, const std::string &cause = {})
        : EWriteError("Stream write error; the earlier text is kept in ", copyName, cause)
    {}
};

// A save that worked, whose recovery copy could not be removed afterwards (a failing
// medium, one remounted read-only): the copy, which the message names, holds the earlier
// text, and the file the new one whole.
class ECopyNotRemovedError : public Error
{
public:
    explicit ECopyNotRemovedError(const std::string &copyName, const std::string &cause = {})
        : Error("The file is saved, but the copy of its earlier text could not be removed: ",
                copyName, cause)
    {}
};

class EStringListError : public Error
{
public:
    explicit EStringListError(int64_t index)
        : Error("List index out of bounds (" + std::to_string(index) + ")")
    {}
    EStringListError(int64_t index, const InFile &where)
        : Error("List index out of bounds (" + std::to_string(index) + ")", where)
    {}
};

class ERangeError : public Error
{
public:
    ERangeError() : Error("Range check error") {}
    explicit ERangeError(const InFile &where) : Error("Range check error", where) {}
};

// A table is full: a file or an import held more than it can take, or a group more
// entries. What fitted stays.
class CapacityError : public Error
{
public:
    using Error::Error;
};

// A catalog file holds more records than its table: the first ones are loaded and the rest
// is kept for the save of the pool. A notice rather than a failure.
class PartlyLoaded : public CapacityError
{
public:
    using CapacityError::CapacityError;
};
