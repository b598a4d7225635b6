// The shared dictionaries of OzyService_Dict: every module's look-ups find all 42 under their
// names, each readable by every operator, described for the dictionary manager (category,
// description, the Chinese field its pinyin comes from), holding demo rows; only holders of
// 101030 keep them, and every change is logged.

#include "tests/server/support/ProcedureHarness.h"

#include <QSet>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// Reads the OzyService_Dict schema and drives its tables through the harness. The schema must list
// exactly Names in that order. Each table must carry Access, Description, Category and
// ChineseField attributes and a key, and only D_ICD10 and D_Operation take the FilterText
// parameter. The change test builds one row per table from the schema with NewRow, KeyField and
// IntegerKey. It pairs each row with five cases that depend on each other in order, then runs all
// 210 in one RunCases.
const QString Dict = QStringLiteral("OzyService_Dict");

// The registration order of the client's base data.
const QStringList Names = {"D_Certificate",  "D_MarryState",       "D_Nation",         "D_National",
                           "D_Occupation",   "D_Position",         "D_Profession",     "D_ProTitle",
                           "D_Relation",     "D_SexType",          "D_Source",         "D_BloodType",
                           "D_DrugAllergic", "D_DrugUse",          "D_DrugDoseRatio",  "D_Frequency",
                           "D_IllnessState", "D_LookAfterLevel",   "D_Sickness",       "D_ICD10",
                           "D_Operation",    "D_AnesthesiaMethod", "D_Decoction",      "D_Footer",
                           "D_GroupType",    "D_MFactory",         "D_MOrigin",        "D_MPackageUnit",
                           "D_MPlace",       "D_MProperty",        "D_MShape",         "D_MSupply",
                           "D_MSource",      "D_MatType",          "D_AgreementUnit",  "D_AgreementDiscount",
                           "D_PayType",      "D_ClinPayType",      "D_HospPrepayType", "D_HospFeeType",
                           "D_IncomeType",   "D_PatientType"};

// A village doctor: no dictionary upkeep.
HarnessCaller Reader()
{
    // Sets no Accesses, so it lacks 101030.
    HarnessCaller c;
    c.OpID = QStringLiteral("cy01");
    c.OfficeID = QStringLiteral("1005");
    return c;
}

// Holds 101030, the code every table's Access attribute must name.
HarnessCaller Keeper()
{
    HarnessCaller c;
    c.OpID = QStringLiteral("ys01");
    c.OfficeID = QStringLiteral("2001");
    c.Accesses = {QStringLiteral("101030")};
    return c;
}

// Returns the first field marked InPrimaryKey, or nullptr when no field is.
const da::TDASchemaField* KeyField(const da::TDASchemaTable& t)
{
    for (const auto& f : t.Fields)
        if (f.InPrimaryKey)
            return &f;
    return nullptr;
}

// Only an integer key gets 9901; any other key type is given the text T99.99.
bool IntegerKey(const da::TDASchemaTable& t)
{
    return KeyField(t)->DataType == da::TDADataType::datInteger;
}

// A new row of the table: a key no demo row uses, a name, its pinyin, and nothing else (the other
// columns have defaults).
HarnessValues NewRow(const da::TDASchemaTable& t, const QString& nameField)
{
    // The name field goes second in the list, which the change test relies on when it sets
    // renamed[1].
    const rtl::Variant key = IntegerKey(t) ? rtl::Variant(9901) : rtl::Variant(QStringLiteral("T99.99"));
    return {{KeyField(t)->Name, key},
            {nameField, QStringLiteral("测试条目")},
            {QStringLiteral("IME_PY"), "CSTM"}};
}

} // namespace

class DictTablesTest : public ProcedureHarness
{
protected:
    void SetUp() override
    {
        ProcedureHarness::SetUp();
        Service = Dict;
    }
};

TEST_P(DictTablesTest, DeclaresTheSharedDictionariesForTheManager)
{
    const da::TDASchema schema = Services().Schema(Dict);
    QStringList declared;
    for (const auto& t : schema.Tables)
        declared << t.Name;
    // Comparing the lists checks count and order as well as names.
    EXPECT_EQ(declared, Names) << "the service declares exactly the shared dictionaries, in order";

    QSet<QString> categories;
    for (const QString& name : Names) {
        // SCOPED_TRACE names the table in any failure below, and each ASSERT_NE stops the whole
        // test at the first table that fails it.
        SCOPED_TRACE(name.toStdString());
        const da::TDASchemaTable* t = schema.FindTable(name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->CustomAttributes.Values(QStringLiteral("Access")), QStringLiteral("101030"));
        EXPECT_FALSE(t->CustomAttributes.Values(QStringLiteral("Description")).isEmpty());
        const QString category = t->CustomAttributes.Values(QStringLiteral("Category"));
        EXPECT_FALSE(category.isEmpty());
        categories << category;
        const da::TDASchemaField* key = KeyField(*t);
        ASSERT_NE(key, nullptr) << "a key";
        const QString chinese = t->CustomAttributes.Values(QStringLiteral("ChineseField"));
        // Finds a field by name, returning Fields.end() when absent.
        const auto field = [&](const QString& f) {
            return std::find_if(t->Fields.begin(), t->Fields.end(),
                                [&](const da::TDASchemaField& s) { return s.Name == f; });
        };
        // The Chinese field must exist and be a string, and IME_PY must sit beside it.
        ASSERT_NE(field(chinese), t->Fields.end()) << "the Chinese field is a field";
        EXPECT_TRUE(da::IsStringType(field(chinese)->DataType));
        EXPECT_NE(field(QStringLiteral("IME_PY")), t->Fields.end());
        // Every operator reads it; the demo has rows in it.
        RunCase(
            {.Name = "read by anyone", .Caller = Reader(), .Action = HarnessAction::Read, .Target = name});
        // When the query yields no row, value(0) is an empty string and reads as 0, failing the
        // check.
        EXPECT_GE(Rows(QStringLiteral("SELECT COUNT(*) FROM %1").arg(name)).value(0).toInt(), 3);
    }
    // Four distinct categories across all 42 tables.
    EXPECT_EQ(categories.size(), 4) << "patients, clinical terms, drugs and materials, fees";
}

// The catalogues are searched on the server; the short lists are filtered in the client.
TEST_P(DictTablesTest, OnlyTheCataloguesFilterOnTheServer)
{
    const da::TDASchema schema = Services().Schema(Dict);
    for (const QString& name : Names) {
        SCOPED_TRACE(name.toStdString());
        const da::TDASchemaTable* t = schema.FindTable(name);
        ASSERT_NE(t, nullptr);
        // Only these two must be marked FilterFromServer with the one parameter FilterText; every
        // other table must have neither.
        const bool catalogue = name == QStringLiteral("D_ICD10") || name == QStringLiteral("D_Operation");
        EXPECT_EQ(t->CustomAttributes.Values(QStringLiteral("FilterFromServer")) == QStringLiteral("True"),
                  catalogue);
        EXPECT_EQ(t->Params.size(), catalogue ? 1u : 0u);
        if (catalogue) {
            EXPECT_EQ(t->Params.front().Name, QStringLiteral("FilterText"));
        }
    }
}

// Per dictionary: a reader's insert is refused and leaves nothing; a keeper's insert, rename and
// delete go through, each with one change-log row.
TEST_P(DictTablesTest, OnlyKeepersChangeThemAndEveryChangeIsLogged)
{
    const da::TDASchema schema = Services().Schema(Dict);
    std::vector<HarnessCase> cases;
    for (const QString& name : Names) {
        const da::TDASchemaTable* t = schema.FindTable(name);
        ASSERT_NE(t, nullptr);
        const QString nameField = t->CustomAttributes.Values(QStringLiteral("ChineseField"));
        const HarnessValues row = NewRow(*t, nameField);
        // Reads the name back by key, quoting the key only when it is text, so no row means the
        // entry is gone or never arrived.
        const QString stored = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4")
                                   .arg(nameField, name, KeyField(*t)->Name,
                                        IntegerKey(*t) ? QStringLiteral("9901") : QStringLiteral("'T99.99'"));
        // ORDER BY ChangeKind sorts alphabetically, which is why the full log reads delete,
        // insert, update.
        const QString logged =
            QStringLiteral(
                "SELECT ChangeKind, OpID FROM Sys_ChangeLog WHERE TableName = '%1' ORDER BY ChangeKind")
                .arg(name);
        const std::string n = name.toStdString();
        // Refused, it must leave neither the row nor a log row.
        cases.push_back({.Name = n + ": a reader's insert",
                         .Caller = Reader(),
                         .Action = HarnessAction::Insert,
                         .Target = name,
                         .Inputs = row,
                         .Refusal = name,
                         .After = {{stored, {}}, {logged, {}}}});
        cases.push_back({.Name = n + ": a keeper's insert",
                         .Caller = Keeper(),
                         .Action = HarnessAction::Insert,
                         .Target = name,
                         .Inputs = row,
                         .After = {{stored, {"测试条目"}}, {logged, {"insert|ys01"}}}});
        // The row as it stands after the rename; both deletes give it as the old values.
        HarnessValues renamed = row;
        renamed[1].second = QStringLiteral("改名条目");
        cases.push_back({.Name = n + ": a keeper's rename",
                         .Caller = Keeper(),
                         .Action = HarnessAction::Update,
                         .Target = name,
                         .Inputs = {{nameField, QStringLiteral("改名条目")}},
                         .Old = row,
                         .After = {{stored, {"改名条目"}}, {logged, {"insert|ys01", "update|ys01"}}}});
        // A refused delete keeps the renamed row; only the stored query is checked.
        cases.push_back({.Name = n + ": a reader's delete",
                         .Caller = Reader(),
                         .Action = HarnessAction::Delete,
                         .Target = name,
                         .Old = renamed,
                         .Refusal = name,
                         .After = {{stored, {"改名条目"}}}});
        cases.push_back({.Name = n + ": a keeper's delete",
                         .Caller = Keeper(),
                         .Action = HarnessAction::Delete,
                         .Target = name,
                         .Old = renamed,
                         .After = {{stored, {}}, {logged, {"delete|ys01", "insert|ys01", "update|ys01"}}}});
    }
    // All cases run in one pass, table by table, in the order pushed.
    RunCases(cases);
}

INSTANTIATE_TEST_SUITE_P(Db, DictTablesTest,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
