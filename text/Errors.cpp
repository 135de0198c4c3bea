#include "text/Errors.h"

#include "text/Cp1251.h"

#include <QFile>

namespace {

// File names come in the file system's own encoding; messages are Windows-1251.
std::string shownName(const std::string &fileName)
{
    return toCp1251(QFile::decodeName(QByteArray::fromStdString(fileName)).toStdU16String());
}

// The line break before a second line, after the "." that the window would have added to
// the first line alone.
std::string lineBreakAfter(const std::string &firstLine)
{
    const bool dot = !firstLine.empty() && static_cast<unsigned char>(firstLine.back()) > '.';
    return dot ? ".\n" : "\n";
}

} // namespace

Error::Error(const std::string &lead, const std::string &fileName, const std::string &cause)
    : m_message(lead + shownName(fileName)), m_fileName(fileName), m_nameAt(lead.size()),
      m_nameEnd(m_message.size())
{
    if (!cause.empty())
        m_message += lineBreakAfter(m_message) + cause;
}

Error::Error(const std::string &firstLine, const InFile &where)
    : m_message(firstLine + lineBreakAfter(firstLine) + where.before), m_fileName(where.fileName),
      m_nameAt(m_message.size())
{
    m_message += shownName(where.fileName);
    m_nameEnd = m_message.size();
    m_message += where.after;
}

EFOpenError::EFOpenError(const std::string &fileName, const std::string &cause)
    : Error("Cannot open file ", fileName, cause)
{}

EFCreateError::EFCreateError(const std::string &fileName, const std::string &cause)
    : Error("Cannot create file ", fileName, cause)
{}
