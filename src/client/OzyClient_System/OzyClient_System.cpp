/*
 * Implements the system data service. Parameter reads go through a TSysDataParam made on first
 * use, the server time comes from a stored procedure, and an operator's sign picture is copied to
 * disk. The free helpers read a parameter row as text and convert it, and the service's typed
 * getters combine them. RegisterSystemData binds each system table name to its data class in a
 * container.
 */
#include "client/OzyClient_System/OzyClient_System.h"

#include "client/OzyClient_Classes/OzyClient_Classes.h"
#include "client/OzyClient_System/SystemData.h"

#include "framework/App_DAModel/DataContainer.h"

#include "platform/dataaccess/DAField.h"
#include "platform/rtl/Exceptions.h"

#include <QSaveFile>

#include <memory>

// Stays null until the organizer sets it; the destructor clears it again.
TOzySysService* OzySysService = nullptr;

namespace {

// The one service name shared by the parameter data and every registered table.
const QString kSystemService = QStringLiteral("OzyService_System");

} // namespace

// --- TSysDataParam ---

TSysDataParam::TSysDataParam(QObject* AOwner)
    : TCustomData(AOwner, OzyConnection, kSystemService, QStringLiteral("Sys_Param"))
{
}

TSysDataParam::TSysDataParam(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                             const QString& ALogicalName)
    : TCustomData(AOwner, ADataConnection, AServiceName, ALogicalName)
{
}

rtl::Variant ReadParamValue(TCustomData* AData, const QString& AParamName, const rtl::Variant& ADefault)
{
    // Each call reopens the same data object, so any rows and position it held before are
    // replaced.
    AData->OpenByFieldValue(QStringLiteral("ParamName"), AParamName, TDABinaryOperator::dboEqual);
    // No matching row returns the default as given. For example, GetSysParamAsBoolean("X", true)
    // then converts the Variant true.
    if (AData->RecordCount() == 0)
        return ADefault;
    // The value is read from the current record after the open.
    return AData->AsString(QStringLiteral("ParamValue"));
}

bool SysParamAsBoolean(const rtl::Variant& AValue)
{
    return rtl::VarToBool(AValue);
}

int SysParamAsInteger(const rtl::Variant& AValue)
{
    return rtl::VarToInt(AValue);
}

// --- TOzySysService ---

TOzySysService::TOzySysService(const QString& AServiceName, TDataConnection* ADataConnection)
    : TCustomDataService(AServiceName, ADataConnection)
{
}

TOzySysService::~TOzySysService()
{
    // The global is cleared only when it points here, so freeing another instance leaves the
    // registered one in place.
    if (OzySysService == this)
        OzySysService = nullptr;
}

rtl::Variant TOzySysService::GetSysParam(const QString& AParamName, const rtl::Variant& ADefault)
{
    // Made once with this service as its Qt parent, so it is freed with the service and reused by
    // later calls.
    if (!m_paramData)
        m_paramData = new TSysDataParam(this, DAConnection(), ServiceName(), QStringLiteral("Sys_Param"));
    return ReadParamValue(m_paramData, AParamName, ADefault);
}

bool TOzySysService::GetSysParamAsBoolean(const QString& AParamName, bool ADefault)
{
    // A row holding "True" gives true. No row with a default of false gives false.
    return SysParamAsBoolean(GetSysParam(AParamName, ADefault));
}

int TOzySysService::GetSysParamAsInteger(const QString& AParamName, int ADefault)
{
    return SysParamAsInteger(GetSysParam(AParamName, ADefault));
}

QDateTime TOzySysService::GetServerTime()
{
    const QString serverTime = QStringLiteral("ServerTime");
    BeginCommand(QStringLiteral("Pro_SYS_GetServerTime"));
    // The input parameter carries the client's clock; the output is read back only after
    // EndCommand.
    SetCommandParam(serverTime, QDateTime::currentDateTime());
    EndCommand();
    // Kept before returning, so ServerTime() reports the last answer. If EndCommand throws, the
    // older value stays.
    m_serverTime = rtl::VarToDateTime(GetCommandOutputParam(serverTime));
    return m_serverTime;
}

void TOzySysService::LoadOpSign(const QString& AOpID, const QString& AFileName)
{
    // Held by unique_ptr with no Qt parent, so it is freed on every return and every throw.
    auto data =
        std::make_unique<TCustomData>(nullptr, DAConnection(), ServiceName(), QStringLiteral("Sys_OpSign"));
    data->OpenByFieldValue(QStringLiteral("OpID"), AOpID, TDABinaryOperator::dboEqual);
    if (data->RecordCount() == 0)
        return;
    da::TDAField* photo = data->FieldByName(QStringLiteral("Photo"));
    // A null picture leaves any existing file untouched.
    if (photo->IsNull())
        return;
    // The picture replaces an older file only once all of it is on disk.
    QSaveFile file(AFileName);
    // If a QSaveFile is destroyed without commit, it drops its temporary file. So every throw here
    // leaves the older file as it was.
    if (!file.open(QIODevice::WriteOnly))
        throw rtl::Exception(QStringLiteral("无法写入文件 %1: %2").arg(AFileName, file.errorString()));
    const QByteArray bytes = rtl::VarToBytes(photo->Value());
    // A short write and a failed commit both throw, each with Qt's error text.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw rtl::Exception(QStringLiteral("无法写入文件 %1: %2").arg(AFileName, file.errorString()));
}

void RegisterSystemData(TDataContainer* AContainer)
{
    // Definitions may also name their class as text: "Sys_Param" is handled by TSysDataParam.
    RegisterDataClass(TCustomData::ClassOf<TSysDataParam>());
    // Name and class pairs. Several tables need no rules of their own and use the plain
    // TCustomData class.
    const struct
    {
        const char* Name;
        TCustomDataClass Class;
    } tables[] = {
        {"Sys_Office", TCustomData::ClassOf<TSysDataOffice>()},
        {"Sys_Op", TCustomData::ClassOf<TSysDataUser>()},
        {"Sys_OpSign", TCustomData::ClassOf<TCustomData>()},
        {"Sys_OpOffice", TCustomData::ClassOf<TCustomData>()},
        {"Sys_Power", TCustomData::ClassOf<TSysDataPower>()},
        {"Sys_WorkGroup", TCustomData::ClassOf<TSysDataWorkGroup>()},
        {"Sys_WorkGroupPower", TCustomData::ClassOf<TSysDataWorkGroupPower>()},
        {"Sys_WorkGroupOp", TCustomData::ClassOf<TCustomData>()},
        {"Sys_Param", TCustomData::ClassOf<TSysDataParam>()},
        {"Sys_ClinicOffice", TCustomData::ClassOf<TCustomData>()},
        {"Sys_ClinicDoctor", TCustomData::ClassOf<TSysDataDoctor>()},
        {"Sys_HospOffice", TCustomData::ClassOf<TCustomData>()},
        {"Sys_HospDoctor", TCustomData::ClassOf<TSysDataDoctor>()},
        {"Sys_MedicineOffice", TCustomData::ClassOf<TCustomData>()},
        {"Sys_Script", TCustomData::ClassOf<TCustomData>()},
        {"Misc_Report", TCustomData::ClassOf<TCustomData>()},
        {"Misc_ReportParam", TCustomData::ClassOf<TCustomData>()},
    };
    // The names are ASCII literals, so fromLatin1 is enough. Each table is registered with Flag 0
    // and an empty create parameter.
    for (const auto& t : tables)
        AContainer->RegisterData(OzyConnection, kSystemService, QString::fromLatin1(t.Name), t.Class, 0,
                                 QString());
}
