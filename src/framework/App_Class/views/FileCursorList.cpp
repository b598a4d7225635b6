/*
 * Loads mouse cursors from pictures in one folder on demand and hands them out by number. IndexOf
 * reads a file once and keeps its name and cursor side by side, so position + 1 is the number.
 * Cursor maps a number back and keeps 0 for the arrow.
 */
#include "framework/App_Class/views/FileCursorList.h"

#include <QFileInfo>
#include <QPixmap>

TFileCursorList* CursorList = nullptr;

TFileCursorList::TFileCursorList(const QString& ACursorPath) : m_cursorPath(ACursorPath) {}

int TFileCursorList::IndexOf(const QString& ACursorName)
{
    const int loaded = m_names.indexOf(ACursorName);
    if (loaded >= 0)
        return loaded + 1;
    const QString fileName = m_cursorPath + ACursorName;
    if (!QFileInfo(fileName).isFile())
        return 0;
    // The count also covers existing files that turn out to be no picture; those are not kept, so
    // each later IndexOf for them reads the file again.
    ++m_loadCount;
    const QPixmap picture(fileName);
    if (picture.isNull())
        return 0;
    // Icon files carry no hot spot: the centre suits the arrows the browser uses.
    m_cursors.append(QCursor(picture, picture.width() / 2, picture.height() / 2));
    m_names.append(ACursorName);
    return int(m_names.size());
}

QCursor TFileCursorList::Cursor(int AIndex) const
{
    if (AIndex < 1 || AIndex > m_cursors.size())
        return QCursor(Qt::ArrowCursor);
    return m_cursors.at(AIndex - 1);
}
