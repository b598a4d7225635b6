// Fuzz target: the where text parser and the tree decoder. Whatever is read must print, read
// back and encode to the same tree, and its SQL must carry every literal as a bound value:
// no text of the input may reach the SQL.
#include "platform/dataaccess/DAWhereSql.h"
#include "platform/dataaccess/DAWhereText.h"

#include <cstdint>

namespace {

// Every name is a column or a table; the SQL names them by number, never by the input's text.
class AnyCatalog : public da::TDAWhereCatalog
{
public:
    std::optional<da::TDAWhereColumnRef> FindColumn(const QString& qualifier,
                                                    const QString& name) const override
    {
        const auto type = name.size() % 3 == 0   ? da::TDADataType::datInteger
                          : name.size() % 3 == 1 ? da::TDADataType::datString
                                                 : da::TDADataType::datDateTime;
        return da::TDAWhereColumnRef{QStringLiteral("c%1").arg(name.size()), type};
    }
    const da::TDAWhereCatalog* FindTable(const QString&) const override { return this; }
    da::TDAWhereSource SqlSource() const override { return {QStringLiteral("t"), {}}; }
    std::optional<da::Variant> FindParam(const QString& name) const override
    {
        return da::Variant(name.size());
    }
};

void CheckSql(const da::TDAWhereExpressionPtr& e)
{
    for (auto dialect : {da::TDASqlDialect::sdSQLite, da::TDASqlDialect::sdPostgreSQL}) {
        try {
            const da::TDABoundSql sql = da::GenerateWhereSql(e, AnyCatalog(), dialect);
            if (sql.Sql.contains(u'\'') || sql.Sql.count(u'?') != sql.Values.size())
                __builtin_trap();
        } catch (const da::EDAWhereError&) {
            // A literal that does not fit its column's type, a value where a condition belongs.
        }
    }
    if (!da::SameWhere(da::DecodeWhere(da::EncodeWhere(e)), e))
        __builtin_trap();
}

// A text that reads prints to a text that reads back to the same tree.
void CheckText(const da::TDAWhereExpressionPtr& e)
{
    if (!da::SameWhere(da::ParseWhereText(da::WhereToText(e)), e))
        __builtin_trap();
    CheckSql(e);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        // An encoded tree starts with its magic byte and version; anything else is a where text.
        if (bytes.startsWith(QByteArray("W\x01", 2))) {
            if (const auto e = da::DecodeWhere(bytes)) {
                // What the decoder takes is within the bounds it promises.
                if (da::WhereDepth(e) > da::WhereMaxDepth || bytes.size() > da::WhereTreeMaxBytes)
                    __builtin_trap();
                CheckSql(e);
                da::WhereToText(e);
            }
        } else if (const auto e = da::ParseWhereText(QString::fromUtf8(bytes))) {
            CheckText(e);
        }
    } catch (const da::EDAWhereError&) {
        // Refused input: the expected outcome for most of it.
    }
    return 0;
}
