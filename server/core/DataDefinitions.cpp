/*
 * Parses definition text (*.def files) into services that hold logical tables and commands, and
 * answers lookups on them. TLoader dispatches each line by its first word. A service line selects
 * or creates a service, and a table or command line opens a new definition. The lines after it
 * fill in fields, parameters, attributes, rights and table keys until the next header or the end
 * of the text. At that point Finish validates the open definition and adds it to the service.
 * LoadText works on a copy of all services, so a failing text changes nothing.
 * CheckAccessCodeNames separately scans SQL scripts for access-code names.
 */
#include "core/DataDefinitions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <optional>

namespace ozyserver {

namespace {
// A linear search comparing Name ignoring case; it returns the first match, or nullptr.
template <typename T> const T* FindByName(const std::vector<T>& items, const QString& name)
{
    for (const auto& item : items)
        if (item.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &item;
    return nullptr;
}
[[noreturn]] void Fail(const QString& file, int line, const QString& reason)
{
    // The message carries the file name and line number, so every definition error points at its
    // source line.
    throw EDataDefinitionError(QStringLiteral("%1 第 %2 行: %3").arg(file).arg(line).arg(reason));
}

// A plain identifier: a letter or underscore, then letters, digits or underscores. This is the
// check used for service, table, field and parameter names, and for the table keys that must be
// names.
bool IsName(const QString& s)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return name.match(s).hasMatch();
}

// Attribute names are dotted paths into the client's option groups ("OptionsView.Footer").
bool IsAttributeName(const QString& s)
{
    static const QRegularExpression name(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)*$"));
    return name.match(s).hasMatch();
}

// Splits "field Name type=datString label=\"a b\" key" at blanks outside double quotes;
// "" inside quotes is one quote.
QStringList SplitWords(const QString& text, bool& ok)
{
    QStringList words;
    QString current;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    current += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                current += c;
            }
        } else if (c == u'"') {
            quoted = true;
            any = true;
        } else if (c.isSpace()) {
            if (any || !current.isEmpty())
                words << current;
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any || !current.isEmpty())
        words << current;
    ok = !quoted;
    return words;
}

// A "key = value" value: the rest of the line, unquoted when it is quoted as a whole.
bool Unquote(const QString& text, QString& out)
{
    // Unquoted text is taken trimmed, as it stands. Quoted text must split into exactly one word,
    // so `"a" b` is refused.
    const QString t = text.trimmed();
    if (!t.startsWith(u'"')) {
        out = t;
        return true;
    }
    bool ok = false;
    const QStringList words = SplitWords(t, ok);
    if (!ok || words.size() != 1)
        return false;
    out = words.front();
    return true;
}

bool ParseValue(const QString& text, da::TDADataType type, da::Variant& out)
{
    using T = da::TDADataType;
    if (da::IsTextType(type) || type == T::datUnknown) {
        out = da::Variant(text);
        return true;
    }
    bool ok = false;
    if (type == T::datBoolean) {
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || text == u"1")
            out = da::Variant(true);
        else if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || text == u"0")
            out = da::Variant(false);
        else
            return false;
        return true;
    }
    if (da::IsIntegerType(type)) {
        const qlonglong v = text.toLongLong(&ok);
        if (ok)
            out = type == T::datLargeInt || type == T::datLargeUInt || type == T::datLargeAutoInc
                      ? da::Variant(v)
                      : da::Variant(int(v));
        // Non-large integer types are checked by a round trip through int. For example, 3000000000
        // parses as a qlonglong, but int(v) differs, so the value is refused.
        return ok && (out.typeId() == QMetaType::LongLong || qlonglong(out.toInt()) == v);
    }
    if (type == T::datDateTime) {
        const QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        out = da::Variant(dt);
        return dt.isValid();
    }
    if (type == T::datBlob)
        return false;
    const double d = text.toDouble(&ok);
    out = da::Variant(d);
    return ok;
}

// The aliases of a FROM part: the name after each table ("Sys_Script s", "JOIN Sys_Op AS o"),
// or the table's own name when it has none. The first is the main table's.
QStringList FromAliases(const QString& from)
{
    static const QRegularExpression table(
        QStringLiteral(
            "(?:^|\\bjoin\\s+)([A-Za-z_][A-Za-z0-9_]*)(?:\\s+(?:as\\s+)?([A-Za-z_][A-Za-z0-9_]*))?"),
        QRegularExpression::CaseInsensitiveOption);
    static const QStringList notAliases = {
        QStringLiteral("on"),    QStringLiteral("left"),  QStringLiteral("right"),
        QStringLiteral("inner"), QStringLiteral("outer"), QStringLiteral("join"),
        QStringLiteral("cross"), QStringLiteral("full"),  QStringLiteral("where")};
    QStringList aliases;
    auto it = table.globalMatch(from.trimmed());
    while (it.hasNext()) {
        const auto m = it.next();
        const QString alias = m.captured(2);
        if (!alias.isEmpty() && !notAliases.contains(alias, Qt::CaseInsensitive))
            aliases << alias;
        else
            aliases << m.captured(1);
    }
    return aliases;
}

// Holds the parser's state: the services being built, the file and line for errors, the open
// service, and the table or command being filled.
class TLoader
{
public:
    TLoader(std::vector<ServiceDefinition>& services, const QString& file)
        : m_services(services), m_file(file)
    {
    }

    // Lines are numbered from 1 for messages. A trailing CR is dropped, so CRLF files read the
    // same as LF files. Blank lines and lines starting with # are skipped. The final Finish
    // commits the last open definition.
    void Load(const QString& text)
    {
        const QStringList lines = text.split(u'\n');
        for (int i = 0; i < lines.size(); ++i) {
            m_line = i + 1;
            QString line = lines[i];
            if (line.endsWith(u'\r'))
                line.chop(1);
            const QString trimmed = line.trimmed();
            if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
                continue;
            Line(trimmed);
        }
        Finish();
    }

private:
    [[noreturn]] void Error(const QString& reason) const { Fail(m_file, m_line, reason); }

    // Splits at the first whitespace character. rest is trimmed, and it is empty when the line is
    // a single word.
    static QString FirstWord(const QString& line, QString& rest)
    {
        const qsizetype space = line.indexOf(QRegularExpression(QStringLiteral("\\s")));
        if (space < 0) {
            rest.clear();
            return line;
        }
        rest = line.mid(space + 1).trimmed();
        return line.left(space);
    }

    QString NewName(const QString& rest, const char* what)
    {
        if (!IsName(rest))
            Error(QStringLiteral("%1名称无效: %2").arg(QString::fromUtf8(what), rest));
        return rest;
    }

    // Header words are matched ignoring case. A service line first finishes any open definition,
    // then reopens an existing service of the same name, so one service can span several files or
    // sections.
    void Line(const QString& line)
    {
        QString rest;
        const QString word = FirstWord(line, rest).toLower();
        if (word == u"service") {
            Finish();
            const QString name = NewName(rest, "服务");
            m_service = nullptr;
            for (auto& s : m_services)
                if (s.Name.compare(name, Qt::CaseInsensitive) == 0)
                    m_service = &s;
            if (!m_service) {
                // m_service points into m_services and is taken after the push_back, which may
                // move the vector's elements.
                m_services.push_back(ServiceDefinition{name, m_file, {}, {}});
                m_service = &m_services.back();
            }
            return;
        }
        if (word == u"table" || word == u"command") {
            if (!m_service)
                Error(QStringLiteral("缺少 service 行"));
            // Finish runs before the duplicate scan, so the definition just closed is already
            // among the names it checks.
            Finish();
            const QString name = NewName(rest, word == u"table" ? "逻辑表" : "命令");
            // One name, one owner: across services (and their files) a table or command name
            // is claimed once.
            for (const ServiceDefinition& other : m_services) {
                const TableDefinition* t = other.FindTable(name);
                const CommandDefinition* c = other.FindCommand(name);
                if (t || c)
                    Error(QStringLiteral("名称重复: %1 已由服务 %2 在 %3 第 %4 行定义")
                              .arg(name, other.Name, t ? t->File : c->File)
                              .arg(t ? t->Line : c->Line));
            }
            // The write kinds told apart belong to one table, so the record restarts with each
            // header.
            m_toldApart.clear();
            if (word == u"table") {
                m_table = TableDefinition{};
                m_table->Name = name;
                m_table->File = m_file;
                m_table->Line = m_line;
            } else {
                m_command = CommandDefinition{};
                m_command->Name = name;
                m_command->File = m_file;
                m_command->Line = m_line;
            }
            return;
        }
        // Any other line belongs to the open table or command. Before either is open, it is an
        // error.
        if (m_table)
            TableLine(word, rest, line);
        else if (m_command)
            CommandLine(word, rest);
        else
            Error(QStringLiteral("无法识别: %1").arg(line));
    }

    // Handles a table's body lines. field and param lines take words, and attr takes name = value.
    // Lines keyed read or write set rights. Every other line must be key = a non-empty value for
    // one of the single-valued table keys.
    void TableLine(const QString& word, const QString& rest, const QString& line)
    {
        TableDefinition& t = *m_table;
        if (word == u"field")
            return Field(rest);
        if (word == u"param") {
            CommandParamDefinition p = Param(rest, false);
            if (t.FindParam(p.Schema.Name))
                Error(QStringLiteral("参数重复: %1").arg(p.Schema.Name));
            if (!p.Values.isEmpty())
                t.ParamValues.insert(p.Schema.Name.toLower(), p.Values);
            t.Params.push_back(p.Schema);
            return;
        }
        if (word == u"attr") {
            const qsizetype eq = rest.indexOf(u'=');
            const QString name = eq < 0 ? rest : rest.left(eq).trimmed();
            QString value;
            if (eq < 0 || !IsAttributeName(name) || !Unquote(rest.mid(eq + 1), value))
                Error(QStringLiteral("属性应写成 attr 名称 = 值: %1").arg(line));
            // Stored as one name=value entry in the table's custom attributes. For example, attr
            // OptionsView.Footer = True adds OptionsView.Footer=True.
            t.Attributes.Add(name + u'=' + value);
            return;
        }
        const qsizetype eq = line.indexOf(u'=');
        // The key is the text before the first '=', trimmed and lower-cased. A line with no '='
        // gets an empty key and falls through to the error below.
        const QString key = eq < 0 ? QString() : line.left(eq).trimmed().toLower();
        if (key == u"read" || key.startsWith(QLatin1String("write")))
            return TableRight(key, eq < 0 ? QString() : line.mid(eq + 1), line);
        QString value;
        if (eq < 0 || !Unquote(line.mid(eq + 1), value) || value.isEmpty())
            Error(QStringLiteral("无法识别: %1").arg(line));
        QString* target = nullptr;
        if (key == u"from")
            target = &t.From;
        else if (key == u"where")
            target = &t.FixedWhere;
        else if (key == u"order")
            target = &t.OrderBy;
        else if (key == u"update")
            target = &t.UpdateTable;
        else if (key == u"handler")
            target = &t.Handler;
        else if (key == u"changelog")
            target = &t.ChangeLog;
        else if (key == u"rule")
            target = &t.Rule;
        else
            Error(QStringLiteral("无法识别: %1").arg(line));
        // Each of these keys may appear only once per table.
        if (!target->isEmpty())
            Error(QStringLiteral("%1 重复").arg(key));
        // The update table, handler, change log and rule values must be plain identifiers. from,
        // where and order take free SQL text.
        if ((key == u"update" || key == u"handler" || key == u"changelog" || key == u"rule") &&
            !IsName(value))
            Error(QStringLiteral("%1 应为名称: %2").arg(key, value));
        *target = value;
        // The line is kept so that Finish can report, at this line, a changelog or rule that the
        // table cannot take.
        if (key == u"changelog")
            t.ChangeLogLine = m_line;
        if (key == u"rule")
            t.RuleLine = m_line;
    }

    // "Admin", "" or letters and digits, or several codes joined by commas (any of them
    // grants the right: a procedure several operations run); anything else is a start-up
    // error.
    QString RightValue(const QString& text, const QString& line)
    {
        QString value;
        if (!Unquote(text, value))
            Error(QStringLiteral("权限应写成 名称 = 权限代码: %1").arg(line));
        // Accepts either one code of letters and digits, or two or more digit codes joined by
        // commas. For example, "12,15" passes while "A1,B2" is refused. Any casing of admin is
        // stored as "Admin".
        static const QRegularExpression code(QStringLiteral("^([A-Za-z0-9]*|[0-9]+(,[0-9]+)+)$"));
        if (!code.match(value).hasMatch())
            Error(QStringLiteral("未知的权限代码: %1").arg(value));
        if (value.compare(QLatin1String("Admin"), Qt::CaseInsensitive) == 0)
            value = QStringLiteral("Admin");
        return value;
    }

    void SetRight(RightCode& right, const QString& value, const QString& what)
    {
        // A right that is already set may not be given again. The first right line of a table is
        // remembered in Rights.Line.
        if (right)
            Error(QStringLiteral("%1 权限重复").arg(what));
        right = value;
        if (m_table && m_table->Rights.Line == 0)
            m_table->Rights.Line = m_line;
    }

    // read = C | write = C | write insert|update|delete = C
    void TableRight(const QString& key, const QString& valueText, const QString& line)
    {
        if (key.isEmpty())
            Error(QStringLiteral("权限应写成 名称 = 权限代码: %1").arg(line));
        const QStringList words = key.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        const QString value = RightValue(valueText, line);
        TableRights& r = m_table->Rights;
        if (words == QStringList{QStringLiteral("read")})
            return SetRight(r.Read, value, key);
        // A plain write gives insert, update and delete the same code. Only Insert goes through
        // SetRight, so a second plain write line is refused.
        if (words.size() == 1 && words[0] == u"write") {
            SetRight(r.Insert, value, key);
            r.Update = r.Delete = value;
            return;
        }
        if (words.size() == 2 && words[0] == u"write") {
            // A kind told apart after "write" overrides it; told twice is an error.
            RightCode* kind = words[1] == u"insert"   ? &r.Insert
                              : words[1] == u"update" ? &r.Update
                              : words[1] == u"delete" ? &r.Delete
                                                      : nullptr;
            if (!kind)
                Error(QStringLiteral("未知的权限: %1").arg(key));
            // m_toldApart refuses the same kind named twice in one table.
            if (m_toldApart.contains(words[1]))
                Error(QStringLiteral("%1 权限重复").arg(key));
            m_toldApart << words[1];
            *kind = value;
            if (r.Line == 0)
                r.Line = m_line;
            return;
        }
        Error(QStringLiteral("未知的权限: %1").arg(key));
    }

    void CommandLine(const QString& word, const QString& rest)
    {
        if (word == u"access") {
            // The access line must have nothing between the word access and '='. For example,
            // "access = 12" passes and "access x = 12" is refused.
            const qsizetype eq = rest.indexOf(u'=');
            if (eq < 0 || !rest.left(eq).trimmed().isEmpty())
                Error(QStringLiteral("权限应写成 access = 权限代码: access %1").arg(rest));
            return SetRight(m_command->Access, RightValue(rest.mid(eq + 1), rest), QStringLiteral("access"));
        }
        if (word != u"param")
            Error(QStringLiteral("命令中无法识别: %1").arg(word));
        CommandParamDefinition p = Param(rest, true);
        if (m_command->FindParam(p.Schema.Name))
            Error(QStringLiteral("参数重复: %1").arg(p.Schema.Name));
        m_command->Params.push_back(p);
    }

    QStringList Words(const QString& rest)
    {
        bool ok = false;
        const QStringList words = SplitWords(rest, ok);
        if (!ok)
            Error(QStringLiteral("引号没有结束"));
        if (words.isEmpty())
            Error(QStringLiteral("缺少名称"));
        return words;
    }

    // An unknown word gives None, which the option parsers treat as an unrecognised option.
    static SessionValue SessionFrom(const QString& value)
    {
        if (value == u"operator")
            return SessionValue::Operator;
        if (value == u"office")
            return SessionValue::Office;
        if (value == u"time")
            return SessionValue::Time;
        return SessionValue::None;
    }

    // Keys are lower-cased and values kept as written. The return value says whether there was an
    // '=', so "key" and "key=" are told apart.
    static bool Option(const QString& word, QString& key, QString& value)
    {
        const qsizetype eq = word.indexOf(u'=');
        if (eq < 0) {
            key = word.toLower();
            value.clear();
            return false;
        }
        key = word.left(eq).toLower();
        value = word.mid(eq + 1);
        return true;
    }

    da::TDADataType Type(const QString& value)
    {
        da::TDADataType type = da::TDADataType::datUnknown;
        // The name must be known and must not map to datUnknown, so a type cannot be left unknown
        // by naming it.
        if (!da::DataTypeFromName(value, type) || type == da::TDADataType::datUnknown)
            Error(QStringLiteral("未知的数据类型: %1").arg(value));
        return type;
    }

    int Number(const QString& key, const QString& value)
    {
        bool ok = false;
        const int n = value.toInt(&ok);
        // Non-numeric and negative values are refused, for example size=-1 or size=ten.
        if (!ok || n < 0)
            Error(QStringLiteral("%1 应为非负整数: %2").arg(key, value));
        return n;
    }

    // Shared by table and command parameters. values= is only for tables, while precision, scale,
    // direction and session are only for commands. The default is parsed after all the words, once
    // the type is known, so type= may follow default=.
    CommandParamDefinition Param(const QString& rest, bool forCommand)
    {
        const QStringList words = Words(rest);
        CommandParamDefinition p;
        p.Schema.Name = NewName(words[0], "参数");
        // Without default= the default stays Null, which ExecuteCommand reads as having no
        // default.
        p.Schema.DefaultValue = rtl::Null();
        QString defaultText;
        bool hasDefault = false;
        for (qsizetype i = 1; i < words.size(); ++i) {
            QString key, value;
            const bool hasValue = Option(words[i], key, value);
            if (hasValue && key == u"type")
                p.Schema.DataType = Type(value);
            else if (hasValue && key == u"size")
                p.Schema.Size = Number(key, value);
            else if (hasValue && key == u"default") {
                defaultText = value;
                hasDefault = true;
            } else if (!forCommand && hasValue && key == u"values") {
                p.Values = value.split(u',', Qt::SkipEmptyParts);
                for (QString& v : p.Values)
                    v = v.trimmed();
            } else if (forCommand && hasValue && key == u"precision")
                p.Precision = Number(key, value);
            else if (forCommand && hasValue && key == u"scale")
                p.Scale = Number(key, value);
            else if (forCommand && !hasValue && key == u"in")
                p.Schema.ParamType = da::TDAParamType::daptInput;
            else if (forCommand && !hasValue && key == u"out")
                p.Schema.ParamType = da::TDAParamType::daptOutput;
            else if (forCommand && !hasValue && key == u"inout")
                p.Schema.ParamType = da::TDAParamType::daptInputOutput;
            else if (forCommand && !hasValue && key == u"result")
                p.Schema.ParamType = da::TDAParamType::daptResult;
            else if (forCommand && hasValue && key == u"session" && SessionFrom(value) != SessionValue::None)
                p.Session = SessionFrom(value);
            else
                Error(QStringLiteral("参数 %1 的选项无法识别: %2").arg(p.Schema.Name, words[i]));
        }
        if (p.Schema.DataType == da::TDADataType::datUnknown)
            Error(QStringLiteral("参数 %1 缺少 type").arg(p.Schema.Name));
        if (hasDefault && !ParseValue(defaultText, p.Schema.DataType, p.Schema.DefaultValue))
            Error(QStringLiteral("参数 %1 的默认值不是%2: %3")
                      .arg(p.Schema.Name, da::DataTypeName(p.Schema.DataType), defaultText));
        // Each allowed value is only checked to parse as the type; the list keeps the text as
        // written.
        for (const QString& v : p.Values) {
            da::Variant parsed;
            if (!ParseValue(v, p.Schema.DataType, parsed))
                Error(QStringLiteral("参数 %1 的可选值不是%2: %3")
                          .arg(p.Schema.Name, da::DataTypeName(p.Schema.DataType), v));
        }
        return p;
    }

    // Reads a field's options, then settles its default alignment and the column the field is
    // written to.
    void Field(const QString& rest)
    {
        const QStringList words = Words(rest);
        FieldDefinition f;
        f.Line = m_line;
        da::TDASchemaField& s = f.Schema;
        s.Name = NewName(words[0], "字段");
        if (m_table->FindField(s.Name))
            Error(QStringLiteral("字段重复: %1").arg(s.Name));
        bool hasColumn = false;
        bool hasAlign = false;
        for (qsizetype i = 1; i < words.size(); ++i) {
            QString key, value;
            const bool hasValue = Option(words[i], key, value);
            // Recorded before the dispatch, so any explicit align keeps numeric fields from the
            // default right alignment.
            if (hasValue && key == u"align")
                hasAlign = true;
            if (hasValue && key == u"type")
                s.DataType = Type(value);
            else if (hasValue && key == u"size")
                s.Size = Number(key, value);
            else if (hasValue && key == u"label")
                s.DisplayLabel = value;
            else if (!hasValue && key == u"key")
                s.InPrimaryKey = true;
            else if (!hasValue && key == u"required")
                s.Required = true;
            else if (!hasValue && key == u"readonly")
                s.ReadOnly = true;
            else if (!hasValue && key == u"nolog")
                s.LogChanges = false;
            else if (!hasValue && key == u"hidden")
                s.Visible = false;
            else if (hasValue && key == u"default")
                s.DefaultValue = value;
            else if (hasValue && key == u"align" && value == u"left")
                s.Alignment = da::TAlignment::taLeftJustify;
            else if (hasValue && key == u"align" && value == u"right")
                s.Alignment = da::TAlignment::taRightJustify;
            else if (hasValue && key == u"align" && value == u"center")
                s.Alignment = da::TAlignment::taCenter;
            else if (hasValue && key == u"precision")
                s.DecimalPrecision = Number(key, value);
            else if (hasValue && key == u"scale")
                s.DecimalScale = Number(key, value);
            else if (hasValue && key == u"expr" && !value.isEmpty())
                f.SqlExpression = value;
            else if (hasValue && key == u"session" && SessionFrom(value) != SessionValue::None)
                f.Session = SessionFrom(value);
            else if (hasValue && key == u"column") {
                // An empty column= is allowed. Because hasColumn is then set, the field gets no
                // update column at all.
                if (!value.isEmpty() && !IsName(value))
                    Error(QStringLiteral("字段 %1 的 column 应为列名: %2").arg(s.Name, value));
                f.UpdateColumn = value;
                hasColumn = true;
            } else if (hasValue && key.startsWith(QLatin1String("attr.")) &&
                       IsAttributeName(words[i].mid(5, key.size() - 5)))
                s.CustomAttributes.Add(words[i].mid(5));
            else
                Error(QStringLiteral("字段 %1 的选项无法识别: %2").arg(s.Name, words[i]));
        }
        if (s.DataType == da::TDADataType::datUnknown)
            Error(QStringLiteral("字段 %1 缺少 type").arg(s.Name));
        // Numbers and money stand right in every grid and form unless the field says otherwise.
        if (!hasAlign && da::IsNumericType(s.DataType))
            s.Alignment = da::TAlignment::taRightJustify;
        // A session field must be logged. Its column is the field's own name unless column= names
        // one. A session=time field must be a date-time or text type.
        if (f.Session != SessionValue::None) {
            // Stamped: the server writes it even when the client sees it read-only.
            if (!s.LogChanges)
                Error(QStringLiteral("字段 %1 由服务器填写，不能是 nolog").arg(s.Name));
            if (!hasColumn)
                f.UpdateColumn = s.Name;
            if (f.Session == SessionValue::Time && s.DataType != da::TDADataType::datDateTime &&
                !da::IsTextType(s.DataType))
                Error(QStringLiteral("字段 %1 的 session=time 需要日期时间或文本类型").arg(s.Name));
        } else {
            // A writable, logged field without column= writes to the column of its own name. nolog
            // fields never get a column, even when column= names one.
            if (!hasColumn && !s.ReadOnly && s.LogChanges)
                f.UpdateColumn = s.Name;
            // A read-only field keeps a column only when it names one: the client never writes
            // it, a table rule may (core/TableRules.h).
            if ((s.ReadOnly && !hasColumn) || !s.LogChanges)
                f.UpdateColumn.clear();
        }
        m_table->Fields.push_back(f);
    }

    // Validates the open table or command and adds it to the open service. It does nothing when
    // neither is open.
    void Finish()
    {
        if (m_table) {
            TableDefinition& t = *m_table;
            if (t.Fields.empty())
                Fail(m_file, t.Line, QStringLiteral("逻辑表 %1 没有字段").arg(t.Name));
            // A handler table gets its rows from code, so SQL parts and field expressions are
            // refused.
            if (!t.Handler.isEmpty()) {
                t.Kind = TableKind::Handler;
                if (!t.From.isEmpty() || !t.FixedWhere.isEmpty() || !t.OrderBy.isEmpty())
                    Fail(
                        m_file, t.Line,
                        QStringLiteral("逻辑表 %1 由 handler 产生，不能有 from、where 或 order").arg(t.Name));
                for (auto& f : t.Fields)
                    if (!f.SqlExpression.isEmpty())
                        Fail(m_file, f.Line,
                             QStringLiteral("handler 逻辑表的字段不能有 expr: %1").arg(f.Schema.Name));
            } else {
                if (t.From.isEmpty())
                    Fail(m_file, t.Line, QStringLiteral("逻辑表 %1 缺少 from 或 handler").arg(t.Name));
                // Example: "Sys_Op o JOIN Sys_Office f ON ..." gives the aliases o and f, so a
                // logged field OpName without expr reads o.OpName.
                const QStringList aliases = FromAliases(t.From);
                if (aliases.isEmpty())
                    Fail(m_file, t.Line,
                         QStringLiteral("逻辑表 %1 的 from 无法识别: %2").arg(t.Name, t.From));
                // A client-only column (nolog) has no column in the database unless expr names one.
                for (auto& f : t.Fields)
                    if (f.SqlExpression.isEmpty())
                        f.SqlExpression = f.Schema.LogChanges ? aliases.front() + u'.' + f.Schema.Name
                                                              : QStringLiteral("NULL");
            }
            // A log records changes: a table that takes none has nothing to log.
            if (!t.ChangeLog.isEmpty() && (t.UpdateTable.isEmpty() || t.Kind == TableKind::Handler))
                Fail(m_file, t.ChangeLogLine,
                     QStringLiteral("逻辑表 %1 不接受修改 (没有 update)，不能有 changelog").arg(t.Name));
            if (!t.Rule.isEmpty() && (t.UpdateTable.isEmpty() || t.Kind == TableKind::Handler))
                Fail(m_file, t.RuleLine,
                     QStringLiteral("逻辑表 %1 不接受修改 (没有 update)，不能有 rule").arg(t.Name));
            // Without update the table takes no changes, so no field keeps an update column.
            if (t.UpdateTable.isEmpty())
                for (auto& f : t.Fields)
                    f.UpdateColumn.clear();
            // The client shows a table read-only to a user without its "Access" code: unless the
            // file says otherwise, that is the right to change rows.
            if (!t.UpdateTable.isEmpty() && t.Rights.Update && !t.Rights.Update->isEmpty() &&
                t.Attributes.IndexOfName(QStringLiteral("Access")) < 0)
                t.Attributes.Add(QStringLiteral("Access=") + *t.Rights.Update);
            // This goes to the service open when the table began, because Line calls Finish before
            // it switches m_service.
            m_service->Tables.push_back(std::move(t));
            m_table.reset();
        }
        if (m_command) {
            m_service->Commands.push_back(std::move(*m_command));
            m_command.reset();
        }
    }

    std::vector<ServiceDefinition>& m_services;
    QString m_file;
    int m_line = 0;
    // Points into m_services. It is set by a service line and kept across the tables and commands
    // that follow.
    ServiceDefinition* m_service = nullptr;
    // At most one of these two is open at a time, because each header finishes the open definition
    // first.
    std::optional<TableDefinition> m_table;
    std::optional<CommandDefinition> m_command;
    QStringList m_toldApart; // the write kinds the current table told apart
};

} // namespace

QStringList TableAliases(const TableDefinition& table)
{
    return FromAliases(table.From);
}

void DataDefinitions::LoadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EDataDefinitionError(QStringLiteral("无法读取定义文件 %1: %2").arg(path, file.errorString()));
    // Only the file name, not the path, goes into messages and the definitions' File fields. The
    // content is read as UTF-8.
    LoadText(QFileInfo(path).fileName(), QString::fromUtf8(file.readAll()));
}

void DataDefinitions::LoadFolder(const QString& path)
{
    const QDir dir(path);
    // Only regular *.def files are loaded, in name order, each one on its own. An error stops the
    // loop, and files loaded before it stay loaded.
    for (const QString& entry : dir.entryList({QStringLiteral("*.def")}, QDir::Files, QDir::Name))
        LoadFile(dir.filePath(entry));
}

void DataDefinitions::LoadText(const QString& fileName, const QString& text)
{
    // All or nothing: a file that fails leaves the definitions as they were.
    std::vector<ServiceDefinition> services = m_services;
    TLoader(services, fileName).Load(text);
    m_services = std::move(services);
}

const FieldDefinition* TableDefinition::FindField(const QString& name) const
{
    for (const auto& f : Fields)
        if (f.Schema.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

const da::TDASchemaParam* TableDefinition::FindParam(const QString& name) const
{
    return FindByName(Params, name);
}

// Builds the schema sent out for the table: field schemas, params and custom attributes. Update
// columns, expressions, rights and allowed values are not part of it.
da::TDASchemaTable TableDefinition::Schema() const
{
    da::TDASchemaTable t;
    t.Name = Name;
    for (const auto& f : Fields)
        t.Fields.push_back(f.Schema);
    t.Params = Params;
    t.CustomAttributes = Attributes;
    return t;
}

const CommandParamDefinition* CommandDefinition::FindParam(const QString& name) const
{
    for (const auto& p : Params)
        if (p.Schema.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

da::TDASchemaCommand CommandDefinition::Schema() const
{
    da::TDASchemaCommand c;
    c.Name = Name;
    for (const auto& p : Params)
        c.Params.push_back(p.Schema);
    return c;
}

const TableDefinition* ServiceDefinition::FindTable(const QString& name) const
{
    return FindByName(Tables, name);
}

const CommandDefinition* ServiceDefinition::FindCommand(const QString& name) const
{
    return FindByName(Commands, name);
}

da::TDASchema ServiceDefinition::Schema() const
{
    da::TDASchema s;
    for (const auto& t : Tables)
        s.Tables.push_back(t.Schema());
    for (const auto& c : Commands)
        s.Commands.push_back(c.Schema());
    return s;
}

const ServiceDefinition* DataDefinitions::FindService(const QString& name) const
{
    return FindByName(m_services, name);
}

// Scans SQL texts for INSERT INTO Sys_Power (PowerID, PowerName ...) followed by VALUES or SELECT.
// After VALUES every following parenthesised row is read; after SELECT only the first pair of
// quoted literals is read. Codes are compared ignoring case, and the same code with two different
// names anywhere raises EDataDefinitionError. The result maps each code, in its first-seen
// spelling, to its name.
QHash<QString, QString> CheckAccessCodeNames(const std::vector<SqlFileText>& files)
{
    // A statement's head; then each row's first two quoted values are the code and its name.
    static const QRegularExpression head(
        QStringLiteral("INSERT\\s+INTO\\s+Sys_Power\\s*\\(\\s*PowerID\\s*,\\s*PowerName\\b[^)]*\\)\\s*"
                       "(VALUES|SELECT)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression valuesRow(QStringLiteral(
        "\\s*,?\\s*\\(\\s*'((?:[^']|'')*)'\\s*,\\s*'((?:[^']|'')*)'(?:'(?:[^']|'')*'|[^')])*\\)"));
    static const QRegularExpression selectRow(
        QStringLiteral("\\s*'((?:[^']|'')*)'\\s*,\\s*'((?:[^']|'')*)'"));
    struct Named
    {
        QString Code;
        QString Name;
        QString File;
    };
    QHash<QString, Named> names; // by upper-case code: codes are compared ignoring case
    const auto declare = [&](const QString& file, QString code, QString name) {
        // '' is unescaped before comparing, so 'Clerk''s view' and the same name in another file
        // count as one name.
        code.replace(QStringLiteral("''"), QStringLiteral("'"));
        name.replace(QStringLiteral("''"), QStringLiteral("'"));
        const auto known = names.constFind(code.toUpper());
        if (known == names.cend())
            names.insert(code.toUpper(), {code, name, file});
        else if (known->Name != name)
            throw EDataDefinitionError(QStringLiteral("权限代码 %1 有两个名称: %2 中为“%3”，%4 中为“%5”")
                                           .arg(code, known->File, known->Name, file, name));
    };
    for (const SqlFileText& file : files) {
        for (auto it = head.globalMatch(file.Text); it.hasNext();) {
            const QRegularExpressionMatch h = it.next();
            const bool values = h.captured(1).compare(QLatin1String("VALUES"), Qt::CaseInsensitive) == 0;
            qsizetype at = h.capturedEnd();
            for (;;) {
                const QRegularExpressionMatch r = (values ? valuesRow : selectRow)
                                                      .match(file.Text, at, QRegularExpression::NormalMatch,
                                                             QRegularExpression::AnchorAtOffsetMatchOption);
                if (!r.hasMatch())
                    break;
                declare(file.File, r.captured(1), r.captured(2));
                at = r.capturedEnd();
                // After SELECT only the first pair of literals is read, since a SELECT has no list
                // of rows.
                if (!values)
                    break;
            }
        }
    }
    QHash<QString, QString> out;
    // Keys use the spelling seen first, so a code written in two cases with one name appears once.
    for (const Named& n : std::as_const(names))
        out.insert(n.Code, n.Name);
    return out;
}

} // namespace ozyserver
