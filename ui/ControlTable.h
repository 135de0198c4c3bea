#pragma once

#include <QFont>

#include <cstddef>

// However long a name is, a row or a label lays out only as much of it as it can show: a
// thousand characters fill the widest control many times over, while laying out megabytes
// takes seconds at every repaint. The catalog keeps every name whole.
constexpr size_t ShownLength = 1000;

// MS Sans Serif, which the layout was drawn for, is not on Linux; Liberation Sans has the
// closest widths, and any sans-serif stands in where it is missing.
QFont sansSerif(int pointSize);
