// The code rules of offices and rights against the reference server in process, on both
// databases: the office's calculated parent, the right's stored parent, and the codes that
// cannot be posted (the row stays in edit and nothing reaches the server).

#include "tests/server/support/ClientLogin.h"
#include "tests/server/support/ServerFixture.h"

#include "client/OzyClient_System/OzyClient_System.h"
#include "client/OzyClient_System/SystemData.h"

#include "core/Database.h"

#include "platform/dataaccess/DAField.h"
#include "platform/rtl/Exceptions.h"

#include <QSqlQuery>

using namespace testsupport;
using ozyserver::DatabaseKind;

namespace {

// SetUp returns early when the backend is skipped or the base setup failed. Otherwise it logs in
// on the in-process server and registers the system service on that connection.
class SystemDataServer : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        connection = LoggedInConnection(*m_server);
        ASSERT_NE(connection, nullptr);
        connection->RegisterDataService(QStringLiteral("OzyService_System"),
                                        TCustomDataService::ClassOf<TOzySysService>());
    }
    // Open builds T with no parent on the logged-in connection for the given logical name and
    // opens it before returning, so rows are already fetched.
    template <class T> std::unique_ptr<T> Open(const char* ALogicalName)
    {
        auto data = std::make_unique<T>(nullptr, connection.get(), QStringLiteral("OzyService_System"),
                                        QString::fromLatin1(ALogicalName));
        data->Open();
        return data;
    }
    QString Stored(const QString& sql)
    {
        QSqlQuery q = m_server->GetDatabase().Exec(sql);
        return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }

    std::unique_ptr<TDataConnection> connection;
};

struct CodeCase
{
    const char* ID;
    // A null Parent means the post must be refused.
    const char* Parent; // nullptr: refused
};

} // namespace

TEST_P(SystemDataServer, OfficeCodesGoTwoCharactersALevelWithACalculatedParent)
{
    auto offices = Open<TSysDataOffice>("Sys_Office");
    da::TDADataTable* table = offices->Table();
    const da::TDAField* parent = table->FieldByName(QStringLiteral("ParentID"));
    // ParentID must be the table's first field, calculated, hidden, of size 8 and marked not
    // editable.
    EXPECT_EQ(table->IndexOfField(parent), 0);
    EXPECT_EQ(parent->FieldKind(), da::TFieldKind::fkCalculated);
    EXPECT_FALSE(parent->Visible());
    EXPECT_EQ(parent->Size(), 8);
    EXPECT_EQ(parent->DisplayLabel().toStdString(), "上级ID");
    EXPECT_EQ(parent->CustomAttributes().Values(QStringLiteral("Options.Editing")).toStdString(), "False");

    // Codes go two characters a level: "0102" gives "01", "09" gives "", and "090101" gives
    // "0901". The odd-length "012" and the empty code are refused.
    const CodeCase cases[] = {
        {"0102", "01"}, {"09", ""}, {"012", nullptr}, {"", nullptr}, {"090101", "0901"}};
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.ID);
        const QString id = QString::fromLatin1(c.ID);
        offices->Table()->Append();
        offices->SetAsString(QStringLiteral("OfficeID"), id);
        offices->SetAsString(QStringLiteral("OfficeName"), QStringLiteral("测试科室") + id);
        offices->SetAsString(QStringLiteral("UnitID"), QStringLiteral("0001"));
        // On a refused code, Post throws the coding-rule message and the row stays in insert.
        // Cancel then discards it so the next Append starts clean, and the server count of zero
        // shows nothing was sent.
        if (!c.Parent) {
            try {
                offices->Table()->Post();
                ADD_FAILURE() << "posted";
            } catch (const rtl::Exception& e) {
                EXPECT_EQ(e.Message().toStdString(), "科室ID必须按2位一级进行编码");
            }
            EXPECT_EQ(offices->Table()->State(), da::TDatasetState::dsInsert) << "the row stays in edit";
            offices->Table()->Cancel();
            EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM Sys_Office WHERE OfficeName = '测试科室%1'")
                                 .arg(id)),
                      QStringLiteral("0"));
            continue;
        }
        offices->Table()->Post();
        // The parent is read from the client's row right after posting. The Stored query then
        // confirms the row reached the server.
        EXPECT_EQ(offices->AsString(QStringLiteral("ParentID")).toStdString(), c.Parent);
        EXPECT_EQ(Stored(QStringLiteral("SELECT OfficeName FROM Sys_Office WHERE OfficeID = '%1'").arg(id)),
                  QStringLiteral("测试科室") + id);
    }
    // Read back from the server, the parent follows each row.
    auto again = Open<TSysDataOffice>("Sys_Office");
    // No case posts "2001", so this row comes from the server's own data, and its parent is worked
    // out on reading.
    ASSERT_TRUE(again->Locate(QStringLiteral("OfficeID"), QStringLiteral("2001")));
    EXPECT_EQ(again->AsString(QStringLiteral("ParentID")), QStringLiteral("20"));
}

// PyCode is a hidden calculated field. The filter matches the typed text against the initials or
// the doctor code, in either letter case, and "mz01" appears twice because that doctor is listed
// in two offices.
TEST_P(SystemDataServer, DoctorsAreFoundByThePinyinInitialsOfTheirNames)
{
    struct Case
    {
        const char* table;
        const char* typed;   // the filter text (the lookup grid takes small letters too)
        const char* doctors; // the doctor codes left, joined with ','
    };
    const Case cases[] = {
        {"Sys_HospDoctor", "WKYS", "ys02"},        // 外科医生
        {"Sys_HospDoctor", "NKYS", "ys01"},        // 内科医生
        {"Sys_HospDoctor", "KYS", "ys01,ys02"},    // a part of the initials
        {"Sys_ClinicDoctor", "MZYSY", "mz02"},     // 门诊医生乙
        {"Sys_ClinicDoctor", "mz01", "mz01,mz01"}, // the code still finds the doctor in each office
        {"Sys_ClinicDoctor", "zzz", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.typed);
        // A fresh object for each case keeps an earlier filter from narrowing the next one.
        auto doctors = Open<TSysDataDoctor>(c.table);
        const da::TDAField* code = doctors->Table()->FindField(QStringLiteral("PyCode"));
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(code->FieldKind(), da::TFieldKind::fkCalculated);
        EXPECT_FALSE(code->Visible());
        doctors->DoLocalFilter(QString::fromLatin1(c.typed));
        QStringList found;
        // Walks only the rows left by the filter, in table order, so the joined codes follow that
        // order.
        for (doctors->First(); !doctors->Eof(); doctors->Next())
            found << doctors->AsString(QStringLiteral("DoctorID"));
        EXPECT_EQ(found.join(QLatin1Char(',')).toStdString(), c.doctors);
    }
    // An unfiltered lookup shows the calculated initials themselves, in capitals.
    auto ward = Open<TSysDataDoctor>("Sys_HospDoctor");
    ASSERT_TRUE(ward->Locate(QStringLiteral("DoctorID"), QStringLiteral("ys01")));
    EXPECT_EQ(ward->AsString(QStringLiteral("PyCode")).toStdString(), "NKYS");
}

// Unlike the office's, the right's parent is a stored column, so it is read back from the
// database. The existing "1010" has its ParentID set to "xx" first, to show that posting writes
// "10" again. The odd-length "1" and "901" are refused with the even-length message.
TEST_P(SystemDataServer, RightCodesStoreTheirParent)
{
    auto powers = Open<TSysDataPower>("Sys_Power");
    const CodeCase cases[] = {
        {"1010", "10"}, {"90", ""}, {"1", nullptr}, {"901", nullptr}, {"109001", "1090"}};
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.ID);
        const QString id = QString::fromLatin1(c.ID);
        if (id == u"1010") { // an existing code: its parent is written again on edit
            ASSERT_TRUE(powers->Locate(QStringLiteral("PowerID"), id));
            powers->Table()->Edit();
            powers->SetAsString(QStringLiteral("ParentID"), QStringLiteral("xx"));
        } else {
            powers->Table()->Append();
            powers->SetAsString(QStringLiteral("PowerID"), id);
        }
        powers->SetAsString(QStringLiteral("PowerName"), QStringLiteral("权限") + id);
        if (!c.Parent) {
            try {
                powers->Table()->Post();
                ADD_FAILURE() << "posted";
            } catch (const rtl::Exception& e) {
                EXPECT_EQ(e.Message().toStdString(), "权限编码长度规定为偶数");
            }
            // Only appended codes are refused here, so the state expected is insert.
            EXPECT_EQ(powers->Table()->State(), da::TDatasetState::dsInsert);
            powers->Table()->Cancel();
            EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM Sys_Power WHERE PowerID = '%1'").arg(id)),
                      QStringLiteral("0"));
            continue;
        }
        powers->Table()->Post();
        EXPECT_EQ(Stored(QStringLiteral("SELECT ParentID FROM Sys_Power WHERE PowerID = '%1'").arg(id))
                      .toStdString(),
                  c.Parent);
    }
}

// Every test runs once on SQLite and once on PostgreSQL, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Db, SystemDataServer,
                         ::testing::Values(DatabaseKind::SQLite, DatabaseKind::PostgreSQL), BackendName);
