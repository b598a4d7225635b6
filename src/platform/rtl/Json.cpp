/*
 * Parses JSON with rapidjson's event reader into a TJson tree, and writes a tree back through
 * rapidjson's Writer. TBuilder receives one call per token and keeps the open arrays and objects
 * on a stack. Each finished value is attached to the container on top of the stack, or becomes the
 * result when the stack is empty. Numbers arrive as their literal text, because Parse passes
 * kParseNumbersAsStringsFlag. Write walks the tree recursively and emits number literals
 * unchanged.
 */
#include "platform/rtl/Json.h"

#include <QRegularExpression>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <vector>

namespace rtl {

namespace {

const TJson& NullValue()
{
    // One shared, immutable null that missing members and out-of-range elements return by
    // reference.
    static const TJson null;
    return null;
}

// Builds the tree from the reader's events; the open arrays and objects on a stack.
class TBuilder
{
public:
    struct TOpen
    {
        TJson Value;
        QString Key; // the member name this value will take in its parent object
    };

    bool Null() { return Add(TJson()); }
    bool Bool(bool b) { return Add(TJson::Bool(b)); }
    // These typed callbacks return false, which would stop the parse. With the flag Parse uses,
    // numbers come through RawNumber instead.
    bool Int(int) { return false; } // numbers arrive as RawNumber (numbers as strings)
    bool Uint(unsigned) { return false; }
    bool Int64(int64_t) { return false; }
    bool Uint64(uint64_t) { return false; }
    bool Double(double) { return false; }
    bool RawNumber(const char* str, rapidjson::SizeType length, bool)
    {
        return Add(TJson::Number(QString::fromUtf8(str, length)));
    }
    bool String(const char* str, rapidjson::SizeType length, bool)
    {
        return Add(TJson::String(QString::fromUtf8(str, length)));
    }
    bool StartObject() { return Open(TJson::Object()); }
    bool Key(const char* str, rapidjson::SizeType length, bool)
    {
        // Held until the next value is added, or is saved with an opened container.
        m_key = QString::fromUtf8(str, length);
        return true;
    }
    bool EndObject(rapidjson::SizeType) { return Close(); }
    bool StartArray() { return Open(TJson::Array()); }
    bool EndArray(rapidjson::SizeType) { return Close(); }

    TJson Result() { return std::move(m_result); }
    bool TooDeep() const { return m_tooDeep; }
    static constexpr std::size_t kMaxDepth = 256;

private:
    bool Open(TJson AValue)
    {
        // Values nest by recursion when written and freed: a hostile depth would exhaust the stack.
        if (m_stack.size() >= kMaxDepth) {
            m_tooDeep = true;
            return false;
        }
        // The pending member name is saved with the container because nested keys overwrite m_key.
        // For {"a":{"b":1}}, "a" is saved, "b" overwrites it, and Close restores "a" to set the
        // inner object.
        m_stack.push_back({std::move(AValue), m_key});
        return true;
    }
    bool Close()
    {
        TOpen top = std::move(m_stack.back());
        m_stack.pop_back();
        m_key = top.Key;
        return Add(std::move(top.Value));
    }
    bool Add(TJson AValue)
    {
        // A value with no open container is the top-level result.
        if (m_stack.empty()) {
            m_result = std::move(AValue);
            return true;
        }
        TJson& parent = m_stack.back().Value;
        if (parent.IsArray())
            parent.Append(std::move(AValue));
        else
            parent.Set(m_key, std::move(AValue)); // a repeated name keeps its first place, last value
        return true;
    }

    std::vector<TOpen> m_stack;
    QString m_key;
    TJson m_result;
    bool m_tooDeep = false;
};

using TWriter = rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>>;

void WriteString(TWriter& w, const QString& s)
{
    const QByteArray b = s.toUtf8();
    w.String(b.constData(), static_cast<rapidjson::SizeType>(b.size()), true);
}

void Write(TWriter& w, const TJson& v)
{
    switch (v.Kind()) {
    case TJson::TKind::Null:
        w.Null();
        break;
    case TJson::TKind::Bool:
        w.Bool(v.Text() == QLatin1String("true"));
        break;
    case TJson::TKind::Number: {
        const QByteArray b = v.Text().toUtf8();
        // Emitted verbatim, so "120.50" is written as "120.50" and is never reformatted.
        w.RawValue(b.constData(), b.size(), rapidjson::kNumberType);
        break;
    }
    case TJson::TKind::String:
        WriteString(w, v.Text());
        break;
    case TJson::TKind::Array:
        w.StartArray();
        // Recursion depth follows the nesting, which Parse caps at kMaxDepth.
        for (const TJson& e : v.Elements())
            Write(w, e);
        w.EndArray();
        break;
    case TJson::TKind::Object:
        w.StartObject();
        for (const TJson::TMember& m : v.Members()) {
            const QByteArray k = m.first.toUtf8();
            w.Key(k.constData(), static_cast<rapidjson::SizeType>(k.size()), true);
            Write(w, m.second);
        }
        w.EndObject();
        break;
    }
}

bool IsNumberLiteral(const QString& s)
{
    // RFC 8259's number grammar.
    static const QRegularExpression number(
        QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?$"));
    return number.match(s).hasMatch();
}

} // namespace

TJson TJson::Bool(bool AValue)
{
    TJson v;
    v.m_kind = TKind::Bool;
    v.m_text = AValue ? QStringLiteral("true") : QStringLiteral("false");
    return v;
}

TJson TJson::Number(const QString& ALiteral)
{
    if (!IsNumberLiteral(ALiteral))
        throw EJsonError(QStringLiteral("“%1”不是 JSON 数值").arg(ALiteral));
    TJson v;
    v.m_kind = TKind::Number;
    v.m_text = ALiteral;
    return v;
}

TJson TJson::String(const QString& AValue)
{
    TJson v;
    v.m_kind = TKind::String;
    v.m_text = AValue;
    return v;
}

TJson TJson::Array()
{
    TJson v;
    v.m_kind = TKind::Array;
    return v;
}

TJson TJson::Object()
{
    TJson v;
    v.m_kind = TKind::Object;
    return v;
}

TJson TJson::Parse(const QByteArray& AUtf8)
{
    QByteArray text = AUtf8;
    // A UTF-8 byte order mark is dropped before parsing.
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    rapidjson::StringStream in(text.constData());
    rapidjson::Reader reader;
    TBuilder builder;
    const rapidjson::ParseResult ok =
        reader.Parse<rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseIterativeFlag>(in, builder);
    // Checked before IsError: Open's refusal makes the reader report a generic termination error,
    // and this gives the depth message in its place.
    if (builder.TooDeep())
        throw EJsonError(
            QStringLiteral("JSON 嵌套超过 %1 层（位置 %2）").arg(TBuilder::kMaxDepth).arg(ok.Offset()));
    if (ok.IsError())
        throw EJsonError(QStringLiteral("JSON 解析错误（位置 %1）：%2")
                             .arg(ok.Offset())
                             .arg(QString::fromUtf8(rapidjson::GetParseError_En(ok.Code()))));
    return builder.Result();
}

QString TJson::Text() const
{
    switch (m_kind) {
    case TKind::Null:
        return QString();
    case TKind::Array:
    case TKind::Object:
        // Containers give their compact JSON text.
        return ToString();
    default:
        return m_text;
    }
}

QByteArray TJson::ToUtf8() const
{
    rapidjson::StringBuffer buffer;
    TWriter writer(buffer);
    Write(writer, *this);
    return QByteArray(buffer.GetString(), static_cast<qsizetype>(buffer.GetSize()));
}

QString TJson::ToString() const
{
    return QString::fromUtf8(ToUtf8());
}

bool TJson::Has(const QString& AName) const
{
    // Exact, case-sensitive linear search. A non-object has no members, so the result is false.
    for (const TMember& m : m_members)
        if (m.first == AName)
            return true;
    return false;
}

const TJson& TJson::operator[](const QString& AName) const
{
    for (const TMember& m : m_members)
        if (m.first == AName)
            return m.second;
    return NullValue();
}

TJson& TJson::Set(const QString& AName, TJson AValue)
{
    // A null value becomes an object, and any other kind throws.
    if (m_kind == TKind::Null)
        m_kind = TKind::Object;
    if (m_kind != TKind::Object)
        throw EJsonError(QStringLiteral("JSON 值不是对象，不能设置成员 %1").arg(AName));
    // An existing name is overwritten in place, so member order is unchanged.
    for (TMember& m : m_members)
        if (m.first == AName) {
            m.second = std::move(AValue);
            return m.second;
        }
    m_members.append({AName, std::move(AValue)});
    return m_members.last().second;
}

void TJson::Remove(const QString& AName)
{
    // Removes every member with that name.
    m_members.removeIf([&AName](const TMember& m) { return m.first == AName; });
}

TJson* TJson::Find(const QString& AName)
{
    for (TMember& m : m_members)
        if (m.first == AName)
            return &m.second;
    return nullptr;
}

QList<TJson>& TJson::Elements()
{
    if (m_kind == TKind::Null)
        m_kind = TKind::Array;
    if (m_kind != TKind::Array)
        throw EJsonError(QStringLiteral("JSON 值不是数组"));
    return m_elements;
}

const TJson& TJson::At(qsizetype AIndex) const
{
    // A non-array or an out-of-range index gives the shared null.
    if (m_kind != TKind::Array || AIndex < 0 || AIndex >= m_elements.size())
        return NullValue();
    return m_elements[AIndex];
}

TJson& TJson::Append(TJson AValue)
{
    if (m_kind == TKind::Null)
        m_kind = TKind::Array;
    if (m_kind != TKind::Array)
        throw EJsonError(QStringLiteral("JSON 值不是数组，不能添加元素"));
    m_elements.append(std::move(AValue));
    return m_elements.last();
}

bool TJson::operator==(const TJson& AOther) const
{
    // Members are compared in order and numbers by literal, so "1.0" differs from "1", and the
    // same members in another order differ too.
    return m_kind == AOther.m_kind && m_text == AOther.m_text && m_members == AOther.m_members &&
           m_elements == AOther.m_elements;
}

} // namespace rtl
