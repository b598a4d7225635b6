#pragma once
// An application core (for its log) and a view-builder module, with a small table whose
// fields take the attribute lines of each case.

#include "tests/framework/App_Common/CoreFixture.h"
#include "tests/support/QtPrinters.h"

#include "framework/App_Common/Logger.h"
#include "framework/App_DevExpress/views/DevExpressModule.h"
#include "framework/App_DevExpress/views/EditRepository.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"

#include <memory>
#include <ostream>

// Readable values in failure messages.
inline void PrintTo(const QVariant& value, std::ostream* os)
{
    *os << (value.isValid() ? value.typeName() : "invalid") << '(' << value.toString().toStdString() << ')';
}

class PropertiesFixture : public CoreFixture
{
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        MakeCore();
        m_module = std::make_unique<TDevExpressModule>();
        m_table = std::make_unique<da::TDADataTable>();
        m_table->SetLogicalName(QStringLiteral("Patient"));
    }
    void TearDown() override
    {
        m_table.reset();
        m_module.reset();
        CoreFixture::TearDown();
    }

    // A new field of the table carrying the attribute lines.
    da::TDAField* AddField(da::TDADataType type, const QStringList& attributes)
    {
        da::TDAField* field = m_table->AddField(QStringLiteral("F%1").arg(m_table->FieldCount()), type,
                                                type == da::TDADataType::datString ? 40 : 0);
        field->CustomAttributes().SetLines(attributes);
        return field;
    }

    // A copy of the repository properties of the field's "Properties" kind, built as a grid
    // column builds its editor.
    std::unique_ptr<TcxCustomEditProperties> BuildForField(da::TDAField* field)
    {
        std::unique_ptr<TcxCustomEditProperties> properties =
            m_module->GetProperties(field->CustomAttributes().Values(QStringLiteral("Properties")))->Clone();
        m_module->BuildProperties(nullptr, properties.get(), field, nullptr);
        return properties;
    }

    int LogCount() const
    {
        TLogger* logger = m_core->Logger();
        QMutexLocker locker(&logger->LogCriticalSection());
        return logger->LogList().Count();
    }
    QString LastLogText() const { return m_core->Logger()->Text(); }

    std::unique_ptr<TDevExpressModule> m_module;
    std::unique_ptr<da::TDADataTable> m_table;
};
