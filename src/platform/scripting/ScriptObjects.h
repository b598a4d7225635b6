#pragma once
// C++ objects behind the platform classes that have no counterpart elsewhere in the client:
// the pointer list and the string stream.

#include "platform/pascal/Value.h"

#include <QBuffer>
#include <QObject>
#include <QString>

#include <vector>

namespace scripting {

// TList: a list of script values (objects, pointers, numbers). Bad indexes raise EListError.
class TScriptList
{
public:
    int Count() const { return int(m_items.size()); }
    int Add(const pascal::Value& item);
    void Insert(int index, const pascal::Value& item);
    void Delete(int index);
    void Clear() { m_items.clear(); }
    // By identity: the same object, pointer or number.
    int IndexOf(const pascal::Value& item) const;
    int Remove(const pascal::Value& item);
    const pascal::Value& Items(int index) const;
    void SetItems(int index, const pascal::Value& item);

private:
    void CheckIndex(int index) const;
    std::vector<pascal::Value> m_items;
};

// TStringStream: a memory stream made from a string; DataString is its bytes as UTF-8 text.
class TScriptStringStream : public QBuffer
{
    Q_OBJECT
public:
    explicit TScriptStringStream(const QString& text, QObject* parent = nullptr);
    QString DataString() const { return QString::fromUtf8(data()); }
};

} // namespace scripting
