/*
 * Keeps two lookups by logical or class name, both ignoring case. One is a mutex-guarded registry
 * of data classes. The other is a container of data definitions, each recording the connection,
 * service name, logical name, flag, class and create parameter of one logical table. A definition
 * either builds a fresh data object on each CreateData or hands out one shared object built on
 * first use. The container throws on an unknown or repeated logical name, and the global
 * DataContainer exists between InitializeApp_DAModel and FinalizeApp_DAModel.
 */
#include "framework/App_DAModel/DataContainer.h"

#include "platform/rtl/Exceptions.h"

#include <mutex>

TDataContainer* DataContainer = nullptr;
TDataConnection* DataConnection = nullptr;
std::shared_ptr<IDataExportWizard> DataExportWizard;
std::shared_ptr<IDataImportWizard> DataImportWizard;

namespace {

struct TDataClassRegistry
{
    std::mutex lock;
    std::vector<TCustomDataClass> classes;
};

// A function-local static is built on its first call, so RegisterDataClass works even when it is
// called from another unit's start-up code.
TDataClassRegistry& Registry()
{
    static TDataClassRegistry registry;
    return registry;
}

} // namespace

void RegisterDataClass(TCustomDataClass AClass)
{
    // A null class is dropped, because the name comparisons below dereference every stored entry.
    if (!AClass)
        return;
    TDataClassRegistry& r = Registry();
    std::lock_guard guard(r.lock);
    // Names match ignoring case, so registering "OrderData" after "orderdata" replaces the first
    // entry and the list keeps each name at most once.
    for (auto& c : r.classes)
        if (c->ClassName.compare(AClass->ClassName, Qt::CaseInsensitive) == 0) {
            c = AClass; // a later registration of the name replaces the earlier one
            return;
        }
    r.classes.push_back(AClass);
}

TCustomDataClass FindDataClass(const QString& AClassName)
{
    TDataClassRegistry& r = Registry();
    std::lock_guard guard(r.lock);
    for (TCustomDataClass c : r.classes)
        if (c->ClassName.compare(AClassName, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

// A null class falls back to TCustomData, which is how an unregistered class name passed to the
// string overload of RegisterData ends up as TCustomData.
TDataDefinition::TDataDefinition(TDataConnection* ADataConnection, const QString& AServiceName,
                                 const QString& ALogicalName, TCustomDataClass ADataClass, int AFlag,
                                 const QString& ACreateParam)
    : m_daClient(ADataConnection), m_serviceName(AServiceName), m_logicanName(ALogicalName), m_flag(AFlag),
      m_dataClass(ADataClass ? ADataClass : TCustomData::ClassOf<TCustomData>()), m_createParam(ACreateParam)
{
}

TDataDefinition::~TDataDefinition() = default;

TCustomData* TDataDefinition::CreateData(QObject* AOwner)
{
    // The unique_ptr frees the new object if SetCreateParam or reading the attributes throws
    // before the release at the end.
    std::unique_ptr<TCustomData> data(m_dataClass->Create(AOwner, m_daClient, m_serviceName, m_logicanName));
    data->SetCreateParam(m_createParam);
    bool ok = false;
    // A DictMaxRecords attribute of " 200 " trims and parses to 200 and caps the object at 200
    // records; "abc", "0" or "-5" leaves the class's own limit.
    const int dictMax =
        data->CustomAttributes().Values(QStringLiteral("DictMaxRecords")).trimmed().toInt(&ok);
    if (ok && dictMax > 0)
        data->SetMaxRecords(dictMax);
    return data.release(); // AOwner (when given) frees it with itself
}

TCustomData* TDataDefinition::CustomData()
{
    // Built once with no owner and held by the definition, so every Items call for a name returns
    // the same object, which lives as long as the definition.
    if (!m_customData)
        m_customData.reset(CreateData(nullptr));
    return m_customData.get();
}

TDataContainer::TDataContainer() = default;

TDataContainer::~TDataContainer() = default;

// A linear scan of the definitions; nullptr on a miss, which Definition turns into an exception
// and RegisterData treats as the name being free.
TDataDefinition* TDataContainer::Find(const QString& ALogicalName) const
{
    for (const auto& d : m_definitions)
        if (d->LogicanName().compare(ALogicalName, Qt::CaseInsensitive) == 0)
            return d.get();
    return nullptr;
}

TDataDefinition* TDataContainer::Definition(const QString& ALogicalName) const
{
    TDataDefinition* d = Find(ALogicalName);
    if (!d)
        throw rtl::Exception(QStringLiteral("没有找到公共数据:%1").arg(ALogicalName));
    return d;
}

void TDataContainer::RegisterData(TDataConnection* ADataConnection, const QString& AServiceName,
                                  const QString& ALogicalName, TCustomDataClass ADataClass, int AFlag,
                                  const QString& ACreateParam)
{
    // With "Customer" registered, registering "CUSTOMER" throws, because Find ignores case.
    if (Find(ALogicalName))
        throw rtl::Exception(QStringLiteral("重复定义逻辑数据:%1").arg(ALogicalName));
    m_definitions.push_back(std::make_unique<TDataDefinition>(ADataConnection, AServiceName, ALogicalName,
                                                              ADataClass, AFlag, ACreateParam));
}

void TDataContainer::RegisterData(TDataConnection* ADataConnection, const QString& AServiceName,
                                  const QString& ALogicalName, int AFlag, const QString& ACreateParam)
{
    RegisterData(ADataConnection, AServiceName, ALogicalName, TCustomData::ClassOf<TCustomData>(), AFlag,
                 ACreateParam);
}

void TDataContainer::RegisterData(TDataConnection* ADataConnection, const QString& AServiceName,
                                  const QString& ALogicalName, const QString& ADataClassName, int AFlag,
                                  const QString& ACreateParam)
{
    RegisterData(ADataConnection, AServiceName, ALogicalName, FindDataClass(ADataClassName), AFlag,
                 ACreateParam);
}

TCustomData* TDataContainer::CreateData(QObject* AOwner, const QString& ALogicalName)
{
    return Definition(ALogicalName)->CreateData(AOwner);
}

TCustomData* TDataContainer::Items(const QString& ALogicalName)
{
    return Definition(ALogicalName)->CustomData();
}

TDataDefinition* TDataContainer::ItemsByIndex(int AIndex) const
{
    // With three definitions, index 3 or -1 throws; the size_t cast happens only after this check.
    if (AIndex < 0 || AIndex >= Count())
        throw rtl::Exception(QStringLiteral("公共数据索引超出范围"));
    return m_definitions[std::size_t(AIndex)].get();
}

da::TDADataSource* TDataContainer::GetSource(const QString& ALogicalName)
{
    TCustomData* data = Items(ALogicalName);
    // Open is called on every request, before the shared object's source is returned.
    data->Open();
    return data->Source();
}

void InitializeApp_DAModel()
{
    // A second call keeps the existing container and its definitions.
    if (!DataContainer)
        DataContainer = new TDataContainer();
}

void FinalizeApp_DAModel()
{
    // Deleting the container also destroys each definition's shared data object; the reset lets
    // InitializeApp_DAModel build a new one.
    delete DataContainer;
    DataContainer = nullptr;
}
