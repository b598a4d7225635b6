/*
 * Keeps one printer per business kind as "kind=printer" lines in a string list, filled from the
 * settings section as kinds register and written back whole when the object is freed. The
 * constructor registers the default kind while the list is empty, so it starts as the first line.
 * Lookups go by name, so an unknown kind reads as empty and setting it does nothing.
 */
#include "framework/App_Class/BusinessPrinters.h"

#include "framework/App_Common/AppCore.h"
#include "framework/App_Common/Logger.h"

#include "platform/rtl/IniFile.h"

namespace {

const QString kSection = QStringLiteral("BusinessPrinters");

} // namespace

// The shared instance; null before InitializeBusinessPrinters and again after
// FinalizeBusinessPrinters.
TBusinessPrinters* BusinessPrinters = nullptr;

QString DefaultBusinessPrinterKind()
{
    return QStringLiteral("默认打印机");
}

TBusinessPrinters::TBusinessPrinters()
{
    RegisterBusinessPrinter(DefaultBusinessPrinterKind());
}

TBusinessPrinters::~TBusinessPrinters()
{
    try {
        SaveToSettings();
    } catch (const std::exception& e) {
        // A destructor must not throw; the log keeps the reason the choices were lost.
        if (AppCore && AppCore->Logger())
            AppCore->Logger()->Write(
                QStringLiteral("业务打印机设置保存失败: %1").arg(QString::fromUtf8(e.what())), mtError, 0);
    }
}

void TBusinessPrinters::RegisterBusinessPrinter(const QString& BusinessName)
{
    // Registering a kind twice keeps the printer already held in memory rather than rereading the
    // settings.
    if (m_printers.IndexOfName(BusinessName) >= 0)
        return;
    QString printer;
    if (AppCore && AppCore->IniFile())
        printer = AppCore->IniFile()->ReadString(kSection, BusinessName, QString());
    // The line is added even with an empty printer, so the kind can be looked up and is saved
    // later.
    m_printers.Add(BusinessName + QLatin1Char('=') + printer);
}

QString TBusinessPrinters::GetBusinessPrinter(const QString& BusinessName) const
{
    const int index = m_printers.IndexOfName(BusinessName);
    return index < 0 ? QString() : m_printers.ValueFromIndex(index);
}

void TBusinessPrinters::SetBusinessPrinter(const QString& BusinessName, const QString& PrinterName)
{
    const int index = m_printers.IndexOfName(BusinessName);
    // Not SetValueFromIndex: an empty value would delete the line instead of clearing it.
    if (index >= 0)
        m_printers.SetStrings(index, BusinessName + QLatin1Char('=') + PrinterName);
}

void TBusinessPrinters::SaveToSettings() const
{
    rtl::TIniFile* ini = AppCore ? AppCore->IniFile() : nullptr;
    if (!ini)
        return;
    // One write of the whole section, so a crash between keys cannot leave half of it.
    ini->BeginUpdate();
    struct EndUpdate
    {
        rtl::TIniFile* ini;
        ~EndUpdate() { ini->EndUpdate(); }
    } end{ini};
    ini->EraseSection(kSection);
    for (int i = 0; i < m_printers.Count(); ++i)
        ini->WriteString(kSection, m_printers.Names(i), m_printers.ValueFromIndex(i));
}

void InitializeBusinessPrinters()
{
    // A second call keeps the first instance and its choices.
    if (!BusinessPrinters)
        BusinessPrinters = new TBusinessPrinters();
}

void FinalizeBusinessPrinters()
{
    delete BusinessPrinters;
    // Resetting the pointer makes a second FinalizeBusinessPrinters call a harmless delete of
    // null.
    BusinessPrinters = nullptr;
}
