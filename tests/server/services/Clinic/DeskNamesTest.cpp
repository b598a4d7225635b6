// What the desks read where a code is kept: the demo's lists, queries and item pop-ups show
// the operator's, doctor's, office's or statistic type's name, each row the name its own code
// has in the dictionary, and the code itself stays behind as a hidden column.

#include "tests/server/services/Clinic/ClinicFixture.h"

#include <QDateTime>
#include <QHash>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Test base class that adds two lookups: a code-to-name map built from a dictionary query, and a
// schema field found by service, table and name.
class DeskNamesTest : public ProcedureHarness
{
protected:
    // Code to name, from a query of two columns.
    QHash<QString, QString> Dictionary(const QString& sql)
    {
        QHash<QString, QString> names;
        for (const QString& row : Rows(sql)) {
            // Each row comes back as code|name and is split at its first bar, so a name that holds
            // a bar stays whole. A code listed twice keeps the last name read.
            const qsizetype bar = row.indexOf(u'|');
            names.insert(row.left(bar), row.mid(bar + 1));
        }
        return names;
    }
    // Returns nullptr when the table or the field is missing. Otherwise it returns a pointer to
    // m_field, which every call overwrites, so the pointer is good only until the next call. The
    // test therefore checks a code field fully before it looks up that code's name field.
    const da::TDASchemaField* SchemaField(const QString& service, const QString& table, const QString& field)
    {
        const da::TDASchema schema = Services().Schema(service);
        const da::TDASchemaTable* t = schema.FindTable(table);
        if (!t)
            return nullptr;
        for (const da::TDASchemaField& f : t->Fields)
            if (f.Name == field) {
                m_field = f;
                return &m_field;
            }
        return nullptr;
    }

private:
    // Holds a copy of the last field SchemaField found, so the pointer handed out still points at
    // something after the local schema is gone.
    da::TDASchemaField m_field;
};

// The dictionaries: each query has two columns, code then name, in the form Dictionary reads.
const char* const Operators = "SELECT OpID, OpName FROM Sys_Op";
const char* const Offices = "SELECT OfficeID, OfficeName FROM Sys_Office";
const char* const StatTypes = "SELECT StatTypeID, StatTypeName FROM Base_StatType";

TEST_P(DeskNamesTest, CodeColumnsShowTheNamesOfTheirCodes)
{
    // One code column: the service and table or procedure it comes from, the parameters to read it
    // with, its name column, the caption that column must show, and the dictionary that maps its
    // codes.
    struct Case
    {
        const char* service;
        const char* table;
        HarnessValues params;
        const char* code;
        const char* name;
        const char* caption;
        const char* dictionary;
    };
    // QueryFlag 4 with the begin and end dates both set to midnight today; both registration-query
    // cases read with it.
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    const HarnessValues todayOnly = {{QStringLiteral("QueryFlag"), 4},
                                     {QStringLiteral("BeginDate"), today},
                                     {QStringLiteral("EndDate"), today}};
    const char* clinic = "OzyService_Clinic";
    const char* hosp = "OzyService_Hosp";
    const char* medicine = "OzyService_Medicine";
    const Case cases[] = {
        {clinic, "Clin_Reg", {}, "DoctorID", "DoctorName", "医生", Operators},
        {clinic, "Clin_Reg", {}, "OpID", "OpName", "挂号员", Operators},
        {clinic,
         "Pro_Clin_Reg_Filter",
         {{QStringLiteral("QueryValue"), Today()}},
         "DoctorID",
         "DoctorName",
         "医生",
         Operators},
        {clinic, "Pro_Clin_Reg_Query", todayOnly, "DoctorID", "DoctorName", "医生", Operators},
        {clinic, "Pro_Clin_Reg_Query", todayOnly, "OpID", "OpName", "挂号员", Operators},
        {clinic, "Pro_Clin_Center", {}, "DoctorID", "DoctorName", "挂号医生", Operators},
        {clinic, "Fee_Balance", {}, "BalanceOpID", "BalanceOpName", "缴款人", Operators},
        {clinic, "Clin_FeeMaster", {}, "OpID", "OpName", "收费员", Operators},
        {clinic, "Clin_Payment", {}, "OpID", "OpName", "操作员", Operators},
        {clinic, "Clin_FeeDetail", {}, "ExecOfficeID", "ExecOfficeName", "执行科室", Offices},
        {"OzyService_Base",
         "Pro_Clin_FeeItem",
         {{QStringLiteral("FilterText"), QStringLiteral("amxl")}},
         "StatTypeID",
         "StatTypeName",
         "科目",
         StatTypes},
        {"OzyService_Base", "Pro_Hosp_FeeItem", {}, "StatTypeID", "StatTypeName", "科目", StatTypes},
        {"OzyService_Base", "Base_FeeMedicine", {}, "StatTypeID", "StatTypeName", "科目", StatTypes},
        {hosp, "Hosp_FeeDetail", {}, "OpID", "OpName", "操作员", Operators},
        {hosp, "Hosp_FeeDetail", {}, "ExecOfficeID", "ExecOfficeName", "执行科室", Offices},
        {hosp, "Hosp_Payment", {}, "OpID", "OpName", "收款员", Operators},
        {hosp,
         "Hosp_Patient",
         {{QStringLiteral("QueryID"), 2}, {QStringLiteral("Value"), QStringLiteral("2026000001")}},
         "DoctorID",
         "DoctorName",
         "主管医生",
         Operators},
        {medicine, "Med_InOut_BillMaster", {}, "ApplyOfficeID", "ApplyOfficeName", "申请科室", Offices},
    };
    for (const Case& c : cases) {
        const QString table = QString::fromLatin1(c.table);
        SCOPED_TRACE(std::string(c.table) + "." + c.name);
        // Service is the harness's current service. It is set for each case before the schema
        // lookups and reads, because one list of cases spans several services.
        Service = QString::fromLatin1(c.service);
        const da::TDASchemaField* code = SchemaField(Service, table, QString::fromLatin1(c.code));
        ASSERT_NE(code, nullptr);
        // This check must run before the next SchemaField call, which overwrites the field that
        // code points to.
        EXPECT_FALSE(code->Visible) << "the code stays behind its name";
        const da::TDASchemaField* name = SchemaField(Service, table, QString::fromLatin1(c.name));
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(name->Visible);
        EXPECT_EQ(name->DisplayLabel, QString::fromUtf8(c.caption));

        // Codes and names are read in two calls with the same parameters and caller, and the two
        // lists are compared row by row in that order.
        const QStringList codes = ReadColumn(table, c.params, Administrator(), QString::fromLatin1(c.code));
        const QStringList names = ReadColumn(table, c.params, Administrator(), QString::fromLatin1(c.name));
        const QHash<QString, QString> dictionary = Dictionary(QString::fromLatin1(c.dictionary));
        QStringList expected;
        int named = 0;
        // Each code is expected to show its dictionary name. A code the dictionary lacks, or one
        // whose name is empty, is expected to read <null>. For example, codes {a known operator,
        // an unknown code} expect {that operator's name, <null>}.
        for (const QString& id : codes) {
            const QString shown = dictionary.value(id);
            named += shown.isEmpty() ? 0 : 1;
            expected << (shown.isEmpty() ? QStringLiteral("<null>") : shown);
        }
        // Requiring at least one named row stops the test from passing on a column that is all
        // <null>, where names and expected would match trivially.
        EXPECT_GT(named, 0) << "the demo has rows with a code to name: " << codes.join(u',').toStdString();
        EXPECT_EQ(names, expected);
    }
}

TEST_P(DeskNamesTest, ItemPopUpsNameTheKindOfEveryItemTheyOffer)
{
    // The pop-ups show an item's kind (drug or treatment) by the name its value has in the
    // column's picture list, never as 1 or 2.
    Service = QStringLiteral("OzyService_Base");
    // Two clinic pop-ups and two item tables, all read through the base service.
    for (const char* table : {"Pro_Clin_FeeItem", "Pro_Hosp_FeeItem", "Base_FeeInfo", "Base_ItemInfo"}) {
        SCOPED_TRACE(table);
        const da::TDASchemaField* sign =
            SchemaField(Service, QString::fromLatin1(table), QStringLiteral("FeeSign"));
        ASSERT_NE(sign, nullptr);
        // FeeSign must be shown as an image combo box, because only that kind of column carries
        // the picture list parsed below.
        EXPECT_EQ(sign->CustomAttributes.Values(QStringLiteral("Properties")),
                  QStringLiteral("ImageComboBox"));
        // ",药品,1;,诊疗,2": picture, name, value
        QHash<QString, QString> kinds;
        // The item string is split on ';' with empty pieces dropped, then each piece on ','. Only
        // pieces of exactly three parts count, mapping the third part to the second: ",药品,1" gives
        // 1 to 药品.
        for (const QString& item : sign->CustomAttributes.Values(QStringLiteral("Properties.ImageItems"))
                                       .split(u';', Qt::SkipEmptyParts)) {
            const QStringList parts = item.split(u',');
            if (parts.size() == 3)
                kinds.insert(parts[2], parts[1]);
        }
        const QStringList values =
            ReadColumn(QString::fromLatin1(table), {}, Administrator(), QStringLiteral("FeeSign"));
        ASSERT_FALSE(values.isEmpty());
        // Each value with no name is collected once, so the failure message lists distinct values
        // rather than every row.
        QStringList unnamed;
        for (const QString& v : values)
            if (kinds.value(v).isEmpty() && !unnamed.contains(v))
                unnamed << v;
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u',').toStdString();
        // Besides every read value having a name, values 1 and 2 must carry exactly these names.
        EXPECT_EQ(kinds.value(QStringLiteral("1")), QStringLiteral("药品"));
        EXPECT_EQ(kinds.value(QStringLiteral("2")), QStringLiteral("诊疗"));
    }
}

// Every test runs twice, once on SQLite and once on PostgreSQL, and BackendName names each
// instance.
INSTANTIATE_TEST_SUITE_P(Db, DeskNamesTest, ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL),
                         BackendName);

} // namespace
