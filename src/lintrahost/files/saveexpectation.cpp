/*
 * Links the living expectations of each thread into a stack, newest first, which find() searches
 * outwards; they must be destroyed in reverse order of construction.
 */
#include "saveexpectation_p.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace {

thread_local SaveExpectation *innermost = nullptr;

QString normalized(const QString &path)
{
    // Turns /a/./b/../c into /a/c by text alone; symbolic links are not resolved.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

SaveExpectation::SaveExpectation(const QString &path, const FileStamp &expected)
    : m_path(normalized(path))
    , m_expected(expected)
    , m_outer(innermost)
{
    innermost = this;
}

SaveExpectation::~SaveExpectation()
{
    innermost = m_outer;
}

SaveExpectation *SaveExpectation::find(const QString &absolutePath)
{
    const QString path = normalized(absolutePath);
    for (SaveExpectation *e = innermost; e; e = e->m_outer) {
        if (e->m_path == path)
            return e;
    }
    return nullptr;
}
