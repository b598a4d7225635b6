/*
 * Implements the client proxies of the OzyLibrary services and their registration. A static table
 * lists the twelve services with their interface names, IDs and proxy class names. Start-up
 * registers each proxy class under its interface name, and shut-down unregisters each one by
 * interface ID. The System, Login and Report proxies each turn a method into one remote Call with
 * named, typed inputs, then read the "Result" output back into a Qt type. The GetOzyService
 * functions ask a connection's remote service for the typed interface.
 */
#include "client/OzyLibrary_Intf/OzyLibrary_Intf.h"

#include "framework/App_DAModel/ROConnection.h"

using namespace remoting;

namespace {

// Name of the output parameter that carries each function's return value; the void calls never
// read it.
const QString kResult = QStringLiteral("Result");

// The services in the order they are registered.
const TOzyServiceEntry kServices[] = {
    {"OzyService_System", "IOzyService_System", IOzyService_System::IID, "TOzyService_System_Proxy", true},
    {"OzyService_Login", "IOzyService_Login", IOzyService_Login::IID, "TOzyService_Login_Proxy", false},
    {"OzyService_Clinic", "IOzyService_Clinic", IOzyService_Clinic::IID, "TOzyService_Clinic_Proxy", true},
    {"OzyService_Report", "IOzyService_Report", IOzyService_Report::IID, "TOzyService_Report_Proxy", false},
    {"OzyService_Medicine", "IOzyService_Medicine", IOzyService_Medicine::IID, "TOzyService_Medicine_Proxy",
     true},
    {"OzyService_Hosp", "IOzyService_Hosp", IOzyService_Hosp::IID, "TOzyService_Hosp_Proxy", true},
    {"OzyService_Base", "IOzyService_Base", IOzyService_Base::IID, "TOzyService_Base_Proxy", true},
    {"OzyService_YB", "IOzyService_YB", IOzyService_YB::IID, "TOzyService_YB_Proxy", true},
    {"OzyService_XNH", "IOzyService_XNH", IOzyService_XNH::IID, "TOzyService_XNH_Proxy", true},
    {"OzyService_Dict", "IOzyService_Dict", IOzyService_Dict::IID, "TOzyService_Dict_Proxy", true},
    {"OzyService_Extend", "IOzyService_Extend", IOzyService_Extend::IID, "TOzyService_Extend_Proxy", true},
    {"OzyService_Stat", "IOzyService_Stat", IOzyService_Stat::IID, "TOzyService_Stat_Proxy", true},
};

template <class I, class P> void Register()
{
    RegisterProxyClass<I, P>(
        QString::fromLatin1(std::find_if(std::begin(kServices), std::end(kServices), [](const auto& e) {
                                return e.InterfaceID == I::IID;
                            })->InterfaceName));
}

template <class I> std::shared_ptr<I> Get(TROConnection* AConnection)
{
    if (!AConnection)
        throw EROException(QStringLiteral("No connection to ask for %1").arg(I::IID.toString()));
    return AConnection->ROService()->QueryInterface<I>();
}

} // namespace

// A view over the static table, so it stays valid for the whole run and lists the entries in
// registration order.
std::span<const TOzyServiceEntry> OzyServiceTable()
{
    return kServices;
}

// ---- TOzyService_System_Proxy

TOzyService_System_Proxy::TOzyService_System_Proxy(TROMessage* AMessage, TROTransportChannel* AChannel)
    : da::TDataAbstractServiceProxy<IOzyService_System>(ServiceNameOf, AMessage, AChannel)
{
}

// Sends the three strings under their own parameter names as rtString and turns the "Result"
// output into a bool.
bool TOzyService_System_Proxy::IsFieldValueExists(const QString& ATableName, const QString& AFieldName,
                                                  const QString& AFieldValue)
{
    const Reply reply = Call(QStringLiteral("IsFieldValueExists"),
                             {In(QStringLiteral("ATableName"), rtString, ATableName),
                              In(QStringLiteral("AFieldName"), rtString, AFieldName),
                              In(QStringLiteral("AFieldValue"), rtString, AFieldValue)});
    return rtl::VarToBool(Out(reply, kResult).Value);
}

// The outcome comes back as the bool in "Result", converted with VarToBool.
bool TOzyService_System_Proxy::ChangePassword(const QString& UserID, const QString& OldPassword,
                                              const QString& NewPassword)
{
    const Reply reply =
        Call(QStringLiteral("ChangePassword"), {In(QStringLiteral("UserID"), rtString, UserID),
                                                In(QStringLiteral("OldPassword"), rtString, OldPassword),
                                                In(QStringLiteral("NewPassword"), rtString, NewPassword)});
    return rtl::VarToBool(Out(reply, kResult).Value);
}

bool TOzyService_System_Proxy::ResetPassword(const QString& UserID, const QString& NewPassword)
{
    const Reply reply =
        Call(QStringLiteral("ResetPassword"), {In(QStringLiteral("UserID"), rtString, UserID),
                                               In(QStringLiteral("NewPassword"), rtString, NewPassword)});
    return rtl::VarToBool(Out(reply, kResult).Value);
}

// Both integers go as rtInteger and the two texts as rtString; the "Result" output is converted to
// the int returned.
int TOzyService_System_Proxy::WriteLog(int AWorkerID, int AFlag, const QString& ATitle,
                                       const QString& AContent)
{
    const Reply reply = Call(
        QStringLiteral("WriteLog"),
        {In(QStringLiteral("AWorkerID"), rtInteger, AWorkerID), In(QStringLiteral("AFlag"), rtInteger, AFlag),
         In(QStringLiteral("ATitle"), rtString, ATitle), In(QStringLiteral("AContent"), rtString, AContent)});
    return rtl::VarToInt(Out(reply, kResult).Value);
}

// The default travels to the server as a variant, so the server decides what comes back for an
// absent parameter; "Result" is returned without conversion and keeps whatever type the server
// sent.
QVariant TOzyService_System_Proxy::GetParam(const QString& AParamName, const QVariant& ADefaultValue)
{
    const Reply reply =
        Call(QStringLiteral("GetParam"), {In(QStringLiteral("AParamName"), rtString, AParamName),
                                          In(QStringLiteral("ADefaultValue"), rtVariant, ADefaultValue)});
    return Out(reply, kResult).Value;
}

// Returns nothing and reads no output; only the call itself can fail.
void TOzyService_System_Proxy::WriteParam(const QString& AParamName, const QVariant& AParamValue)
{
    Call(QStringLiteral("WriteParam"), {In(QStringLiteral("AParamName"), rtString, AParamName),
                                        In(QStringLiteral("AParamValue"), rtVariant, AParamValue)});
}

// YMDFlag goes as an integer beside the two strings, and the number comes back as text through
// VarToStr.
QString TOzyService_System_Proxy::GetNextNumber(const QString& NumberName, const QString& NumberBits,
                                                int YMDFlag)
{
    const Reply reply =
        Call(QStringLiteral("GetNextNumber"), {In(QStringLiteral("NumberName"), rtString, NumberName),
                                               In(QStringLiteral("NumberBits"), rtString, NumberBits),
                                               In(QStringLiteral("YMDFlag"), rtInteger, YMDFlag)});
    return rtl::VarToStr(Out(reply, kResult).Value);
}

// The result is passed on unconverted, so a Null QVariant from the server reaches the caller as
// Null.
QVariant TOzyService_System_Proxy::GetFieldMaxValue(const QString& ATableName, const QString& AFieldName)
{
    const Reply reply =
        Call(QStringLiteral("GetFieldMaxValue"), {In(QStringLiteral("ATableName"), rtString, ATableName),
                                                  In(QStringLiteral("AFieldName"), rtString, AFieldName)});
    return Out(reply, kResult).Value;
}

// Like WriteParam, sends its strings and reads no output.
void TOzyService_System_Proxy::SelectOffice(const QString& OfficeID, const QString& OfficeName,
                                            const QString& OfficeUse)
{
    Call(QStringLiteral("SelectOffice"), {In(QStringLiteral("OfficeID"), rtString, OfficeID),
                                          In(QStringLiteral("OfficeName"), rtString, OfficeName),
                                          In(QStringLiteral("OfficeUse"), rtString, OfficeUse)});
}

// ---- TOzyService_Login_Proxy

TOzyService_Login_Proxy::TOzyService_Login_Proxy(TROMessage* AMessage, TROTransportChannel* AChannel)
    : TROProxy(ServiceNameOf, AMessage, AChannel)
{
}

// The login text is the only input; the server's answer is returned as a string.
QString TOzyService_Login_Proxy::Login(const QString& LoginText)
{
    const Reply reply = Call(QStringLiteral("Login"), {In(QStringLiteral("LoginText"), rtString, LoginText)});
    return rtl::VarToStr(Out(reply, kResult).Value);
}

void TOzyService_Login_Proxy::Logout()
{
    // An empty input list: the call carries only its method name.
    Call(QStringLiteral("Logout"), {});
}

// ---- TOzyService_Report_Proxy

TOzyService_Report_Proxy::TOzyService_Report_Proxy(TROMessage* AMessage, TROTransportChannel* AChannel)
    : TROProxy(ServiceNameOf, AMessage, AChannel)
{
}

// The names and values go as two separate rtArray parameters typed "StringArray", then the Flag as
// an integer; the rendered report comes back as bytes through VarToBytes.
QByteArray TOzyService_Report_Proxy::PrintReport(const QString& ReportName, const QStringList& ParamNames,
                                                 const QStringList& ParamValues, int Flag)
{
    const Reply reply =
        Call(QStringLiteral("PrintReport"),
             {In(QStringLiteral("ReportName"), rtString, ReportName),
              In(QStringLiteral("ParamNames"), rtArray, ParamNames, QStringLiteral("StringArray")),
              In(QStringLiteral("ParamValues"), rtArray, ParamValues, QStringLiteral("StringArray")),
              In(QStringLiteral("Flag"), rtInteger, Flag)});
    return rtl::VarToBytes(Out(reply, kResult).Value);
}

// ---- reaching the services

std::shared_ptr<IOzyService_System> GetOzyService_System(TROConnection* AConnection)
{
    return Get<IOzyService_System>(AConnection);
}

std::shared_ptr<IOzyService_Report> GetOzyService_Report(TROConnection* AConnection)
{
    return Get<IOzyService_Report>(AConnection);
}

// ---- unit start-up and shut-down

void InitializeOzyLibrary_Intf()
{
    // The twelve registrations follow the table's order; each Register looks its interface name up
    // in kServices by ID.
    Register<IOzyService_System, TOzyService_System_Proxy>();
    Register<IOzyService_Login, TOzyService_Login_Proxy>();
    Register<IOzyService_Clinic, TOzyService_Clinic_Proxy>();
    Register<IOzyService_Report, TOzyService_Report_Proxy>();
    Register<IOzyService_Medicine, TOzyService_Medicine_Proxy>();
    Register<IOzyService_Hosp, TOzyService_Hosp_Proxy>();
    Register<IOzyService_Base, TOzyService_Base_Proxy>();
    Register<IOzyService_YB, TOzyService_YB_Proxy>();
    Register<IOzyService_XNH, TOzyService_XNH_Proxy>();
    Register<IOzyService_Dict, TOzyService_Dict_Proxy>();
    Register<IOzyService_Extend, TOzyService_Extend_Proxy>();
    Register<IOzyService_Stat, TOzyService_Stat_Proxy>();
}

// Walks the same table and unregisters each proxy by interface ID, so the table and the Register
// calls have to name the same twelve interfaces.
void FinalizeOzyLibrary_Intf()
{
    for (const TOzyServiceEntry& e : kServices)
        UnregisterProxyClass(e.InterfaceID);
}
