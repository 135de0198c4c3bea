#include "text/Errors.h"

#include "text/Cp1251.h"

#include <QFile>

namespace {

// File names come in the file system's own encoding; messages are Windows-1251.
std::string shownName(const std::string &fileName)
{
    return toCp1251(QFile::decodeName(QByteArray::fromStdString(fileName)).toStdU16String());
}

} // namespace

Error::Error(const std::string &lead, const std::string &fileName, const std::string &cause)
    : m_message(lead + shownName(fileName)), m_fileName(fileName), m_nameAt(lead.size()),
      m_nameEnd(m_message.size())
{
    if (!cause.empty())
        m_message += ".\n" + cause;
}

EFOpenError::EFOpenError(const std::string &fileName) : Error("Cannot open file ", fileName) {}

EFCreateError::EFCreateError(const std::string &fileName, const std::string &cause)
    : Error("Cannot create file ", fileName, cause)
{}
