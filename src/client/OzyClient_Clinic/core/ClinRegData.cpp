#include "client/OzyClient_Clinic/core/ClinData.h"

#include "client/OzyClient_Clinic/OzyClient_Clinic.h"
#include "client/OzyClient_Clinic/core/ClinDataSupport.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

using namespace clindata;
using Op = TDABinaryOperator;

// Registrations ------------------------------------------------------------------------------

TcdClinReg::TcdClinReg(QObject* AOwner, const QString& ALogicalName)
    : TCustomData(AOwner, OzyConnection, ClinicServiceName, ALogicalName)
{
}

QString TcdClinReg::GetClinID()
{
    return AsString(QStringLiteral("ClinID"));
}

void TcdClinReg::OpenTodayByClinID(const QString& AClinID)
{
    // The server's today, not the workstation's: its clock may be wrong, and a counter left open
    // past midnight must not keep yesterday.
    const QDateTime now = OzyUser ? OzyUser->ServerNow() : QDateTime::currentDateTime();
    const QDateTime today(now.date(), QTime(0, 0));
    OpenByList({QStringLiteral("ClinID"), QStringLiteral("RegSign"), QStringLiteral("RegDate")},
               {AClinID, 0, today}, {Op::dboEqual, Op::dboEqual, Op::dboGreaterOrEqual},
               {Op::dboAnd, Op::dboAnd});
}

void TcdClinReg::OpenValidByClinID(const QString& AClinID)
{
    OpenByList({QStringLiteral("ClinID"), QStringLiteral("RegSign")}, {AClinID, 0},
               {Op::dboEqual, Op::dboEqual}, {Op::dboAnd});
}

void TcdClinReg::OpenForBalance(const QString& AOpID, const QDateTime& AEndDate)
{
    OpenByList({QStringLiteral("RegDate"), QStringLiteral("BalanceID"), QStringLiteral("OpID")},
               {AEndDate, 0, AOpID}, {Op::dboLessOrEqual, Op::dboEqual, Op::dboEqual},
               {Op::dboAnd, Op::dboAnd});
}

void TcdClinReg::OpenByItemApplyID(const QString& AItemApplyID)
{
    // No form number is no patient: every prescription without a form carries ''.
    if (AItemApplyID.trimmed().isEmpty()) {
        OpenTodayByClinID(QStringLiteral("_"));
        return;
    }
    OpenByWhereText(QStringLiteral("ClinID=(select ClinID from Clin_RecMaster where ItemApplyID=") +
                    rtl::QuotedStr(AItemApplyID) + QLatin1Char(')'));
}

void TcdClinReg::Open()
{
    // The condition queries of TCustomData end here after setting their condition: theirs is
    // kept. A bare open has none yet and lists nothing until a number is given.
    if (Table()->Where().IsEmpty()) {
        OpenTodayByClinID(QStringLiteral("_"));
        return;
    }
    OpenTable();
}

// Centre patients ----------------------------------------------------------------------------

TcdClinRegPatient::TcdClinRegPatient(QObject* AOwner, const QString& ALogicalName)
    : TCustomData(AOwner, OzyConnection, ClinicServiceName, ALogicalName)
{
}

QString TcdClinRegPatient::GetClinID()
{
    return AsString(QStringLiteral("ClinID"));
}

void TcdClinRegPatient::OpenPatients(const QString& AOfficeID, const QString& ANum, int AQueryFlag)
{
    QString num = ANum;
    // A doctor's ID (flag 7) is no patient number: it is never looked up.
    if (!ANum.trimmed().isEmpty() && AQueryFlag != 7) {
        if (!OzyClinService)
            throw rtl::Exception(QStringLiteral("没有找到数据服务:%1").arg(ClinicServiceName));
        num = OzyClinService->HookClinIDByCard(QString(), ANum, 0);
        // An empty Num asks for today's whole list: a number that names no registration
        // must list nothing, so it goes as typed and matches no ClinID.
        if (num.isEmpty())
            num = ANum.trimmed();
    }
    OpenByParam({QStringLiteral("OfficeID"), QStringLiteral("Num"), QStringLiteral("QueryFlag")},
                {AOfficeID, num, AQueryFlag});
}

bool TcdClinRegPatient::CanEdit()
{
    const bool mayEdit =
        (OzyUser && OzyUser->HasRecipeSign()) || UserIsAdmin() || UserHasAccess(QStringLiteral("4021"));
    return TCustomData::CanEdit() && mayEdit && AsInteger(QStringLiteral("CanEdit")) == 1;
}

bool TcdClinRegPatient::CanInsert()
{
    return false;
}

bool TcdClinRegPatient::CanDelete()
{
    return false;
}

void TcdClinRegPatient::TableBeforePost(da::TDADataTable* ATable)
{
    TCustomData::TableBeforePost(ATable);
    if (AsString(QStringLiteral("ICD10")).trimmed().isEmpty())
        throw rtl::Exception(QStringLiteral("主要诊断不能为空."));
    auto changed = [this](const QString& AField) {
        return AsString(AField) != rtl::VarToStr(OldValue(AField));
    };
    if (changed(QStringLiteral("SickName")))
        SetAsString(QStringLiteral("ClinDoctorID"), UserID());
    if (changed(QStringLiteral("HospOfficeName")))
        SetAsString(QStringLiteral("HospDoctorID"), UserID());
}
