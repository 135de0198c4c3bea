#pragma once

// Every target the bench judges, in one place. A row of the report names its target here;
// a row that names none is a figure to watch.

#include <string_view>

namespace bench {

// What a target limits: Zarimbo's figure over the baseline's, Zarimbo's figure less the
// baseline's (in the row's unit), or Zarimbo's own figure (in the row's unit).
enum class Goal { Ratio, Difference, Value };

struct Target
{
    std::string_view name;
    Goal goal;
    double limit;
};

inline constexpr Target Targets[] = {
    // Loading and listing full catalogs, against the same window over empty catalogs.
    {"startup-wall-time", Goal::Ratio, 1.08},
    {"startup-peak-memory", Goal::Ratio, 1.10},
    // The same, with a UserMenuTree.txt of 10 full groups read back into the groups.
    {"startup-menu-tree-wall-time", Goal::Ratio, 1.08},
    // A pool file of a gigabyte, against one of a kilobyte: only its first records are read.
    {"startup-large-pool-wall-time", Goal::Ratio, 1.2},
    {"startup-large-pool-peak-memory", Goal::Difference, 5},
    // A registry of a gigabyte: the import reads it about as fast as read() does, and holds
    // no more of it than a few lines.
    {"large-import-wall-time", Goal::Ratio, 1.5},
    {"large-import-peak-memory", Goal::Value, 16},
    // A name of a hundred megabytes: the load keeps the name and nothing of the rest.
    {"long-name-peak-memory", Goal::Ratio, 1.1},
    {"long-name-memory-after", Goal::Ratio, 1.1},
    // A save of that pool holds the text it writes, about the name's size, and streams the
    // rest of the file behind it, whichever way it saves.
    {"long-name-save-peak", Goal::Ratio, 1.2},
    {"long-name-save-in-place-peak", Goal::Ratio, 1.2},
    // The menu read back holds what the groups can take, however many Ids the file names.
    {"readback-full-peak-memory", Goal::Value, 2},
    {"readback-foreign-peak-memory", Goal::Value, 2},
};

} // namespace bench
