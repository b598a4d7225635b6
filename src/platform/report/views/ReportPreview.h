#pragma once
// The preview window of a prepared report: page navigation, zoom (fit width, whole page),
// find text, print, export, and loading and saving prepared reports. Its dialogs go through
// the modal seam.

#include "platform/report/PreparedReport.h"

#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;

namespace report {

class TPreviewPage;
class TPrinterList;

// The preview's groups of tool buttons.
enum class TPreviewTool { Print, Export, Load, Save, Navigator, Zoom, Find };

class TReportPreview : public QWidget
{
    Q_OBJECT
public:
    explicit TReportPreview(QWidget* parent = nullptr);

    void SetReport(TPreparedReport report);
    const TPreparedReport& Report() const { return m_report; }

    int PageIndex() const { return m_page; } // 0-based
    void SetPageIndex(int index);
    void FirstPage() { SetPageIndex(0); }
    void PriorPage() { SetPageIndex(m_page - 1); }
    void NextPage() { SetPageIndex(m_page + 1); }
    void LastPage() { SetPageIndex(m_report.PageCount() - 1); }

    double Zoom() const { return m_zoom; } // 1 is the paper's size at the screen's resolution
    void SetZoom(double zoom);
    void ZoomIn() { SetZoom(m_zoom * 1.25); }
    void ZoomOut() { SetZoom(m_zoom / 1.25); }
    void FitWidth();
    void FitWholePage();

    // Finds the next text run containing text (ignoring case) after the current match, from
    // the current page on, wrapping to the first page; shows its page. False when none has it.
    bool FindText(const QString& text);
    QRectF FoundBounds() const { return m_found; } // millimetres on the current page

    void SetToolVisible(TPreviewTool tool, bool visible);
    bool ToolVisible(TPreviewTool tool) const;

    // The printers to choose from; the system's (SystemPrinters) unless set.
    void SetPrinterList(std::shared_ptr<TPrinterList> printers);
    // The printer is chosen by name (ignoring case); the list's default one when it is unknown.
    void SetPrinterName(const QString& name) { m_printerName = name; }
    QString PrinterName() const { return m_printerName; }
    // Prints on the chosen printer, after the print dialog when showDialog (through the modal
    // seam). A report without pages, or a cancelled dialog, prints nothing and signals nothing;
    // EReportError when no printer is installed. True when the pages went to the printer.
    bool Print(bool showDialog = true);
    // Export by the file's extension: pdf, png, jpg, tif, csv, txt, html, xlsx.
    void ExportTo(const QString& fileName);
    // Prepared reports in the stream format (".ozr").
    void SaveToFile(const QString& fileName) const;
    void LoadFromFile(const QString& fileName);

Q_SIGNALS:
    void PageChanged(int index);
    void Printed();

private:
    void Export();
    void Save();
    void Load();
    void Guarded(const QString& caption, const std::function<void()>& action);
    void UpdateView();

    TPreparedReport m_report;
    int m_page = 0;
    double m_zoom = 1;
    int m_foundPage = -1;
    int m_foundItem = -1;
    QRectF m_found;
    QString m_printerName;
    std::shared_ptr<TPrinterList> m_printers;
    std::vector<std::pair<TPreviewTool, QAction*>> m_tools;
    QScrollArea* m_scroll = nullptr;
    TPreviewPage* m_view = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_pageCount = nullptr;
    QLineEdit* m_find = nullptr;
};

} // namespace report
