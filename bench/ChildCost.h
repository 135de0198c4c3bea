#pragma once

// The cost of a piece of work measured in a process of its own: a fresh process for every
// measurement, whatever the others left behind.

#include <functional>

namespace bench {

struct ChildCost
{
    double ms;          // wall time of the work
    double peakMiB;     // the most the child held during the work, over what it held before
    double residentMiB; // what it held after the work, over what it held before
};

// Runs work in a child process, after setup, and measures it there from the child's own
// /proc. Throws when the child fails.
ChildCost inChild(const std::function<void()> &setup, const std::function<void()> &work);

} // namespace bench
