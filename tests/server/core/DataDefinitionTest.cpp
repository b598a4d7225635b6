// The data services' definition files: what the loader reads and refuses, the schema it
// gives, the selects built from it (on SQLite and PostgreSQL) and the start-up check.

#include "tests/server/support/ServerFixture.h"

#include "core/DataQuery.h"

#include <QSqlRecord>

namespace datadefinitiontest {

using namespace testsupport;
using namespace ozyserver;
using da::TDADataType;

namespace {

// Loads text as t.def into fresh definitions and returns the loader's message, or "(loaded)" when
// the text was accepted, so an accepted case fails showing that word against the expected message.
QString LoadError(const QString& text)
{
    DataDefinitions d;
    try {
        d.LoadText(QStringLiteral("t.def"), text);
    } catch (const EDataDefinitionError& e) {
        return e.Message();
    }
    return QStringLiteral("(loaded)");
}

// Finds a service by name and throws when there is none, so a missing service fails the test with
// its name instead of dereferencing null.
const ServiceDefinition& Service(const DataDefinitions& d, const char* name)
{
    const ServiceDefinition* s = d.FindService(QString::fromLatin1(name));
    if (!s)
        throw std::runtime_error(std::string("no service ") + name);
    return *s;
}

} // namespace

// BuiltIn gives the server's own definitions; this test checks the system service's tables,
// fields, rights and commands as those files declare them.
TEST(DataDefinitions, BuiltInSystemService)
{
    const DataDefinitions d = DataDefinitions::BuiltIn();
    const ServiceDefinition& s = Service(d, "OzyService_System");
    // The lowercase name still finds Sys_Script: table lookup ignores case.
    const TableDefinition* script = s.FindTable(QStringLiteral("sys_script"));
    ASSERT_TRUE(script);
    EXPECT_EQ(script->Kind, TableKind::Select);
    EXPECT_EQ(script->UpdateTable, QStringLiteral("Sys_Script"));
    EXPECT_EQ(script->ChangeLog, QStringLiteral("Sys_ChangeLog"));
    EXPECT_EQ(script->Attributes.Lines(),
              QStringList({QStringLiteral("Access=Admin"), QStringLiteral("Description=脚本")}));
    // Aliases come from the from clause in order: s for the script table, then o, which
    // ModifyOpName reads from.
    EXPECT_EQ(TableAliases(*script), QStringList({QStringLiteral("s"), QStringLiteral("o")}));

    const FieldDefinition* id = script->FindField(QStringLiteral("ScriptID"));
    ASSERT_TRUE(id);
    EXPECT_EQ(id->Schema.DataType, TDADataType::datString);
    EXPECT_EQ(id->Schema.Size, 40);
    EXPECT_EQ(id->Schema.DisplayLabel, QStringLiteral("脚本编号"));
    EXPECT_TRUE(id->Schema.InPrimaryKey && id->Schema.Required && !id->Schema.ReadOnly);
    // ScriptID is read through the alias s and written to the update table's ScriptID column.
    EXPECT_EQ(id->SqlExpression, QStringLiteral("s.ScriptID"));
    EXPECT_EQ(id->UpdateColumn, QStringLiteral("ScriptID"));

    // A field taken from the joined alias is read-only and has no column to write.
    const FieldDefinition* opName = script->FindField(QStringLiteral("ModifyOpName"));
    ASSERT_TRUE(opName);
    EXPECT_EQ(opName->SqlExpression, QStringLiteral("o.OpName"));
    EXPECT_TRUE(opName->Schema.ReadOnly);
    EXPECT_TRUE(opName->UpdateColumn.isEmpty());
    EXPECT_FALSE(script->FindField(QStringLiteral("Script"))->Schema.Visible);
    const FieldDefinition* disabled = script->FindField(QStringLiteral("Disabled"));
    EXPECT_EQ(disabled->Schema.DataType, TDADataType::datBoolean);
    // Disabled is a boolean shown centred, defaulting to the text False.
    EXPECT_EQ(disabled->Schema.DefaultValue, QStringLiteral("False"));
    EXPECT_EQ(disabled->Schema.Alignment, da::TAlignment::taCenter);
    // The one table parameter, Category, defaults to an empty string.
    ASSERT_EQ(script->Params.size(), 1u);
    EXPECT_EQ(script->Params[0].Name, QStringLiteral("Category"));
    EXPECT_EQ(script->Params[0].DefaultValue, QVariant(QString()));

    const TableDefinition* drug = s.FindTable(QStringLiteral("Dict_Drug"));
    ASSERT_TRUE(drug);
    const FieldDefinition* py = drug->FindField(QStringLiteral("PyCode"));
    // CustomAttributes keep their lines in definition order.
    EXPECT_EQ(py->Schema.CustomAttributes.Lines(),
              QStringList({QStringLiteral("FilterField=1"), QStringLiteral("CharCase=Upper")}));
    const FieldDefinition* price = drug->FindField(QStringLiteral("Price"));
    EXPECT_EQ(price->Schema.DataType, TDADataType::datCurrency);
    // Currency fields carry precision 12 and scale 4 and align right.
    EXPECT_EQ(price->Schema.DecimalPrecision, 12);
    EXPECT_EQ(price->Schema.DecimalScale, 4);
    EXPECT_EQ(price->Schema.Alignment, da::TAlignment::taRightJustify);

    // Rights as declared: Sys_Script open to read, written by administrators, its author and
    // time stamped by the server; the drug dictionary kept by its code.
    EXPECT_EQ(script->Rights.Read, QString());
    EXPECT_EQ(script->Rights.Insert, QStringLiteral("Admin"));
    EXPECT_EQ(script->Rights.Delete, QStringLiteral("Admin"));
    EXPECT_EQ(script->FindField(QStringLiteral("ModifyOpID"))->Session, SessionValue::Operator);
    EXPECT_EQ(script->FindField(QStringLiteral("ModifyOpID"))->UpdateColumn, QStringLiteral("ModifyOpID"));
    EXPECT_EQ(script->FindField(QStringLiteral("ModifyTime"))->Session, SessionValue::Time);
    EXPECT_EQ(drug->Rights.Update, QStringLiteral("7110"));

    const CommandDefinition* calc = s.FindCommand(QStringLiteral("Pro_Demo_Calc"));
    ASSERT_TRUE(calc);
    // Access on a command is a single code, here 70.
    EXPECT_EQ(calc->Access, QStringLiteral("70"));
    // Each comparison adds 0 or 1, counting Pro_Demo_Calc's input and output parameters; the 5 and
    // 3 make up the 8 the schema reports for it below.
    int inputs = 0, outputs = 0;
    for (const auto& p : calc->Params) {
        inputs += p.Schema.ParamType == da::TDAParamType::daptInput;
        outputs += p.Schema.ParamType == da::TDAParamType::daptOutput;
    }
    EXPECT_EQ(inputs, 5);
    EXPECT_EQ(outputs, 3);
    // OpID and OfficeID are tied to the session's operator and office, while Quantity is not.
    EXPECT_EQ(calc->FindParam(QStringLiteral("OpID"))->Session, SessionValue::Operator);
    EXPECT_EQ(calc->FindParam(QStringLiteral("OfficeID"))->Session, SessionValue::Office);
    EXPECT_EQ(calc->FindParam(QStringLiteral("Quantity"))->Session, SessionValue::None);
    EXPECT_EQ(calc->FindParam(QStringLiteral("Discount"))->Schema.DefaultValue, QVariant(1.0));

    // The GetSchema answer holds the same, in file order.
    const da::TDASchema schema = s.Schema();
    // One schema table per defined table, with fields in definition order, so ModifyOpName sits at
    // index 5.
    ASSERT_EQ(schema.Tables.size(), s.Tables.size());
    EXPECT_EQ(schema.Tables[0].Name, QStringLiteral("Sys_Script"));
    EXPECT_EQ(schema.Tables[0].Fields.size(), script->Fields.size());
    EXPECT_EQ(schema.Tables[0].Fields[5].Name, QStringLiteral("ModifyOpName"));
    EXPECT_EQ(schema.Tables[0].CustomAttributes.Values(QStringLiteral("Access")), QStringLiteral("Admin"));
    ASSERT_TRUE(schema.FindCommand(QStringLiteral("Pro_Demo_Calc")));
    EXPECT_EQ(schema.FindCommand(QStringLiteral("Pro_Demo_Calc"))->Params.size(), 8u);
}

TEST(DataDefinitions, VisibleColumnsAreCaptionedForUsers)
{
    // A column a user sees is titled in words ("项目编码"), never by its key's name ("项目ID").
    const DataDefinitions d = DataDefinitions::BuiltIn();
    // Walks every field of every service, collecting each visible one whose label ends in ID in
    // any case, as Table.Field=Label, so a failure names them all.
    QStringList bare;
    for (const ServiceDefinition& s : d.Services())
        for (const TableDefinition& t : s.Tables)
            for (const FieldDefinition& f : t.Fields)
                if (f.Schema.Visible &&
                    f.Schema.DisplayLabel.endsWith(QLatin1String("ID"), Qt::CaseInsensitive))
                    bare << t.Name + QLatin1Char('.') + f.Schema.Name + QLatin1Char('=') +
                                f.Schema.DisplayLabel;
    EXPECT_TRUE(bare.isEmpty()) << bare.join(QStringLiteral(", ")).toStdString();
}

TEST(DataDefinitions, HandlerTablesQuotesAndDefaults)
{
    DataDefinitions d;
    // A doubled quote inside a quoted value stands for one quote; column= names a column to write,
    // but with no update line no field gets one.
    d.LoadText(QStringLiteral("a.def"), QStringLiteral(R"(service S
table Now
  handler = ServerTime
  param Zone type=datInteger default=8
  field ServerTime type=datDateTime label="服务器 时间"
table T
  from = Base AS b JOIN Other x ON x.ID = b.ID
  field ID type=datInteger key
  field Name type=datString size=20 label="说 ""明""" column=FullName
  field Extra type=datString expr="x.A || x.B" readonly
  field Tick type=datBoolean nolog
)"));
    // A service may go on in another file.
    d.LoadText(QStringLiteral("b.def"),
               QStringLiteral("service s\ntable U\n  from = U\n  field A type=datFloat\n"));
    const ServiceDefinition& s = Service(d, "S");
    ASSERT_EQ(s.Tables.size(), 3u);
    const TableDefinition& now = s.Tables[0];
    EXPECT_EQ(now.Kind, TableKind::Handler);
    EXPECT_EQ(now.Handler, QStringLiteral("ServerTime"));
    // Zone's default=8 is read as the parameter's integer type.
    EXPECT_EQ(now.Params[0].DefaultValue, QVariant(8));
    EXPECT_EQ(now.Fields[0].Schema.DisplayLabel, QStringLiteral("服务器 时间"));
    // A handler table has no SQL, so asking for its select is a definition error.
    EXPECT_THROW(BuildSelectSql(s, now, {}, {}, -1, da::TDASqlDialect::sdSQLite), EDataDefinitionError);

    const TableDefinition& t = s.Tables[1];
    EXPECT_EQ(TableAliases(t), QStringList({QStringLiteral("b"), QStringLiteral("x")}));
    // A plain field reads through the first alias, b, not x.
    EXPECT_EQ(t.Fields[0].SqlExpression, QStringLiteral("b.ID"));
    EXPECT_EQ(t.Fields[1].Schema.DisplayLabel, QStringLiteral("说 \"明\""));
    EXPECT_EQ(t.Fields[2].SqlExpression, QStringLiteral("x.A || x.B"));
    // No update table: nothing is written.
    for (const auto& f : t.Fields)
        EXPECT_TRUE(f.UpdateColumn.isEmpty()) << f.Schema.Name.toStdString();
    EXPECT_FALSE(t.Fields[3].Schema.LogChanges);
    EXPECT_EQ(t.Fields[3].SqlExpression, QStringLiteral("NULL")); // client-only: not in the database
    // A from without an alias makes the table name the prefix.
    EXPECT_EQ(s.Tables[2].Fields[0].SqlExpression, QStringLiteral("U.A"));
}

// Each bad text must fail naming its file and the line at fault; blank and # lines still count,
// and table-level faults point at the table's own line.
TEST(DataDefinitions, LoaderErrorsNameFileAndLine)
{
    struct TCase
    {
        const char* Text;
        const char* Message;
    };
    // Duplicate fields and tables are caught whatever their case, including a table name claimed
    // by a second service; rights, session stamps, parameter values and changelog lines each have
    // their own refusals.
    const TCase cases[] = {
        {"table T\n", "t.def 第 1 行: 缺少 service 行"},
        {"service S\n\n# note\ntable T\n  from = T\n  field A type=datFoo\n",
         "t.def 第 6 行: 未知的数据类型: datFoo"},
        {"service S\ntable T\n  from = T\n  field A size=4\n", "t.def 第 4 行: 字段 A 缺少 type"},
        {"service S\ntable T\n  from = T\n  field A type=datString\n  field a type=datString\n",
         "t.def 第 5 行: 字段重复: a"},
        {"service S\ntable T\n  from = T\n  field A type=datString colour=red\n",
         "t.def 第 4 行: 字段 A 的选项无法识别: colour=red"},
        {"service S\ntable T\n  from = T\n  field A type=datString label=\"abc\n",
         "t.def 第 4 行: 引号没有结束"},
        {"service S\ntable T\n  field A type=datString\ntable U\n",
         "t.def 第 2 行: 逻辑表 T 缺少 from 或 handler"},
        {"service S\ntable T\n  from = T\n", "t.def 第 2 行: 逻辑表 T 没有字段"},
        {"service S\ntable T\n  handler = H\n  from = T\n  field A type=datString\n",
         "t.def 第 2 行: 逻辑表 T 由 handler 产生，不能有 from、where 或 order"},
        {"service S\ntable T\n  from = T\n  param P type=datInteger default=abc\n  field A type=datString\n",
         "t.def 第 4 行: 参数 P 的默认值不是datInteger: abc"},
        {"service S\ntable T\n  frm = T\n", "t.def 第 3 行: 无法识别: frm = T"},
        {"service S\ntable T\n  from = T\n  from = U\n", "t.def 第 4 行: from 重复"},
        {"service S\ntable T\n  attr = 1\n", "t.def 第 3 行: 属性应写成 attr 名称 = 值: attr = 1"},
        {"service S\ntable 1abc\n", "t.def 第 2 行: 逻辑表名称无效: 1abc"},
        {"service S\ntable T\n  from = T\n  field A type=datString\ntable T\n",
         "t.def 第 5 行: 名称重复: T 已由服务 S 在 t.def 第 2 行定义"},
        // Two services claiming one table name.
        {"service S\ntable T\n  from = T\n  field A type=datString\nservice U\ntable t\n",
         "t.def 第 6 行: 名称重复: t 已由服务 S 在 t.def 第 2 行定义"},
        // Rights: unknown codes and kinds, twice told, and on commands.
        {"service S\ntable T\n  read = 20-1\n", "t.def 第 3 行: 未知的权限代码: 20-1"},
        {"service S\ntable T\n  write sideways = 10\n", "t.def 第 3 行: 未知的权限: write sideways"},
        {"service S\ntable T\n  writer = 10\n", "t.def 第 3 行: 未知的权限: writer"},
        {"service S\ntable T\n  read = 10\n  read = \"\"\n", "t.def 第 4 行: read 权限重复"},
        {"service S\ntable T\n  write delete = 10\n  write delete = 20\n",
         "t.def 第 4 行: write delete 权限重复"},
        {"service S\ncommand C\n  access = \"a b\"\n", "t.def 第 3 行: 未知的权限代码: a b"},
        {"service S\ncommand C\n  access = 4010,\n", "t.def 第 3 行: 未知的权限代码: 4010,"},
        {"service S\ncommand C\n  access = \"4010, 4020\"\n", "t.def 第 3 行: 未知的权限代码: 4010, 4020"},
        {"service S\ncommand C\n  access = 4010,Admin\n", "t.def 第 3 行: 未知的权限代码: 4010,Admin"},
        {"service S\ncommand C\n  access = 10\n  access = 20\n", "t.def 第 4 行: access 权限重复"},
        // A stamped column the server could not write.
        {"service S\ntable T\n  from = T\n  field A type=datString nolog session=operator\n",
         "t.def 第 4 行: 字段 A 由服务器填写，不能是 nolog"},
        {"service S\ntable T\n  from = T\n  field A type=datInteger session=time\n",
         "t.def 第 4 行: 字段 A 的 session=time 需要日期时间或文本类型"},
        {"service S\ntable T\n  from = T\n  field A type=datString session=somebody\n",
         "t.def 第 4 行: 字段 A 的选项无法识别: session=somebody"},
        {"service S\ncommand C\n  field A type=datString\n", "t.def 第 3 行: 命令中无法识别: field"},
        {"service S\ncommand C\n  param A type=datString sideways\n",
         "t.def 第 3 行: 参数 A 的选项无法识别: sideways"},
        // The values a table parameter takes: of its type, and for tables only.
        {"service S\ntable T\n  from = T\n  param P type=datInteger values=1,x\n  field A type=datString\n",
         "t.def 第 4 行: 参数 P 的可选值不是datInteger: x"},
        {"service S\ncommand C\n  param A type=datInteger in values=1,2\n",
         "t.def 第 3 行: 参数 A 的选项无法识别: values=1,2"},
        {"service S\ntable T\n  from = T\n  field A type=datString column=\"a b\"\n",
         "t.def 第 4 行: 字段 A 的 column 应为列名: a b"},
        {"service S\nnonsense\n", "t.def 第 2 行: 无法识别: nonsense"},
        // A change log needs changes to log, and one name.
        {"service S\ntable T\n  from = T\n  changelog = L\n  field A type=datString\n",
         "t.def 第 4 行: 逻辑表 T 不接受修改 (没有 update)，不能有 changelog"},
        {"service S\ntable T\n  handler = H\n  update = T\n  changelog = L\n  field A type=datString\n",
         "t.def 第 5 行: 逻辑表 T 不接受修改 (没有 update)，不能有 changelog"},
        {"service S\ntable T\n  from = T\n  update = T\n  changelog = \"a b\"\n",
         "t.def 第 5 行: changelog 应为名称: a b"},
        {"service S\ntable T\n  from = T\n  update = T\n  changelog = L\n  changelog = M\n",
         "t.def 第 6 行: changelog 重复"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // Each message must match in full, and the trace shows the text being loaded.
        EXPECT_EQ(LoadError(QString::fromUtf8(c.Text)).toStdString(), c.Message);
    }

    // A file that fails changes nothing.
    DataDefinitions d;
    d.LoadText(QStringLiteral("a.def"),
               QStringLiteral("service S\ntable T\n  from = T\n  field A type=datString\n"));
    EXPECT_THROW(d.LoadText(QStringLiteral("b.def"),
                            QStringLiteral("service S\ntable U\n  from = U\n  field B type=x\n")),
                 EDataDefinitionError);
    EXPECT_EQ(Service(d, "S").Tables.size(), 1u);
}

// CheckAccessCodeNames reads the Sys_Power rows of SQL files, in any keyword case and spacing and
// with one or more rows to an insert, and refuses a code given two names, quoting both files and
// both names; it returns each code's name.
TEST(DataDefinitions, AnAccessCodeNamedTwoWaysIsRefusedNamingBothFiles)
{
    const QString a =
        QStringLiteral("INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES ('50', '住院', '');\n");
    struct TCase
    {
        const char* Name;
        QString Second;      // the second file, after a.sql with `a`
        const char* Refusal; // empty: accepted
    };
    // The first case repeats code 50 with its same name and is accepted; rows of other tables,
    // such as a work group's grants, are not read as names.
    const TCase cases[] = {
        {"the same name again",
         QStringLiteral("INSERT INTO Sys_Power (PowerID, PowerName, ParentID)\nSELECT '50', "
                        "'住院', '' WHERE NOT EXISTS (SELECT 1 FROM Sys_Power);"),
         ""},
        {"another name in a values row",
         QStringLiteral("INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES ('50', '药品', '');"),
         "权限代码 50 有两个名称: a.sql 中为“住院”，b.sql 中为“药品”"},
        {"another name in a select, case and blanks aside",
         QStringLiteral("insert into sys_power(PowerID,PowerName,ParentID)\n  select '50' , '药品', ''"),
         "权限代码 50 有两个名称: a.sql 中为“住院”，b.sql 中为“药品”"},
        {"the second row of several",
         QStringLiteral("INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES ('72', '统计(月)', ''), "
                        "('50', '药品', '');"),
         "权限代码 50 有两个名称: a.sql 中为“住院”，b.sql 中为“药品”"},
        {"another code",
         QStringLiteral(
             "INSERT INTO Sys_Power (PowerID, PowerName, ParentID) VALUES ('5010', '药品', '50');"),
         ""},
        {"a work group's grant names no code",
         QStringLiteral("INSERT INTO Sys_WorkGroupPower (WorkGroupID, PowerID) VALUES ('02', '50');"), ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case pairs a.sql, which names code 50 once, with its own second file.
        const std::vector<SqlFileText> files{{QStringLiteral("a.sql"), a},
                                             {QStringLiteral("b.sql"), c.Second}};
        // refusal stays empty when nothing is thrown, matching the accepted cases' empty text.
        QString refusal;
        try {
            CheckAccessCodeNames(files);
        } catch (const EDataDefinitionError& e) {
            refusal = e.Message();
        }
        EXPECT_EQ(refusal.toStdString(), c.Refusal);
    }

    // The server's own demo rows: every code has one name, the hospital modules' codes keep
    // theirs, the demo's own lie in their range and "60" is the insurance screens'.
    const QHash<QString, QString> names = CheckAccessCodeNames(OzyServer::DemoSqlFiles());
    // Codes of different length are separate codes: 50 and 5010 each have their own name.
    const std::pair<const char*, const char*> expected[] = {
        {"50", "住院"},
        {"5010", "入出院管理"},
        {"5030", "住院收费"},
        {"70", "演示病人"},
        {"71", "药品"},
        {"7110", "药品字典维护"},
        {"72", "统计查询"},
        {"101030", "字典维护"},
        {"60", "医保"},
        {"601001", "西药中成药目录"},
        {"604010", "人员信息查询"},
        {"605010", "医保清算总账对账"},
    };
    // Each listed code must map to exactly this name in the demo files.
    for (const auto& [code, name] : expected)
        EXPECT_EQ(names.value(QString::fromLatin1(code)).toStdString(), name) << code;
}

// BuildSelectSql turns each :name in the table's where into a placeholder and binds the
// parameter's value, so :Kind used twice binds 西药 twice; ':Kind' inside quotes stays text.
TEST(DataDefinitions, SelectSql)
{
    DataDefinitions d;
    d.LoadText(QStringLiteral("q.def"), QStringLiteral(R"(service S
table Drugs
  from  = Dict_Drug d LEFT JOIN Sys_Script s ON s.ScriptID = d.DrugID
  where = "(:Kind = '' OR d.Category = :Kind) AND d.Price >= :MinPrice AND d.DrugName <> ':Kind'"
  order = d.DrugID
  param Kind type=datString default=""
  param MinPrice type=datCurrency default=0
  field DrugID type=datString
  field Script type=datString expr=s.ScriptName readonly
)"));
    const ServiceDefinition& s = Service(d, "S");
    const TableDefinition& t = s.Tables[0];
    da::TDAParams params;
    // The lower-case "kind" still binds to Kind; MinPrice, not given, binds its default 0 as a
    // double.
    params.Add(QStringLiteral("kind"), TDADataType::datString, QStringLiteral("西药"));
    da::TDAWhereClause where;
    where.SetText(QStringLiteral("s.ScriptName like 'x%'"));

    // The client's where is ANDed after the definition's, both in parentheses, its like pattern
    // becomes a placeholder too, and maxRecords 10 becomes LIMIT 10.
    auto sql = BuildSelectSql(s, t, params, where, 10, da::TDASqlDialect::sdSQLite);
    EXPECT_EQ(sql.Sql.toStdString(), "SELECT d.DrugID AS \"DrugID\", s.ScriptName AS \"Script\" FROM "
                                     "Dict_Drug d LEFT JOIN Sys_Script s ON "
                                     "s.ScriptID = d.DrugID WHERE ((? = '' OR d.Category = ?) AND d.Price >= "
                                     "? AND d.DrugName <> ':Kind') AND "
                                     "(s.ScriptName LIKE ?) ORDER BY d.DrugID LIMIT 10");
    EXPECT_EQ(sql.Values,
              QVariantList({QStringLiteral("西药"), QStringLiteral("西药"), 0.0, QStringLiteral("x%")}));

    // On PostgreSQL each placeholder is cast to its parameter's type, text or double precision;
    // with no client where and maxRecords -1 there is neither extra clause nor LIMIT.
    sql = BuildSelectSql(s, t, {}, {}, -1, da::TDASqlDialect::sdPostgreSQL);
    EXPECT_EQ(
        sql.Sql.toStdString(),
        "SELECT d.DrugID AS \"DrugID\", s.ScriptName AS \"Script\" FROM Dict_Drug d LEFT JOIN Sys_Script s "
        "ON "
        "s.ScriptID = d.DrugID WHERE ((CAST(? AS TEXT) = '' OR d.Category = CAST(? AS TEXT)) AND d.Price >= "
        "CAST(? AS DOUBLE PRECISION) AND d.DrugName <> ':Kind') ORDER BY d.DrugID");
    // Kind, not supplied, binds its empty default twice, and MinPrice its 0.
    EXPECT_EQ(sql.Values, QVariantList({QString(), QString(), 0.0}));

    // A value that is not of the parameter's type is refused as the client's mistake.
    da::TDAParams bad;
    bad.Add(QStringLiteral("MinPrice"), TDADataType::datString, QStringLiteral("cheap"));
    // A string where MinPrice wants currency is the client's error, EDAWhereError, not the
    // definition's.
    EXPECT_THROW(BuildSelectSql(s, t, bad, {}, 0, da::TDASqlDialect::sdSQLite), da::EDAWhereError);
    // The where clause may name the table's fields only, by alias or the logical name.
    where.SetText(QStringLiteral("d.Category = 'x'"));
    // d.Category is in the from clause but is no field of the table, so it is refused; DrugID is
    // accepted through the alias d and through the logical name Drugs.
    EXPECT_THROW(BuildSelectSql(s, t, {}, where, 0, da::TDASqlDialect::sdSQLite), da::EDAWhereError);
    where.SetText(QStringLiteral("Drugs.DrugID = 'x' and d.DrugID = 'y'"));
    EXPECT_NO_THROW(BuildSelectSql(s, t, {}, where, 0, da::TDASqlDialect::sdSQLite));

    // Loading r.def adds table Bad to S; its where names :Nope, which no parameter defines, and
    // that is the definition's error rather than the client's.
    d.LoadText(QStringLiteral("r.def"),
               QStringLiteral("service S\ntable Bad\n  from = T\n  where = :Nope = 1\n"
                              "  field A type=datString\n"));
    const ServiceDefinition& reloaded = Service(d, "S");
    EXPECT_THROW(BuildSelectSql(reloaded, *reloaded.FindTable(QStringLiteral("Bad")), {}, {}, 0,
                                da::TDASqlDialect::sdSQLite),
                 EDataDefinitionError);
}

// The built-in definitions against a real database of each kind; the server's start (in the
// fixture) has already run the start-up check.
class DataQueryTest : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The tests below build selects from the built-in definitions and run them on the
        // fixture's database.
        m_definitions = DataDefinitions::BuiltIn();
        m_service = m_definitions.FindService(QStringLiteral("OzyService_System"));
        ASSERT_TRUE(m_service);
    }

    // Builds the table's select in the database's own dialect, runs it, and returns the first
    // column of each row; it also checks that the columns returned are the table's fields, the
    // first named as the first field.
    QStringList Rows(const char* table, const da::TDAWhereClause& where, int maxRecords = -1,
                     const da::TDAParams& params = {})
    {
        Database& db = m_server->GetDatabase();
        const TableDefinition* t = m_service->FindTable(QString::fromLatin1(table));
        const da::TDABoundSql sql =
            BuildSelectSql(*m_service, *t, params, where, maxRecords, SqlDialect(db.Kind()));
        QSqlQuery q = db.Exec(sql.Sql, sql.Values);
        EXPECT_EQ(q.record().count(), int(t->Fields.size()));
        EXPECT_EQ(q.record().fieldName(0), t->Fields[0].Schema.Name);
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // Wraps a where text, for cases written as text.
    QStringList Rows(const char* table, const char* whereText, int maxRecords = -1)
    {
        da::TDAWhereClause where;
        where.SetText(QString::fromUtf8(whereText));
        return Rows(table, where, maxRecords);
    }

    DataDefinitions m_definitions;
    const ServiceDefinition* m_service = nullptr;
};

TEST_P(DataQueryTest, WhereTextsSelectTheRightRows)
{
    struct TCase
    {
        const char* Table;
        const char* Where;
        qsizetype Count;
    };
    // Each where text selects from the demo data and must give exactly this count; comparing with
    // null is unknown in SQL and NOT of unknown stays unknown, so both null cases give no rows.
    const TCase cases[] = {
        {"Dict_Drug", "", 3200},
        {"Dict_Drug", "DrugName like '%阿莫西林%'", 64},
        {"Dict_Drug", "PyCode like 'amxl%'", 64}, // case does not matter on either database
        {"Dict_Drug", "d.DrugName like '%颗粒' and Category = '中成药'", 56},
        {"Dict_Drug", "Dict_Drug.Disabled = 1", 32},
        {"Dict_Drug", "Disabled = 0 and Price >= 900", 3},
        {"Dict_Drug", "Price * 2 >= 1800 - 0 and 1 + 1 = 2 and -(1) < 0", 3}, // arithmetic on either database
        {"Dict_Drug", "Spec in ('5mg', '10mg') and not (PyCode like 'A%')", 2 * 8 * 42},
        {"Dict_Drug", "DrugID between 'YP000001' and 'YP000010'", 10},
        {"Dict_Drug", "DrugName = null", 0},
        {"Dict_Drug", "not (DrugName = null)", 0},
        {"Dict_Drug", "1=0", 0},
        {"Sys_Script", "ModifyTime > '2026-01-01'", 2},
        {"Sys_Script", "Disabled = 1 or ModifyOpName is not null", 1},
        // A sub-select over another logical table of the service.
        {"Dict_Drug", "DrugName in (select ScriptName from Sys_Script)", 0},
        {"Sys_Script", "ScriptName in (select DrugName from Dict_Drug where DrugID = 'YP000001')", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Where);
        EXPECT_EQ(Rows(c.Table, c.Where).size(), c.Count);
    }

    // A script named as a drug: the sub-select finds it, by name and by the dictionary's id.
    m_server->GetDatabase().Exec(QStringLiteral(
        "INSERT INTO Sys_Script (ScriptID, ScriptName, Category) VALUES ('YP000002', '阿莫西林片', '西药')"));
    // The sub-select reaches Dict_Drug by its PyCode, a field of that logical table.
    EXPECT_EQ(Rows("Sys_Script", "ScriptName in (select DrugName from Dict_Drug where PyCode like 'amxlp')"),
              QStringList({QStringLiteral("YP000002")}));
    EXPECT_EQ(Rows("Dict_Drug", "DrugID = (select ScriptID from Sys_Script where Category = '西药')"),
              QStringList({QStringLiteral("YP000002")}));
    EXPECT_EQ(Rows("Dict_Drug", "DrugID in (select ScriptID from Sys_Script) and Price > 0").size(), 1);
}

TEST_P(DataQueryTest, ParametersLimitsAndStructuredNull)
{
    // The Category parameter narrows Sys_Script to two scripts, in this order.
    da::TDAParams outpatient;
    outpatient.Add(QStringLiteral("Category"), TDADataType::datString, QStringLiteral("门诊"));
    EXPECT_EQ(Rows("Sys_Script", {}, -1, outpatient),
              QStringList({QStringLiteral("CLN_OLD"), QStringLiteral("CLN_REGISTER")}));
    // three rows of the schema files and the six demo script operations
    EXPECT_EQ(Rows("Sys_Script", {}).size(), 9);

    // maxRecords 0 gives no rows, while -1 places no limit; 7 gives the first seven, starting at
    // YP000001.
    EXPECT_EQ(Rows("Dict_Drug", "", 0).size(), 0);
    EXPECT_EQ(Rows("Dict_Drug", "", 7).size(), 7);
    EXPECT_EQ(Rows("Dict_Drug", "", 7).front(), QStringLiteral("YP000001"));

    // A detail whose master has no current record asks for ForeignField = Null: no rows, no error.
    using E = da::TDAWhereExpression;
    // The structured where compares DrugID with a typed Null constant; the select must return
    // nothing rather than fail.
    da::TDAWhereClause where;
    where.SetExpression(E::NewBinary(da::TDABinaryOperator::dboEqual,
                                     E::NewField(QStringLiteral("Dict_Drug"), QStringLiteral("DrugID")),
                                     E::NewConstant(rtl::Null(), TDADataType::datString)));
    EXPECT_TRUE(Rows("Dict_Drug", where).isEmpty());
    // The structured form and its text select alike.
    where.SetExpression(E::NewBinary(da::TDABinaryOperator::dboLike,
                                     E::NewField(QString(), QStringLiteral("DrugName")),
                                     E::NewConstant(QStringLiteral("%滴眼液"), TDADataType::datString)));
    // The field names no table, which the select accepts for a field of the queried table.
    const QStringList structured = Rows("Dict_Drug", where);
    EXPECT_EQ(structured.size(), 400);
    where.SetText(da::WhereClauseText(where));
    EXPECT_EQ(Rows("Dict_Drug", where), structured);
}

TEST_P(DataQueryTest, CheckNamesTableAndField)
{
    Database& db = m_server->GetDatabase();
    // The built-in definitions pass against this database.
    EXPECT_NO_THROW(CheckDefinitions(m_definitions, db));
    // Selected is marked nolog, so it has no column to find in Dict_Drug, and the check still
    // passes.
    DataDefinitions tick;
    tick.LoadText(QStringLiteral("tick.def"),
                  QStringLiteral("service S\ntable T\n  from = Dict_Drug d\n  update = Dict_Drug\n"
                                 "  field DrugID type=datString key\n"
                                 "  field Selected type=datBoolean nolog\n"));
    EXPECT_NO_THROW(CheckDefinitions(tick, db));
    struct TCase
    {
        const char* Definition;
        const char* MessageStart;
    };
    // Each case must fail with a message beginning as given; a missing or unsuitable change log is
    // reported with the file and its changelog line.
    const TCase cases[] = {
        {"table T\n  from = Dict_Drug d\n  field DrugID type=datString\n  field Nope type=datString\n",
         "逻辑表 T 的字段 Nope 与数据库不符: "},
        {"table T\n  from = Dict_Drug d\n  field DrugID type=datString\n  field Bad type=datString "
         "expr=x.DrugName\n",
         "逻辑表 T 的字段 Bad 与数据库不符: "},
        {"table T\n  from = No_Such_Table n\n  field A type=datString\n", "逻辑表 T 与数据库不符: "},
        {"table T\n  from = Dict_Drug d\n  where = d.Nope = 1\n  field DrugID type=datString\n",
         "逻辑表 T 与数据库不符: "},
        {"table T\n  from = Dict_Drug d\n  update = Dict_Drug\n  field DrugID type=datString\n"
         "  field Name type=datString expr=d.DrugName\n",
         "逻辑表 T 的字段 Name 与数据库不符: 更新表 Dict_Drug 没有列 Name: "},
        {"table T\n  from = Dict_Drug d\n  update = No_Such_Table\n  field DrugID type=datString\n",
         "逻辑表 T 的字段 DrugID 与数据库不符: 更新表 No_Such_Table 没有列 DrugID: "},
        // A change log the database does not have, or a table without the log's columns.
        {"table T\n  from = Dict_Drug d\n  update = Dict_Drug\n  changelog = No_Such_Log\n"
         "  field DrugID type=datString\n",
         "c.def 第 5 行: 逻辑表 T 的修改日志表 No_Such_Log 不存在或缺少列"},
        {"table T\n  from = Dict_Drug d\n  update = Dict_Drug\n  field DrugID type=datString\n"
         "  changelog = Dict_Drug\n",
         "c.def 第 6 行: 逻辑表 T 的修改日志表 Dict_Drug 不存在或缺少列"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Definition);
        // Each case loads into fresh definitions as c.def, with the service line first, so line
        // numbers count from that line.
        DataDefinitions d;
        d.LoadText(QStringLiteral("c.def"), QStringLiteral("service S\n") + QString::fromUtf8(c.Definition));
        try {
            CheckDefinitions(d, db);
            // Reached only when CheckDefinitions accepted the definition.
            ADD_FAILURE() << "accepted";
        } catch (const EDataDefinitionError& e) {
            // Only the start is compared; what follows it is left free.
            EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.MessageStart)))
                << e.Message().toStdString();
        }
    }
}

// Each DataQueryTest runs once per backend.
INSTANTIATE_TEST_SUITE_P(Db, DataQueryTest, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         BackendName);

} // namespace datadefinitiontest
