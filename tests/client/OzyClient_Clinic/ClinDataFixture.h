/*
 * Builds a test fixture that swaps the process-wide OzyConnection, OzyUser and OzyClinService
 * globals for a local connection. That connection's adapter factory creates a TRecordingAdapter
 * loaded with ClinicSchema() and a copy of the fixture's rows map. A test fills rows, calls
 * SetUser to shape the logged-in user, then opens the data classes. The adapter logs each command
 * with its inputs and answers from its outputs and refusals maps, while LastWhereText and
 * LastParam expose the last fetch. Rows are copied only when the adapter is made, so later changes
 * must be pushed with PutRows; TearDown clears the audit hook and restores the saved globals.
 */
#pragma once
// The outpatient data classes over a recording fake of the Clinic service: the tables as the
// server declares them (fields, parameters, "ReturnFlag"), the rows a test puts there, every
// command with its inputs, and a smart-audit plug-in whose answers the test chooses.

#include "tests/framework/App_DAModel/FakeDataAdapter.h"
#include "tests/support/QtPrinters.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_Clinic/OzyClient_Clinic.h"
#include "client/OzyClient_Clinic/core/ClinData.h"

#include "framework/App_DAModel/DataService.h"

#include "platform/dataaccess/DAWhereText.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace clintest {

using namespace da;
using fake::Field;

// A command as the server received it.
struct TSentCommand
{
    QString Name;
    TDADataParameterArray Inputs;

    // Lists the input names in the order they were sent, duplicates included, so a test can check
    // the full parameter order of a command.
    QStringList Names() const
    {
        QStringList names;
        for (const auto& p : Inputs)
            names << p.Name;
        return names;
    }
    // Returns the first input whose name matches exactly; an absent name gives rtl::Unassigned()
    // instead of throwing, so a missing input fails the comparison rather than aborting the test.
    Variant Value(const QString& AName) const
    {
        for (const auto& p : Inputs)
            if (p.Name == AName)
                return p.Value;
        return rtl::Unassigned();
    }
};

// Keeps the schema, rows and last-fetch state of TFakeDataAdapter and adds a command log plus
// scripted command results.
class TRecordingAdapter : public fake::TFakeDataAdapter
{
public:
    // Every ExecuteCommand call in arrival order, refused ones included, because the push happens
    // before the refusal check; tests clear it to count the calls of a single step.
    std::vector<TSentCommand> commands;
    // Outputs by command; a command listed in refusals raises that server message.
    std::map<QString, TDADataParameterArray> outputs;
    // Checked before outputs, so a command listed in both throws and never copies its outputs.
    std::map<QString, QString> refusals;

    // Logs the call, then throws the scripted message if the command is refused, otherwise copies
    // the scripted outputs. Because operator[] inserts an empty array for an unscripted name, such
    // a command succeeds with no outputs; every non-throwing call returns 1.
    int ExecuteCommand(const QString& commandName, const TDADataParameterArray& inputs,
                       TDADataParameterArray& outputs_) override
    {
        commands.push_back({commandName, inputs});
        if (auto r = refusals.find(commandName); r != refusals.end())
            throw rtl::Exception(r->second);
        outputs_ = outputs[commandName];
        return 1;
    }
    // Command names in call order, for asserting the exact sequence a save sends.
    QStringList CommandNames() const
    {
        QStringList names;
        for (const auto& c : commands)
            names << c.Name;
        return names;
    }
    // The where text of the last fetch.
    QString LastWhereText() const { return WhereClauseText(lastWhere); }
    // Value of a named parameter of the last fetch, or Unassigned when that fetch carried no
    // parameter of that name.
    Variant LastParam(const QString& AName) const
    {
        const TDAParam* p = lastParams.FindParam(AName);
        return p ? p->Value : rtl::Unassigned();
    }
};

// The smart audit: records what it is asked and answers as told.
class TTestAudit : public IZNSHClinAudit
{
public:
    // Verdicts returned by the detail and delete hooks; both default to accepting, so a test only
    // sets the one it wants refused.
    bool AcceptDetail = true;
    bool AcceptDelete = true;
    // One text line per hook call, in call order; pointer arguments are logged only by whether
    // they were given, so tests compare plain strings.
    QStringList Calls;

    bool AuditRecDetail(const QString& AClinID, int ASeqID, TcdRecDetail* ADetail,
                        TcdRecMaster* AMaster) override
    {
        // The third value records whether both the detail and the header pointers were non-null.
        Calls << QStringLiteral("AuditRecDetail %1 %2 %3").arg(AClinID).arg(ASeqID).arg(ADetail && AMaster);
        return AcceptDetail;
    }
    bool AuditRecDetailDelete(const QString& AClinID, TcdRecDetail* ADetail) override
    {
        Calls << QStringLiteral("AuditRecDetailDelete %1 %2").arg(AClinID).arg(ADetail != nullptr);
        return AcceptDelete;
    }
    // Returns no verdict, so only the call and its combined key are logged.
    void AuditRecMasterDelete(const QString& AClinIDRecipeID) override
    {
        Calls << QStringLiteral("AuditRecMasterDelete ") + AClinIDRecipeID;
    }
    // Always agrees and is not logged.
    bool UpdateFeeSign(const QString&, const QString&) override { return true; }
};

// Takes the table by value and returns it with one schema parameter per pair appended in order;
// only Name and DataType are set, and the caller's table is left unchanged.
inline TDASchemaTable WithParams(TDASchemaTable t, const std::vector<std::pair<QString, TDADataType>>& params)
{
    for (const auto& [name, type] : params) {
        TDASchemaParam p;
        p.Name = name;
        p.DataType = type;
        t.Params.push_back(p);
    }
    return t;
}

// 21 fields: key ClinFeeID, OpID, BalanceID, ten currency amounts, six 20-character strings, then
// FeeTypeID and YBID. Fake rows are plain value vectors, so they must line up with this order by
// position.
inline std::vector<TDASchemaField> FeeMasterFields()
{
    std::vector<TDASchemaField> f{Field(QStringLiteral("ClinFeeID"), TDADataType::datString, 20, true),
                                  Field(QStringLiteral("OpID"), TDADataType::datString, 10),
                                  Field(QStringLiteral("BalanceID"), TDADataType::datInteger)};
    for (const char* name : {"SumPrice", "CashMoney", "ChargeMoney", "GetMoney", "PosMoney", "YBMoney",
                             "DiscountMoney", "ETCMoney1", "ETCMoney2", "ETCMoney3"})
        f.push_back(Field(QString::fromLatin1(name), TDADataType::datCurrency));
    for (const char* name : {"ETCType1", "ETCType2", "ETCType3", "ETCCode1", "ETCCode2", "ETCCode3"})
        f.push_back(Field(QString::fromLatin1(name), TDADataType::datString, 20));
    f.push_back(Field(QStringLiteral("FeeTypeID"), TDADataType::datInteger));
    f.push_back(Field(QStringLiteral("YBID"), TDADataType::datInteger));
    return f;
}

// The same seven fields serve both Pro_Clin_RecMaster_Query and Clin_RecMaster, so one row layout
// fits either table.
inline std::vector<TDASchemaField> RecMasterFields()
{
    return {Field(QStringLiteral("RecipeID"), TDADataType::datInteger, 0, true),
            Field(QStringLiteral("ClinID"), TDADataType::datString, 12),
            Field(QStringLiteral("RecTypeID"), TDADataType::datString, 10),
            Field(QStringLiteral("CountOpID"), TDADataType::datString, 10),
            Field(QStringLiteral("YBExtendSign"), TDADataType::datInteger),
            Field(QStringLiteral("CheckSign"), TDADataType::datInteger),
            Field(QStringLiteral("RecSign"), TDADataType::datInteger)};
}

// RecDetailID, RecipeID, SeqID, then the names of the line check.
inline std::vector<TDASchemaField> RecDetailFields()
{
    std::vector<TDASchemaField> f{Field(QStringLiteral("RecDetailID"), TDADataType::datInteger, 0, true),
                                  Field(QStringLiteral("RecipeID"), TDADataType::datInteger),
                                  Field(QStringLiteral("SeqID"), TDADataType::datInteger)};
    // Columns come from the line check's own parameter list, so the detail tables carry every
    // field the check reads; RecipeID is skipped because it is already the second column.
    for (const auto& p : TcdRecDetail::RecDetailCheckParams()) {
        const QString name = QString::fromLatin1(p.Name);
        if (name == QLatin1String("RecipeID"))
            continue;
        // Each check kind maps to one column type, with text columns 40 characters wide.
        switch (p.Kind) {
        case TcdRecDetail::TCheckParamKind::Integer:
            f.push_back(Field(name, TDADataType::datInteger));
            break;
        case TcdRecDetail::TCheckParamKind::Float:
            f.push_back(Field(name, TDADataType::datFloat));
            break;
        case TcdRecDetail::TCheckParamKind::Text:
            f.push_back(Field(name, TDADataType::datString, 40));
            break;
        }
    }
    return f;
}

// Declares plain tables, a second fee table that adds the "ReturnFlag=True" entry, parameterised
// query tables built with WithParams, and four commands.
inline TDASchema ClinicSchema()
{
    TDASchema s;
    s.Tables.push_back(fake::Table(QStringLiteral("Clin_FeeMaster"), FeeMasterFields()));
    s.Tables.push_back(fake::Table(QStringLiteral("Clin_FeeMaster_Return"), FeeMasterFields(),
                                   {QStringLiteral("ReturnFlag=True")}));
    s.Tables.push_back(fake::Table(QStringLiteral("Clin_Reg"),
                                   {Field(QStringLiteral("ClinID"), TDADataType::datString, 12, true),
                                    Field(QStringLiteral("RegSign"), TDADataType::datInteger),
                                    Field(QStringLiteral("RegDate"), TDADataType::datDateTime),
                                    Field(QStringLiteral("BalanceID"), TDADataType::datInteger),
                                    Field(QStringLiteral("OpID"), TDADataType::datString, 10)}));
    s.Tables.push_back(WithParams(fake::Table(QStringLiteral("Pro_Clin_RecMaster_Query"), RecMasterFields()),
                                  {{QStringLiteral("OfficeID"), TDADataType::datString},
                                   {QStringLiteral("OpID"), TDADataType::datString},
                                   {QStringLiteral("QueryFlag"), TDADataType::datInteger},
                                   {QStringLiteral("ClinID"), TDADataType::datString}}));
    s.Tables.push_back(fake::Table(QStringLiteral("Clin_RecMaster"), RecMasterFields()));
    s.Tables.push_back(WithParams(fake::Table(QStringLiteral("Pro_Clin_RecDetail_Query"), RecDetailFields()),
                                  {{QStringLiteral("RecipeID"), TDADataType::datInteger}}));
    s.Tables.push_back(fake::Table(QStringLiteral("Clin_RecDetail"), RecDetailFields()));
    s.Tables.push_back(
        WithParams(fake::Table(QStringLiteral("Pro_Clin_FeeDetail_Query"),
                               {Field(QStringLiteral("ClinFeeID"), TDADataType::datString, 20)}),
                   {{QStringLiteral("OfficeID"), TDADataType::datString},
                    {QStringLiteral("OpID"), TDADataType::datString},
                    {QStringLiteral("QueryID"), TDADataType::datInteger},
                    {QStringLiteral("Value"), TDADataType::datString},
                    {QStringLiteral("BeginDate"), TDADataType::datDateTime},
                    {QStringLiteral("EndDate"), TDADataType::datDateTime}}));
    s.Tables.push_back(
        WithParams(fake::Table(QStringLiteral("Pro_Clin_Center"),
                               {Field(QStringLiteral("ClinID"), TDADataType::datString, 12, true),
                                Field(QStringLiteral("ICD10"), TDADataType::datString, 20),
                                Field(QStringLiteral("SickName"), TDADataType::datString, 60),
                                Field(QStringLiteral("HospOfficeName"), TDADataType::datString, 40),
                                Field(QStringLiteral("ClinDoctorID"), TDADataType::datString, 10),
                                Field(QStringLiteral("HospDoctorID"), TDADataType::datString, 10),
                                Field(QStringLiteral("CanEdit"), TDADataType::datInteger)}),
                   {{QStringLiteral("OfficeID"), TDADataType::datString},
                    {QStringLiteral("Num"), TDADataType::datString},
                    {QStringLiteral("QueryFlag"), TDADataType::datInteger}}));
    // Declared with empty parameter lists; the recording adapter takes whatever inputs they are
    // sent and answers with whatever a test scripted.
    for (const char* name : {"Pro_Clin_RecDetail_Check", "Pro_Clin_RecDetail_Delete_Check",
                             "Pro_Clin_RecMaster_Delete_Check", "Pro_Clin_Hook_ClinID_ByCard"})
        s.Commands.push_back({QString::fromLatin1(name), {}});
    return s;
}

// A line of recipe 1: RecDetailID, RecipeID, SeqID, then the check fields (Quan and DayCount
// given, the rest filled).
inline QVector<Variant> LineRow(int ARecDetailID, int ASeqID, double AQuan, const Variant& ADayCount)
{
    // RecDetailID, RecipeID fixed at 1 and SeqID, matching the first three columns of
    // RecDetailFields.
    QVector<Variant> row{ARecDetailID, 1, ASeqID};
    // Walks the check parameters in the same order and with the same RecipeID skip as
    // RecDetailFields, so each value lands under its column: besides Quan, DayCount and FeeName, a
    // Text parameter gets its name in lower case, a Float 1.5 and an Integer 2.
    for (const auto& p : TcdRecDetail::RecDetailCheckParams()) {
        const QString name = QString::fromLatin1(p.Name);
        if (name == QLatin1String("RecipeID"))
            continue;
        if (name == QLatin1String("Quan"))
            row << AQuan;
        else if (name == QLatin1String("DayCount"))
            row << ADayCount;
        else if (name == QLatin1String("FeeName"))
            row << QStringLiteral("阿莫西林胶囊");
        else if (p.Kind == TcdRecDetail::TCheckParamKind::Text)
            row << name.toLower();
        else if (p.Kind == TcdRecDetail::TCheckParamKind::Float)
            row << 1.5;
        else
            row << 2;
    }
    return row;
}

// The user, what it may do and where it works.
struct TUserSetup
{
    // Defaults describe an ordinary user mz01 in office 0201 with no access codes and RecSign 0;
    // tests override single members with designated initialisers.
    QString ID = QStringLiteral("mz01");
    bool Admin = false;
    QStringList Accesses = {};
    // Passed to AfterLogin as "RecSign=<n>"; the rights test uses 1 for a prescribing doctor.
    int RecSign = 0;
    QString OfficeID = QStringLiteral("0201");
    // Passed to AfterLogin as "OfficeUse=<text>", empty by default.
    QString OfficeUse = {};
};

class ClinDataFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The factory copies rows and records a non-owning pointer at the moment it runs;
        // ownership passes to the caller through the returned unique_ptr.
        connection.AdapterFactory = [this](TCustomDataService&) {
            auto a = std::make_unique<TRecordingAdapter>();
            a->schema = ClinicSchema();
            a->rows = rows;
            adapter = a.get();
            return std::unique_ptr<TDADataAdapter>(std::move(a));
        };
        // Saved before replacement so TearDown can put all three back.
        m_savedConnection = OzyConnection;
        m_savedUser = OzyUser;
        m_savedService = OzyClinService;
        OzyConnection = &connection;
        OzyClinService = static_cast<TOzyClinService*>(connection.RegisterDataService(
            QStringLiteral("OzyService_Clinic"), TCustomDataService::ClassOf<TOzyClinService>()));
        user = std::make_unique<TOzyUser>(&connection);
        OzyUser = user.get();
        // Applies the TUserSetup defaults so every test starts as mz01 in office 0201.
        SetUser({});
    }
    void TearDown() override
    {
        // Clears the hook first because audit is a fixture member and dies with the fixture.
        if (OzyClinService)
            OzyClinService->ZNSHClinAudit = nullptr;
        // OzyUser is restored before user is reset, so the global never points at a destroyed
        // user.
        OzyUser = m_savedUser;
        user.reset();
        OzyConnection = m_savedConnection;
        OzyClinService = m_savedService;
    }

    // Clears the access codes before adding, so a table-driven test can call this per case without
    // codes carrying over; RecSign and OfficeUse go in through AfterLogin as name=value lines.
    void SetUser(const TUserSetup& s)
    {
        user->SetID(s.ID);
        user->SetIsAdmin(s.Admin);
        user->AccessCodes().Clear();
        for (const QString& code : s.Accesses)
            user->AccessCodes().Add(code);
        user->SetOfficeID(s.OfficeID);
        rtl::TStringList reply;
        reply.Add(QStringLiteral("RecSign=%1").arg(s.RecSign));
        reply.Add(QStringLiteral("OfficeUse=") + s.OfficeUse);
        user->AfterLogin(reply);
    }
    // Fills the adapter (made on the first table of the service) before the rows are read.
    TRecordingAdapter& Adapter()
    {
        // EXPECT_NE only records a failure and the null dereference still follows, so a test must
        // open a data class before calling this.
        EXPECT_NE(adapter, nullptr);
        return *adapter;
    }
    // Points the service's audit hook at the fixture's audit; TearDown sets it back to nullptr.
    void InstallAudit() { OzyClinService->ZNSHClinAudit = &audit; }
    // Gives the adapter the rows as they are now (it copies them when it is made).
    void PutRows()
    {
        // Nothing to do before the adapter exists, since the factory copies rows when it runs.
        if (adapter)
            adapter->rows = rows;
    }

    // Rows by logical table; copied into the adapter when it is made.
    std::map<QString, std::vector<QVector<Variant>>> rows;
    // No parent and an empty name; SetUp wires its AdapterFactory.
    TDataConnection connection{nullptr, QString()};
    TRecordingAdapter* adapter = nullptr;
    std::unique_ptr<TOzyUser> user;
    TTestAudit audit;

private:
    TDataConnection* m_savedConnection = nullptr;
    TOzyUser* m_savedUser = nullptr;
    TOzyClinService* m_savedService = nullptr;
};

} // namespace clintest
