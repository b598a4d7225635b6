#pragma once
// A connection whose services get fake adapters over one small schema, an application core
// (so logged errors can be read back) and a fresh data container.

#include "framework/App_Common/Logger.h"
#include "framework/App_DAModel/CustomData.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/DataService.h"
#include "tests/framework/App_Common/CoreFixture.h"
#include "tests/framework/App_DAModel/FakeDataAdapter.h"
#include "tests/support/QtPrinters.h"

#include <ostream>

// Failure messages show texts as text.

class DataFixture : public CoreFixture
{
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        MakeCore();
        m_savedContainer = DataContainer;
        m_container = std::make_unique<TDataContainer>();
        DataContainer = m_container.get();
        connection.AdapterFactory = [this](TCustomDataService& service) {
            auto adapter = std::make_unique<fake::TFakeDataAdapter>();
            adapter->schema = schema;
            adapter->rows = rows;
            adapters[service.ServiceName()] = adapter.get();
            return adapter;
        };
    }
    void TearDown() override
    {
        m_container.reset();
        DataContainer = m_savedContainer;
        CoreFixture::TearDown();
    }

    // A remote data object of the service "S" (its adapter is made on first use).
    std::unique_ptr<TCustomData> Data(const QString& logicalName)
    {
        return std::make_unique<TCustomData>(nullptr, &connection, QStringLiteral("S"), logicalName);
    }
    fake::TFakeDataAdapter* Adapter(const QString& service = QStringLiteral("S"))
    {
        return adapters[service];
    }
    QString LastLogText() const { return AppCore->Logger()->Text(); }

    da::TDASchema schema;
    std::map<QString, std::vector<QVector<rtl::Variant>>> rows;
    TDataConnection connection{nullptr, QString()};
    std::map<QString, fake::TFakeDataAdapter*> adapters;

private:
    std::unique_ptr<TDataContainer> m_container;
    TDataContainer* m_savedContainer = nullptr;
};
