#include "files/LineList.h"

#include "files/LineReader.h"
#include "files/SafeSave.h"
#include "text/Errors.h"

#include <algorithm>

void LineList::Clear()
{
    // The memory goes too: a list that held a large file should not keep its size.
    Text().swap(m_text);
    std::vector<size_t>().swap(m_ends);
}

void LineList::Add(std::string_view line)
{
    m_text += line;
    m_ends.push_back(m_text.size());
}

std::string_view LineList::Get(int32_t i) const
{
    if (i < 0 || i >= Count())
        throw EStringListError(i);
    const size_t start = i == 0 ? 0 : m_ends[static_cast<size_t>(i) - 1];
    return std::string_view(m_text).substr(start, m_ends[static_cast<size_t>(i)] - start);
}

void LineList::LoadFromFile(const std::string &fileName)
{
    // The lines are replaced only when the whole file has been read.
    LineReader reader(fileName);
    LineList lines;
    lines.addAll(reader);
    *this = std::move(lines);
}

void LineList::SetText(std::string_view bytes)
{
    LineReader reader = LineReader::OfBytes(bytes);
    LineList lines;
    lines.addAll(reader);
    *this = std::move(lines);
}

void LineList::addAll(LineReader &reader)
{
    // Room for the whole text at once: growing it step by step costs more than the split.
    const auto bytes = static_cast<size_t>(reader.ByteCount());
    m_text.reserve(bytes);
    m_ends.reserve(bytes / 16 + 16);
    Text line;
    while (reader.ReadLine(line))
        Add(line);
}

std::string LineList::GetText() const
{
    std::string content;
    content.reserve(m_text.size() + 2 * m_ends.size());
    for (int32_t i = 0; i < Count(); ++i) {
        content += Get(i);
        content += "\r\n";
    }
    return content;
}

void LineList::SaveToFile(const std::string &fileName) const
{
    SafeSave(fileName, GetText());
}

Text SubText(std::string_view s, int32_t from, int32_t count)
{
    const auto length = static_cast<int64_t>(s.size());
    if (from < 1 || from > length || count < 0)
        return {};
    return Text(s.substr(static_cast<size_t>(from - 1),
                         static_cast<size_t>(std::min<int64_t>(count, length - from + 1))));
}

char CharAt(std::string_view s, int32_t i)
{
    if (i < 1 || static_cast<size_t>(i) > s.size())
        throw ERangeError();
    return s[static_cast<size_t>(i - 1)];
}
