#pragma once

// What an operation of the program gave, as one value a test compares: its result, or the
// kind and message of the error it threw.

#include "text/Errors.h"

#include <QByteArray>

#include <type_traits>

// The name of an error's kind, so that a failed comparison says which kind came instead.
inline QByteArray kindOf(const Error &error)
{
    if (dynamic_cast<const EFOpenError *>(&error))
        return "EFOpenError";
    if (dynamic_cast<const EFCreateError *>(&error))
        return "EFCreateError";
    if (dynamic_cast<const EWriteError *>(&error))
        return "EWriteError";
    if (dynamic_cast<const EStringListError *>(&error))
        return "EStringListError";
    if (dynamic_cast<const ERangeError *>(&error))
        return "ERangeError";
    if (dynamic_cast<const CapacityError *>(&error))
        return "CapacityError";
    return "Error";
}

// "Kind: message" of what operation throws; otherwise "no error" for an operation that
// gives nothing, and "true" or "false" for one that gives whether it did something.
template <typename Operation> QByteArray outcomeOf(Operation &&operation)
{
    try {
        if constexpr (std::is_void_v<decltype(operation())>) {
            operation();
            return "no error";
        } else {
            return operation() ? "true" : "false";
        }
    } catch (const Error &error) {
        return kindOf(error) + ": " + QByteArray::fromStdString(error.message());
    } catch (...) {
        return "an exception that is no Error";
    }
}

// A literal with its NUL bytes: QByteArray("A\0B") would stop at the first one.
template <size_t N> QByteArray raw(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}
