#pragma once

#include <string>

// Texts are Windows-1251 bytes, kept as they were read; only the window decodes them.
using Text = std::string;
