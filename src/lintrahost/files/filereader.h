#ifndef LINTRAHOST_FILEREADER_H
#define LINTRAHOST_FILEREADER_H

#include <LintraHost/filestamp.h>
#include <LintraHost/lintrahost_export.h>

#include <QtCore/QByteArray>
#include <QtCore/QString>

// Reads a file the user would miss as a whole or not at all. A read that
// stops early (an I/O error part-way, a file system that ends the file
// before its size) is an error, never the end of the file; QFile::readAll()
// returns what it got before such an error and reports none.
//
//     FileReader reader(path);
//     if (!reader.read())
//         showError(path, reader.errorString());
class LINTRAHOST_EXPORT FileReader
{
public:
    // A reader of the file at path; nothing is read before read().
    explicit FileReader(const QString &path);

    // The path as given.
    QString fileName() const { return m_path; }

    // Reads the whole file; false on any failure, with nothing kept.
    bool read();
    // The bytes read, after a successful read().
    QByteArray data() const { return m_data; }
    // The bytes read, handed over: data() is empty afterwards.
    QByteArray takeData() { return std::move(m_data); }
    // The version read, from the descriptor it was read through.
    FileStamp stamp() const { return m_stamp; }

    // errno of the failure (ENOENT: no such file), 0 after success.
    int error() const { return m_error; }
    // Why the read failed, in words for the user (without the path).
    QString errorString() const;

    // The user's words for an errno value.
    static QString errorText(int errnum);

private:
    QString m_path;
    QByteArray m_data;
    FileStamp m_stamp;
    int m_error = 0;
};

#endif
