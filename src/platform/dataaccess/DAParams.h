#pragma once
// Named, typed parameters: the parameters of a logical table (sent with every fetch) and
// the name/value entries that stored-procedure calls send and receive.

#include "platform/dataaccess/DATypes.h"

#include <QString>

#include <vector>

namespace da {

struct TDAParam
{
    QString Name;
    TDADataType DataType = TDADataType::datUnknown;
    Variant Value; // Null until set
};

// A table's parameters in schema order; names are found ignoring ASCII case.
class TDAParams
{
public:
    int Count() const { return int(m_items.size()); }
    TDAParam& Items(int index) { return m_items.at(std::size_t(index)); }
    const TDAParam& Items(int index) const { return m_items.at(std::size_t(index)); }
    TDAParam* FindParam(const QString& name)
    {
        for (auto& p : m_items)
            if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
                return &p;
        return nullptr;
    }
    const TDAParam* FindParam(const QString& name) const
    {
        return const_cast<TDAParams*>(this)->FindParam(name);
    }
    TDAParam& Add(const QString& name, TDADataType type, const Variant& value = rtl::Null())
    {
        m_items.push_back(TDAParam{name, type, value});
        return m_items.back();
    }
    void Clear() { m_items.clear(); }

private:
    std::vector<TDAParam> m_items;
};

// One entry of a "DataParameterArray".
struct TDADataParameter
{
    QString Name;
    Variant Value;
};
using TDADataParameterArray = std::vector<TDADataParameter>;

} // namespace da
