#pragma once
// The client's data-service object for "OzyService_System": business settings read by name
// with a default, the server's clock and operator sign pictures saved to local files. Also the
// system tables' registration hook, which the organizer calls; the unit has no start-up work.

#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataService.h"

#include "platform/rtl/Variant.h"

#include <QDateTime>

class TDataContainer;

// The parameter table "Sys_Param" of "OzyService_System" over OzyConnection: "ParamName" is
// the key, "ParamValue" the value as text.
class TSysDataParam : public TCustomData
{
    Q_OBJECT
public:
    explicit TSysDataParam(QObject* AOwner);
    // The form the data container's class registry makes (the definition's table).
    TSysDataParam(QObject* AOwner, TDataConnection* ADataConnection, const QString& AServiceName,
                  const QString& ALogicalName);
};

// Reopens AData with "ParamName" = AParamName (one request on every call, nothing cached).
// No row: ADefault unchanged, with its own type. A row: its "ParamValue" as text, whatever the
// default's type; an empty value stays empty.
rtl::Variant ReadParamValue(TCustomData* AData, const QString& AParamName, const rtl::Variant& ADefault);

// A parameter value as a flag: a number is true when not 0, "True" and "False" in any letter
// case; any other text (as "yes") raises EVariantTypeCastError.
bool SysParamAsBoolean(const rtl::Variant& AValue);
// A parameter value as a counter; a text that is no integer raises EVariantTypeCastError.
int SysParamAsInteger(const rtl::Variant& AValue);

class TOzySysService : public TCustomDataService
{
    Q_OBJECT
public:
    TOzySysService(const QString& AServiceName, TDataConnection* ADataConnection);
    // Clears OzySysService when it is this object.
    ~TOzySysService() override;

    // ReadParamValue on the parameter data, made on first use and reused.
    rtl::Variant GetSysParam(const QString& AParamName, const rtl::Variant& ADefault);
    // The readers the modules use for flags and counters (the default when there is no row).
    bool GetSysParamAsBoolean(const QString& AParamName, bool ADefault);
    int GetSysParamAsInteger(const QString& AParamName, int ADefault);
    // nullptr until the first GetSysParam.
    TSysDataParam* ParamData() const { return m_paramData; }

    // Runs "Pro_SYS_GetServerTime" with "ServerTime" = the client's clock and answers its
    // output "ServerTime", which it also keeps. Failures propagate.
    QDateTime GetServerTime();
    // The answer of the last GetServerTime (invalid before the first).
    QDateTime ServerTime() const { return m_serverTime; }

    // Saves the "Photo" of the operator's "Sys_OpSign" row, bytes unchanged, to AFileName
    // (the caller builds the path and its folder). Written through a temporary file renamed on
    // success; with no row, a null picture or a failing query nothing is written and an older
    // file stays.
    void LoadOpSign(const QString& AOpID, const QString& AFileName);

private:
    TSysDataParam* m_paramData = nullptr; // a child of this object
    QDateTime m_serverTime;
};

// Set by the organizer when it makes the data-service objects.
extern TOzySysService* OzySysService;

// The seventeen system tables of "OzyService_System" in AContainer, Flag 0, no create
// parameter, over OzyConnection, each with its data class (SystemData.h). A second call
// raises the container's duplicate-name error at the first table. The operations hook,
// RegisterSystemOperations, lives with the views (views/SystemViews.h).
void RegisterSystemData(TDataContainer* AContainer);
