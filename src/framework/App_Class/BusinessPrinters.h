#pragma once
// TBusinessPrinters: one printer name per business kind (registration forms, invoices,
// bottle labels ...) for this workstation, kept in AppCore's local settings, section
// "BusinessPrinters". The first kind is always "默认打印机"; an empty printer is the default one.
// The modules register their kinds at start-up and ask for a kind's printer when they print.

#include "platform/rtl/Strings.h"

#include <QString>

class TBusinessPrinters
{
public:
    TBusinessPrinters();
    // Writes the choices back (SaveToSettings).
    ~TBusinessPrinters();
    TBusinessPrinters(const TBusinessPrinters&) = delete;
    TBusinessPrinters& operator=(const TBusinessPrinters&) = delete;

    // "kind=printer" lines in registration order.
    rtl::TStringList& Printers() { return m_printers; }
    const rtl::TStringList& Printers() const { return m_printers; }

    // Adds the kind with the printer the settings hold for it (empty when none); a kind
    // already registered is left as it is.
    void RegisterBusinessPrinter(const QString& BusinessName);
    // Empty for an unregistered kind or an unassigned printer.
    QString GetBusinessPrinter(const QString& BusinessName) const;
    void SetBusinessPrinter(const QString& BusinessName, const QString& PrinterName);

    // Replaces the section with exactly the registered kinds (empty printers included), so
    // kinds no longer registered disappear. Nothing without an application core.
    void SaveToSettings() const;

private:
    rtl::TStringList m_printers;
};

// The name of the first kind.
QString DefaultBusinessPrinterKind();

// Made when the unit starts (InitializeBusinessPrinters), freed (and written back) when it ends.
extern TBusinessPrinters* BusinessPrinters;
void InitializeBusinessPrinters();
void FinalizeBusinessPrinters();
