/*
 * Each helper returns an empty string when actual and expected agree, or else one sentence naming
 * the first difference it finds. The larger comparisons are built from the smaller ones and stop
 * at the first non-empty result. Counts are checked before rows, and rows are walked by index from
 * 0. The macros turn a non-empty result into a failed QVERIFY2 whose message is that sentence.
 */
#pragma once

#include "catalog/Catalog.h"

#include <QByteArray>

#include <string>

// Comparisons of two catalogs that say what differs, in words, or give nothing when both
// agree: a failed check then names the row and field. Whole tables are compared, the rows
// past the counts too, since an operation must not write there.

inline std::string printable(const std::string &text)
{
    // Letters, digits and the listed characters stay as they are; every other byte becomes %XX, so
    // control bytes show up: "a\r\nb" prints as "a%0D%0Ab".
    return "\"" + QByteArray::fromStdString(text).toPercentEncoding(" ;[]=-_|").toStdString() +
           "\"";
}

inline std::string countDifference(const char *what, int32_t actual, int32_t expected)
{
    if (actual == expected)
        return {};
    return std::string(what) + " is " + std::to_string(actual) + ", expected " +
           std::to_string(expected);
}

inline std::string appDifference(const std::string &what, const AppItem &actual,
                                 const AppItem &expected)
{
    if (actual.Id == expected.Id && actual.Name == expected.Name)
        return {};
    return what + " is " + printable(actual.Id) + "/" + printable(actual.Name) + ", expected " +
           printable(expected.Id) + "/" + printable(expected.Name);
}

inline std::string groupDifference(int32_t g, const GrpItem &actual, const GrpItem &expected)
{
    const std::string group = "group " + std::to_string(g);
    // Id and Name are checked first, so a group that also differs in its entries reports only its
    // Id/Name.
    if (actual.Id != expected.Id || actual.Name != expected.Name)
        return group + " is " + printable(actual.Id) + "/" + printable(actual.Name) +
               ", expected " + printable(expected.Id) + "/" + printable(expected.Name);
    // When AppCount differs, the entries are not compared and their differences are not reported.
    if (std::string diff =
            countDifference(("AppCount of " + group).c_str(), actual.AppCount, expected.AppCount);
        !diff.empty())
        return diff;
    // The loop runs to MaxGroupApps rather than AppCount, so an entry written past the count is
    // still reported.
    for (int32_t i = 0; i < MaxGroupApps; ++i) {
        if (std::string diff = appDifference("entry " + std::to_string(i) + " of " + group,
                                             actual.Apps[i], expected.Apps[i]);
            !diff.empty())
            return diff;
    }
    return {};
}

// The groups of both catalogs, but for the group `except`.
inline std::string groupsDifference(const Catalog &actual, const Catalog &expected,
                                    int32_t except = -1)
{
    // A GrpCount mismatch is returned before any row is looked at.
    if (std::string diff = countDifference("GrpCount", actual.GrpCount, expected.GrpCount);
        !diff.empty())
        return diff;
    for (int32_t g = 0; g < MaxGroups; ++g) {
        // The default except of -1 matches no index, so every group is compared.
        if (g == except)
            continue;
        if (std::string diff = groupDifference(g, actual.GrpTable[g], expected.GrpTable[g]);
            !diff.empty())
            return diff;
    }
    return {};
}

// The pool rows from..to - 1 of both catalogs.
inline std::string poolRowsDifference(const Catalog &actual, const Catalog &expected,
                                      int32_t from = 0, int32_t to = MaxPoolApps)
{
    // With the default range, every pool row is compared, including rows past PoolCount.
    for (int32_t i = from; i < to; ++i) {
        if (std::string diff = appDifference("pool row " + std::to_string(i), actual.AppPool[i],
                                             expected.AppPool[i]);
            !diff.empty())
            return diff;
    }
    return {};
}

inline std::string poolDifference(const Catalog &actual, const Catalog &expected)
{
    if (std::string diff = countDifference("PoolCount", actual.PoolCount, expected.PoolCount);
        !diff.empty())
        return diff;
    return poolRowsDifference(actual, expected);
}

inline std::string selectionsDifference(const Catalog &actual, const Catalog &expected)
{
    // SelApp, SelGrp and SelGrpApp are checked in that order, and only the first mismatch is
    // given.
    std::string diff = countDifference("SelApp", actual.SelApp, expected.SelApp);
    if (diff.empty())
        diff = countDifference("SelGrp", actual.SelGrp, expected.SelGrp);
    if (diff.empty())
        diff = countDifference("SelGrpApp", actual.SelGrpApp, expected.SelGrpApp);
    return diff;
}

// Fail the test with the difference when there is one; the second form says where first.
#define QVERIFY_NO_DIFFERENCE(difference)                                                          \
    do {                                                                                           \
        const std::string diff_ = (difference);                                                    \
        QVERIFY2(diff_.empty(), diff_.c_str());                                                    \
    } while (false)
// The place text comes before the difference, as in "after add: GrpCount is 2, expected 3".
#define QVERIFY_NO_DIFFERENCE_AT(where, difference)                                                \
    do {                                                                                           \
        const std::string diff_ = (difference);                                                    \
        QVERIFY2(diff_.empty(), (QByteArray(where) + ": " + diff_.c_str()).constData());           \
    } while (false)
