#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <string_view>

// Small helpers shared by the tests: files are compared as bytes.

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray bytesOf(std::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string bytes(const QByteArray &b)
{
    return b.toStdString();
}

// The offsets in a test file of `size` bytes at which a test puts the boundary between two
// pieces of the file as it is read: every offset of a short file; of a long one, every
// offset near either end and spread offsets between.
inline QList<int> boundaryOffsets(int size)
{
    QList<int> offsets;
    for (int at = 0; at <= size; at += (at < 256 || at > size - 256) ? 1 : 61)
        offsets << at;
    return offsets;
}

// Texts are std::string bytes: show them as bytes when a comparison fails.
namespace QTest {
template <> inline char *toString(const std::string &text)
{
    return toString(QByteArray::fromStdString(text));
}
} // namespace QTest

// A fresh working directory for one test: the process works in it while the object lives.
class WorkingDirectory
{
public:
    WorkingDirectory() : m_previous(QDir::currentPath()) { QDir::setCurrent(m_dir.path()); }
    ~WorkingDirectory() { QDir::setCurrent(m_previous); }
    WorkingDirectory(const WorkingDirectory &) = delete;
    WorkingDirectory &operator=(const WorkingDirectory &) = delete;

    bool isValid() const { return m_dir.isValid() && QDir::currentPath() == m_dir.path(); }
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};
