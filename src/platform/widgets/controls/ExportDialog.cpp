/*
 * Builds the export dialog's filter text and caption from the suite texts, and turns the chosen
 * name into the file name and format to write. Execute asks through the modal seam. A cancel (an
 * empty name) returns false and leaves FileName, Format and XlsRenamed as they were. Otherwise
 * Resolve sets all three.
 */
#include "platform/widgets/controls/ExportDialog.h"

#include "platform/gui/SuiteTexts.h"
#include "platform/rtl/ui/ModalSeam.h"

#include <QFileInfo>

TExportDialog::TExportDialog()
{
    using gui::SuiteText;
    using gui::TSuiteText;
    m_filter = SuiteText(TSuiteText::ExportExcelFilter) + QStringLiteral("|*.xlsx|") +
               SuiteText(TSuiteText::ExportTextFilter) + QStringLiteral("|*.txt|") +
               SuiteText(TSuiteText::ExportHtmlFilter) + QStringLiteral("|*.html|") +
               SuiteText(TSuiteText::ExportXmlFilter) + QStringLiteral("|*.xml");
    m_title = SuiteText(TSuiteText::ExportCaption);
}

void TExportDialog::Resolve(const QString& chosen)
{
    QString name = chosen;
    gui::TExportFormat format = gui::TExportFormat::Excel;
    // A name whose extension gives no format gets the default extension and counts as Excel:
    // "report" becomes "report.xlsx".
    if (!gui::ExportFormatOfFile(name, format)) {
        name += u'.' + m_defaultExt;
        format = gui::TExportFormat::Excel;
    }
    const QString written = gui::ExportFileName(name, format);
    // True only when ExportFileName changed the name, for example ".xls" into ".xlsx".
    m_xlsRenamed = written != name;
    m_fileName = written;
    m_format = format;
}

bool TExportDialog::Execute()
{
    const QString chosen = rtl::ModalSeam::GetSaveFileName(m_title, m_fileName, rtl::ConvertFilter(m_filter));
    if (chosen.isEmpty())
        return false;
    Resolve(chosen);
    return true;
}
