#pragma once
// The data container: the logical tables the modules register at start-up (which service
// serves each and which data class handles it), private data objects made from them, and
// one shared data object per logical name for dictionaries, lookups and pop-up editors.

#include "framework/App_DAModel/CustomData.h"

#include <memory>
#include <vector>

class TDataConnection;

// The registry of data classes by name, so that a definition can name its class as text.
void RegisterDataClass(TCustomDataClass AClass);
// nullptr when no class of that name (ignoring case) is registered.
TCustomDataClass FindDataClass(const QString& AClassName);

class TDataDefinition
{
public:
    TDataDefinition(TDataConnection* ADataConnection, const QString& AServiceName,
                    const QString& ALogicalName, TCustomDataClass ADataClass, int AFlag,
                    const QString& ACreateParam);
    ~TDataDefinition();

    TDataConnection* DAClient() const { return m_daClient; }
    QString ServiceName() const { return m_serviceName; }
    QString LogicanName() const { return m_logicanName; }
    int Flag() const { return m_flag; }
    TCustomData* CustomData();
    TCustomDataClass DataClass() const { return m_dataClass; }
    rtl::Variant CreateParam() const { return m_createParam; }

    // A new data object, owned by AOwner (the caller's when nullptr).
    TCustomData* CreateData(QObject* AOwner);

private:
    TDataConnection* m_daClient;
    QString m_serviceName;
    QString m_logicanName;
    int m_flag;
    std::unique_ptr<TCustomData> m_customData;
    TCustomDataClass m_dataClass;
    rtl::Variant m_createParam;
};

class TDataContainer
{
public:
    TDataContainer();
    ~TDataContainer();

    // Raises "重复定义逻辑数据:%s" for a logical name registered already (ignoring case).
    void RegisterData(TDataConnection* ADataConnection, const QString& AServiceName,
                      const QString& ALogicalName, TCustomDataClass ADataClass, int AFlag,
                      const QString& ACreateParam);
    void RegisterData(TDataConnection* ADataConnection, const QString& AServiceName,
                      const QString& ALogicalName, int AFlag, const QString& ACreateParam);
    // A class name that is not registered gives TCustomData.
    void RegisterData(TDataConnection* ADataConnection, const QString& AServiceName,
                      const QString& ALogicalName, const QString& ADataClassName, int AFlag,
                      const QString& ACreateParam);

    // An unregistered name raises "没有找到公共数据:%s".
    TCustomData* CreateData(QObject* AOwner, const QString& ALogicalName);
    TCustomData* Items(const QString& ALogicalName);
    TCustomData* operator[](const QString& ALogicalName) { return Items(ALogicalName); }
    // Raises "公共数据索引超出范围" outside 0 to Count - 1.
    TDataDefinition* ItemsByIndex(int AIndex) const;
    int Count() const { return int(m_definitions.size()); }
    da::TDADataSource* GetSource(const QString& ALogicalName);

private:
    TDataDefinition* Find(const QString& ALogicalName) const;
    TDataDefinition* Definition(const QString& ALogicalName) const;

    std::vector<std::unique_ptr<TDataDefinition>> m_definitions;
};

// What scripts may set for the data views to call; the client sets neither.
class IDataExportWizard
{
public:
    virtual ~IDataExportWizard() = default;
    virtual void ExportData(da::TDADataTable* ADataSet, const QString& AExportFields) = 0;
};

class IDataImportWizard
{
public:
    virtual ~IDataImportWizard() = default;
    virtual void ImportData(da::TDADataTable* ADataSet, const QString& AImportFields,
                            const QString& AKeyColumns) = 0;
};

extern TDataContainer* DataContainer;
// The framework's default connection; the shell sets it.
extern TDataConnection* DataConnection;
extern std::shared_ptr<IDataExportWizard> DataExportWizard;
extern std::shared_ptr<IDataImportWizard> DataImportWizard;

// Unit start-up and shut-down of App_DAModel: create and free DataContainer.
void InitializeApp_DAModel();
void FinalizeApp_DAModel();
