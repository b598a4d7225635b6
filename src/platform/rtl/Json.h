#pragma once
// JSON that keeps what the other side wrote: members in their order, number literals as their
// text ("120.50" stays "120.50"), non-ASCII characters written as themselves (never as \u
// escapes). QJsonObject sorts members and reads numbers as doubles, so messages of an outside
// platform, whose member order and amounts are part of the exchange, are read and written here.
//
// A TJson is a value: null, Boolean, number (its literal), string, array or object. Reading a
// member or element that is not there gives a null value; Parse raises EJsonError with the
// parser's message and the offset for a text that is not one JSON value, or that nests arrays
// and objects deeper than 256 levels.

#include "platform/rtl/Exceptions.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <utility>

namespace rtl {

RTL_DECLARE_EXCEPTION(EJsonError, Exception)

class TJson
{
public:
    enum class TKind { Null, Bool, Number, String, Array, Object };
    using TMember = std::pair<QString, TJson>;

    TJson() = default;
    static TJson Bool(bool AValue);
    // ALiteral must be a JSON number literal; it is written as it is.
    static TJson Number(const QString& ALiteral);
    static TJson String(const QString& AValue);
    static TJson Array();
    static TJson Object();

    // The UTF-8 text of one JSON value (a byte order mark is skipped).
    static TJson Parse(const QByteArray& AUtf8);
    static TJson Parse(const QString& AText) { return Parse(AText.toUtf8()); }

    TKind Kind() const { return m_kind; }
    bool IsNull() const { return m_kind == TKind::Null; }
    bool IsObject() const { return m_kind == TKind::Object; }
    bool IsArray() const { return m_kind == TKind::Array; }
    bool IsString() const { return m_kind == TKind::String; }
    bool IsNumber() const { return m_kind == TKind::Number; }

    // A string's value, a number's literal, "true" or "false", the empty text for null, and
    // the compact JSON text of an array or object.
    QString Text() const;
    // The compact JSON text of the value.
    QString ToString() const;
    QByteArray ToUtf8() const;

    // Objects: members in order.
    const QList<TMember>& Members() const { return m_members; }
    bool Has(const QString& AName) const;
    // The member's value; a null value when there is none (or this is no object).
    const TJson& operator[](const QString& AName) const;
    // Sets a member: in its place when it exists, else appended. Makes a null value an object.
    TJson& Set(const QString& AName, TJson AValue);
    TJson& Set(const QString& AName, const QString& AText) { return Set(AName, String(AText)); }
    void Remove(const QString& AName);
    // The member to change in place; nullptr when there is none.
    TJson* Find(const QString& AName);

    // Arrays: elements in order.
    const QList<TJson>& Elements() const { return m_elements; }
    // The elements to change in place. Makes a null value an array.
    QList<TJson>& Elements();
    qsizetype Count() const { return m_kind == TKind::Array ? m_elements.size() : m_members.size(); }
    const TJson& At(qsizetype AIndex) const;
    // Appends an element. Makes a null value an array.
    TJson& Append(TJson AValue);

    bool operator==(const TJson& AOther) const;

private:
    TKind m_kind = TKind::Null;
    QString m_text; // string value, number literal or "true"/"false"
    QList<TMember> m_members;
    QList<TJson> m_elements;
};

} // namespace rtl
