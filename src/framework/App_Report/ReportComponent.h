#pragma once
// TReportComponent: the report the module prints (its name, template file, variables, data
// sets and prepared pages) with the module's settings: the preview's options, the print
// options and the defaults new templates get. No widgets: the preview and the printer are
// the views' business.

#include "platform/report/PreparedReport.h"
#include "platform/report/ReportRenderer.h"

#include <QObject>
#include <QString>

#include <utility>
#include <vector>

// The preview's buttons (flags).
enum TPreviewButton : int {
    pbPrint = 0x1,
    pbLoad = 0x2,
    pbSave = 0x4,
    pbExport = 0x8,
    pbZoom = 0x10,
    pbFind = 0x20,
    pbOutline = 0x40,
    pbPageSetup = 0x80,
    pbTools = 0x100,
    pbEdit = 0x200,
    pbNavigator = 0x400,
    pbExportMail = 0x800,
};

struct TReportPreviewOptions
{
    // Editing pages in the preview: off when created; the organizer turns it on for holders of
    // its access code. Kept as a setting only: there is no report designer, so no edit button.
    bool AllowEdit = false;
    int Buttons = pbPrint | pbLoad | pbSave | pbExport | pbZoom | pbFind | pbOutline | pbPageSetup | pbTools |
                  pbEdit | pbNavigator; // no e-mail
    bool OutlineVisible = true;
    double Zoom = 1;
};

// What a new template starts with (the designer's defaults; the template reader applies the
// same ones to what a template leaves out).
struct TReportDesignerDefaults
{
    QString ScriptLanguage = QStringLiteral("PascalScript");
    QString FontName = QStringLiteral("宋体");
    int FontSizePixels = 13;
    QString FontCharset = QStringLiteral("GB2312");
    double Margin = 10; // millimetres, all four sides
    int PaperSize = 9;  // A4
    bool Landscape = false;
    QString TemplateExtension = QStringLiteral("fr3");
};

class TReportComponent : public QObject
{
    Q_OBJECT
public:
    explicit TReportComponent(QObject* owner = nullptr);

    // The report's name: the print job's title and the default name of an export.
    QString ReportName() const { return m_reportName; }
    void SetReportName(const QString& value) { m_reportName = value; }
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString& value) { m_fileName = value; }
    QString ScriptLanguage() const { return m_scriptLanguage; }

    TReportPreviewOptions& PreviewOptions() { return m_previewOptions; }
    const TReportPreviewOptions& PreviewOptions() const { return m_previewOptions; }
    const TReportDesignerDefaults& DesignerDefaults() const { return m_designerDefaults; }

    // Variables by name, each an expression (a print parameter is a quoted string constant).
    using TVariableList = std::vector<std::pair<QString, QString>>;
    const TVariableList& Variables() const { return m_variables; }
    void SetVariable(const QString& name, const QString& expression);
    void ClearVariables() { m_variables.clear(); }

    const report::TReportDataSets& DataSets() const { return m_dataSets; }
    void AddDataSet(const QString& userName, da::TDADataTable* table);
    void ClearDataSets() { m_dataSets.clear(); }

    // The pages of the last print; the next print replaces them.
    const report::TPreparedReport& PreparedPages() const { return m_prepared; }
    void SetPreparedPages(report::TPreparedReport pages);

private:
    QString m_reportName;
    QString m_fileName;
    QString m_scriptLanguage = QStringLiteral("PascalScript");
    TReportPreviewOptions m_previewOptions;
    TReportDesignerDefaults m_designerDefaults;
    TVariableList m_variables;
    report::TReportDataSets m_dataSets;
    report::TPreparedReport m_prepared;
};
