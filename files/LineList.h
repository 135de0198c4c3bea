#pragma once

#include "text/Text.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class LineReader;

// A whole file as a list of lines: every file the program writes is built this way. The
// lines stand back to back in one text, so that many lines cost one allocation and not
// one per line. Files too large to hold are read with LineReader instead.
class LineList
{
public:
    void Clear();
    void Add(std::string_view line);
    int32_t Count() const { return static_cast<int32_t>(m_ends.size()); }
    // Line i, valid until the list changes. Throws EStringListError when there is no line i.
    std::string_view Get(int32_t i) const;

    // Replaces the lines by those of a regular file, split by LineReader's rules: CR, LF
    // and CR LF each end a line, a NUL ends the text. Throws EFOpenError for anything that
    // is not a readable regular file.
    void LoadFromFile(const std::string &fileName);
    // Writes every line followed by CR LF, by SafeSave's rules: a failed save leaves the
    // earlier text whole, and the file stays what it was besides its bytes.
    // Throws EFCreateError or EWriteError.
    void SaveToFile(const std::string &fileName) const;

    // The lines as SaveToFile writes them, and back: replaces the lines by those of the
    // bytes, split as LoadFromFile splits a file.
    std::string GetText() const;
    void SetText(std::string_view bytes);

private:
    void addAll(LineReader &reader);

    Text m_text;                // every line, without line breaks
    std::vector<size_t> m_ends; // where each line ends in m_text
};

// The field of s that begins at 1-based position from and is at most count long; empty
// when from or count fall outside s.
Text SubText(std::string_view s, int32_t from, int32_t count);
// The character at 1-based position i. Throws ERangeError outside s.
char CharAt(std::string_view s, int32_t i);
