#pragma once
// TFileCursorList: mouse cursors read from files of one folder, each file read once and
// known afterwards by its number. Number 0 is the default (arrow) cursor.

#include <QCursor>
#include <QList>
#include <QString>
#include <QStringList>

class TFileCursorList
{
public:
    explicit TFileCursorList(const QString& ACursorPath);

    QString CursorPath() const { return m_cursorPath; }
    // The number of the cursor in file ACursorPath + ACursorName: read on first use, then
    // its position in the loaded list + 1; 0 when the file is missing or is no picture.
    int IndexOf(const QString& ACursorName);
    // The cursor of that number; the arrow for 0 or an unknown number.
    QCursor Cursor(int AIndex) const;
    // The cursor of the named file (IndexOf, then Cursor).
    QCursor CursorOf(const QString& ACursorName) { return Cursor(IndexOf(ACursorName)); }
    // How many files have been read so far.
    int LoadCount() const { return m_loadCount; }

private:
    QString m_cursorPath;
    QStringList m_names;
    QList<QCursor> m_cursors;
    int m_loadCount = 0;
};

// Made when the unit starts, over AppCore's image folder + "icon/".
extern TFileCursorList* CursorList;
