/*
 * Shows a prepared report in a widget with a toolbar for printing, export, opening and saving
 * prepared reports, page navigation, zoom and text search. TReportPreview holds the report, the
 * current page index, the zoom and the last search hit. TPreviewPage, inside a scroll area, reads
 * that state back through accessors to paint one page. Each change to the state ends in
 * UpdateView, which resizes the page widget and syncs the page spin box without feeding its signal
 * back. Toolbar actions are stored by tool kind so that each group can be shown or hidden as one,
 * and file actions run through Guarded so report errors become message boxes.
 */
#include "platform/report/views/ReportPreview.h"

#include "platform/report/ReportExport.h"
#include "platform/report/ReportTemplate.h"
#include "platform/report/views/ReportPrinters.h"
#include "platform/report/views/ReportPrinting.h"
#include "platform/rtl/ui/ModalSeam.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

namespace report {

// Paints the current page at the preview's zoom, with the found text marked.
class TPreviewPage : public QWidget
{
    Q_OBJECT
public:
    // The preview is both parent and source of state; the page widget keeps no copy of the report.
    explicit TPreviewPage(TReportPreview* preview) : QWidget(preview), m_preview(preview) {}

    // Converts millimetres to screen pixels: at zoom 1 and 96 dpi this is 96/25.4 ≈ 3.78, so a 210
    // mm page is about 793 px wide.
    double PixelsPerMm() const { return m_preview->Zoom() * logicalDpiX() / 25.4; }

    QSize PageSize() const
    {
        const TPreparedReport& r = m_preview->Report();
        if (r.PageCount() == 0)
            return QSize(0, 0);
        const TPreparedPage& p = r.Pages[std::size_t(m_preview->PageIndex())];
        // Sizes are truncated to whole pixels and follow the current page, since pages of one
        // report may differ in size.
        return QSize(int(p.Width * PixelsPerMm()), int(p.Height * PixelsPerMm()));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Dark));
        const TPreparedReport& r = m_preview->Report();
        if (r.PageCount() == 0)
            return;
        const QSize size = PageSize();
        // Centres the page horizontally and keeps a fixed top margin; the widget is at least as
        // wide as the viewport, so centring also works when the page is narrower.
        const QPoint origin((width() - size.width()) / 2, Margin);
        // A translucent black rectangle offset by 3 px under the white page draws its shadow.
        painter.fillRect(QRect(origin + QPoint(3, 3), size), QColor(0, 0, 0, 80));
        painter.fillRect(QRect(origin, size), Qt::white);
        // After the translation, painting and the highlight use page coordinates in pixels, with
        // the page's top left at 0,0.
        painter.translate(origin);
        PaintPage(painter, r, m_preview->PageIndex(), PixelsPerMm());
        // The hit bounds are stored in millimetres and scaled here by the same factor as the page.
        const QRectF found = m_preview->FoundBounds();
        if (!found.isNull()) {
            const double k = PixelsPerMm();
            painter.fillRect(QRectF(found.x() * k, found.y() * k, found.width() * k, found.height() * k),
                             QColor(255, 200, 0, 90));
        }
    }

public:
    // Pixel gap around the page, also used by the zoom fitting and UpdateView so their sizes
    // agree.
    static constexpr int Margin = 12;

private:
    TReportPreview* m_preview;
};

TReportPreview::TReportPreview(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    layout->addWidget(bar);
    // Records each action under its tool kind; separators are recorded too, so hiding a group
    // hides its separator with it.
    auto tool = [&](TPreviewTool kind, QAction* action) {
        m_tools.emplace_back(kind, action);
        return action;
    };
    tool(TPreviewTool::Print,
         bar->addAction(tr("打印"), this, [this] { Guarded(tr("打印"), [this] { Print(true); }); }));
    tool(TPreviewTool::Export, bar->addAction(tr("导出"), this, [this] { Export(); }));
    tool(TPreviewTool::Load, bar->addAction(tr("打开"), this, [this] { Load(); }));
    tool(TPreviewTool::Save, bar->addAction(tr("保存"), this, [this] { Save(); }));
    tool(TPreviewTool::Navigator, bar->addSeparator());
    tool(TPreviewTool::Navigator, bar->addAction(tr("首页"), this, &TReportPreview::FirstPage));
    tool(TPreviewTool::Navigator, bar->addAction(tr("上页"), this, &TReportPreview::PriorPage));
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setMinimum(1);
    tool(TPreviewTool::Navigator, bar->addWidget(m_pageBox));
    m_pageCount = new QLabel(bar);
    tool(TPreviewTool::Navigator, bar->addWidget(m_pageCount));
    // Spin box values count from 1 and page indices from 0; UpdateView blocks this signal while it
    // sets the value, so the two do not loop.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) { SetPageIndex(v - 1); });
    tool(TPreviewTool::Navigator, bar->addAction(tr("下页"), this, &TReportPreview::NextPage));
    tool(TPreviewTool::Navigator, bar->addAction(tr("末页"), this, &TReportPreview::LastPage));
    tool(TPreviewTool::Zoom, bar->addSeparator());
    tool(TPreviewTool::Zoom, bar->addAction(tr("放大"), this, &TReportPreview::ZoomIn));
    tool(TPreviewTool::Zoom, bar->addAction(tr("缩小"), this, &TReportPreview::ZoomOut));
    tool(TPreviewTool::Zoom, bar->addAction(tr("页宽"), this, &TReportPreview::FitWidth));
    tool(TPreviewTool::Zoom, bar->addAction(tr("整页"), this, &TReportPreview::FitWholePage));
    tool(TPreviewTool::Find, bar->addSeparator());
    m_find = new QLineEdit(bar);
    m_find->setPlaceholderText(tr("查找"));
    m_find->setMaximumWidth(160);
    tool(TPreviewTool::Find, bar->addWidget(m_find));
    connect(m_find, &QLineEdit::returnPressed, this, [this] { FindText(m_find->text()); });
    m_scroll = new QScrollArea(this);
    m_view = new TPreviewPage(this);
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter);
    layout->addWidget(m_scroll);
    // The system printers are used until SetPrinterList gives another list.
    m_printers = SystemPrinters();
    // Brings the empty view and the spin box into a consistent state before any report is set.
    UpdateView();
}

void TReportPreview::SetToolVisible(TPreviewTool tool, bool visible)
{
    for (auto& [kind, action] : m_tools)
        if (kind == tool)
            action->setVisible(visible);
}

// Reports the first action of that kind; a kind with no actions counts as hidden.
bool TReportPreview::ToolVisible(TPreviewTool tool) const
{
    for (const auto& [kind, action] : m_tools)
        if (kind == tool)
            return action->isVisible();
    return false;
}

void TReportPreview::SetPrinterList(std::shared_ptr<TPrinterList> printers)
{
    // A null list restores the system printers, so m_printers is never left null.
    m_printers = printers ? std::move(printers) : SystemPrinters();
}

// Starts at the first page and forgets any search hit, and emits PageChanged even when the page
// index was already 0.
void TReportPreview::SetReport(TPreparedReport report)
{
    m_report = std::move(report);
    m_page = 0;
    m_foundPage = m_foundItem = -1;
    m_found = QRectF();
    UpdateView();
    Q_EMIT PageChanged(m_page);
}

void TReportPreview::SetPageIndex(int index)
{
    // Clamps into range; for an empty report the only index is 0. An index that ends up equal to
    // the current page changes nothing and emits nothing.
    index = std::clamp(index, 0, std::max(0, m_report.PageCount() - 1));
    if (index == m_page)
        return;
    m_page = index;
    // The highlight is hidden when leaving the page of the hit, but m_foundPage and m_foundItem
    // stay, so searching again from that page continues after the old hit.
    if (m_foundPage != m_page)
        m_found = QRectF();
    UpdateView();
    Q_EMIT PageChanged(m_page);
}

void TReportPreview::SetZoom(double zoom)
{
    // Zoom is kept between 10% and 800%, which also bounds the fit results.
    m_zoom = std::clamp(zoom, 0.1, 8.0);
    UpdateView();
}

void TReportPreview::FitWidth()
{
    if (m_report.PageCount() == 0)
        return;
    // Zoom 1 width in pixels is the page width times dpi over 25.4; e.g. an 818 px viewport leaves
    // 794 px, and an A4 page at 96 dpi is 793.7 px, giving a zoom of about 1.0.
    const double available = m_scroll->viewport()->width() - 2 * TPreviewPage::Margin;
    SetZoom(available / (m_report.Pages[std::size_t(m_page)].Width * m_view->logicalDpiX() / 25.4));
}

void TReportPreview::FitWholePage()
{
    if (m_report.PageCount() == 0)
        return;
    const TPreparedPage& p = m_report.Pages[std::size_t(m_page)];
    const double k = m_view->logicalDpiX() / 25.4;
    const double w = (m_scroll->viewport()->width() - 2 * TPreviewPage::Margin) / (p.Width * k);
    const double h = (m_scroll->viewport()->height() - 2 * TPreviewPage::Margin) / (p.Height * k);
    // The smaller of the two ratios is the one that fits both width and height in the viewport.
    SetZoom(std::min(w, h));
}

bool TReportPreview::FindText(const QString& text)
{
    if (text.isEmpty() || m_report.PageCount() == 0)
        return false;
    const int pages = m_report.PageCount();
    int page = m_foundPage == m_page ? m_page : m_page;
    // Continuing on the page of the last hit starts one item past it; otherwise the search starts
    // at the first item of the current page.
    int item = m_foundPage == m_page ? m_foundItem + 1 : 0;
    // Runs pages + 1 passes so that, after wrapping round, the start page is searched again from
    // item 0 and hits before the start point are found.
    for (int step = 0; step <= pages; ++step) {
        const auto& items = m_report.Pages[std::size_t(page)].Items;
        for (; item < int(items.size()); ++item)
            if (items[std::size_t(item)].Kind == TPrimitiveKind::Text &&
                items[std::size_t(item)].Text.contains(text, Qt::CaseInsensitive)) {
                m_foundPage = page;
                m_foundItem = item;
                m_found = items[std::size_t(item)].Bounds;
                // PageChanged is emitted only when the hit moves the view to another page.
                if (page != m_page) {
                    m_page = page;
                    Q_EMIT PageChanged(m_page);
                }
                UpdateView();
                return true;
            }
        page = (page + 1) % pages;
        item = 0;
    }
    // A search that finds nothing clears the highlight and the position, so the next search starts
    // again on the current page.
    m_found = QRectF();
    m_foundPage = m_foundItem = -1;
    UpdateView();
    return false;
}

bool TReportPreview::Print(bool showDialog)
{
    if (m_report.PageCount() == 0)
        return false;
    const QStringList installed = m_printers->PrinterNames();
    QString name;
    // Prefers the printer set by name, then the default, matching names case-insensitively; the
    // first installed printer is the last choice.
    for (const QString& wanted : {m_printerName.trimmed(), m_printers->DefaultPrinterName()})
        for (const QString& candidate : installed)
            if (name.isEmpty() && !wanted.isEmpty() && candidate.compare(wanted, Qt::CaseInsensitive) == 0)
                name = candidate;
    if (name.isEmpty() && !installed.isEmpty())
        name = installed.first();
    if (name.isEmpty())
        throw EReportError(NoPrinterMessage(m_report.Name));
    QPrinter printer(QPrinter::HighResolution);
    m_printers->Prepare(printer, name, m_report.Name);
    if (showDialog) {
        QPrintDialog dialog(&printer, this);
        // The dialog offers pages from 1 to the page count.
        dialog.setMinMax(1, std::max(1, m_report.PageCount()));
        // A cancelled dialog prints nothing and emits no Printed signal.
        if (rtl::ModalSeam::ExecDialog(dialog) != QDialog::Accepted)
            return false;
    }
    // Passes the page range as the printer holds it after the dialog or without one.
    PrintPreparedReport(m_report, printer, printer.fromPage(), printer.toPage());
    Q_EMIT Printed();
    return true;
}

void TReportPreview::ExportTo(const QString& fileName)
{
    // The suffix is lower-cased first, so "Sales.PDF" exports as PDF; an unlisted suffix throws a
    // message naming the file.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("pdf"))
        ExportPdf(m_report, fileName);
    else if (ext == QLatin1String("png"))
        ExportImages(m_report, fileName, "PNG");
    else if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        ExportImages(m_report, fileName, "JPEG");
    else if (ext == QLatin1String("tif") || ext == QLatin1String("tiff"))
        ExportImages(m_report, fileName, "TIFF");
    else if (ext == QLatin1String("csv"))
        ExportCsv(m_report, fileName);
    else if (ext == QLatin1String("txt"))
        ExportText(m_report, fileName);
    else if (ext == QLatin1String("html") || ext == QLatin1String("htm"))
        ExportHtml(m_report, fileName);
    else if (ext == QLatin1String("xlsx"))
        ExportXlsx(m_report, fileName);
    else
        throw EReportError(
            QStringLiteral("不能导出为“%1”：请用扩展名 .pdf、.png、.jpg、.tif、.csv、.txt、.html 或 .xlsx")
                .arg(QFileInfo(fileName).fileName()));
}

void TReportPreview::SaveToFile(const QString& fileName) const
{
    QFile file(fileName);
    // Fails both when the file cannot be opened and when the write reports an error.
    if (!file.open(QIODevice::WriteOnly) || file.write(m_report.SaveToBytes()) < 0)
        throw EReportError(QStringLiteral("report %1 cannot be saved to %2").arg(m_report.Name, fileName));
}

void TReportPreview::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EReportError(QStringLiteral("prepared report %1 cannot be opened").arg(fileName));
    // Goes through SetReport, so a loaded report opens at its first page with no search hit.
    SetReport(TPreparedReport::LoadFromBytes(file.readAll()));
}

// Only rtl::Exception and its subclasses, such as EReportError, become a warning box under the
// given caption; other exceptions pass on to the caller.
void TReportPreview::Guarded(const QString& caption, const std::function<void()>& action)
{
    try {
        action();
    } catch (const rtl::Exception& e) {
        rtl::ModalSeam::MessageBox(e.Message(), caption, QMessageBox::Warning, QMessageBox::Ok);
    }
}

void TReportPreview::Export()
{
    // The suggested name is the report name without folder or final suffix; an empty result means
    // the dialog was cancelled.
    const QString file = rtl::ModalSeam::GetSaveFileNameWithSuffix(
        tr("导出"), QFileInfo(m_report.Name).completeBaseName(),
        tr("PDF (*.pdf);;PNG (*.png);;JPEG (*.jpg);;TIFF (*.tif);;CSV "
           "(*.csv);;文本 (*.txt);;HTML (*.html);;Excel "
           "(*.xlsx)"));
    if (!file.isEmpty())
        Guarded(tr("导出"), [&] { ExportTo(file); });
}

void TReportPreview::Save()
{
    const QString file = rtl::ModalSeam::GetSaveFileNameWithSuffix(
        tr("保存"), QFileInfo(m_report.Name).completeBaseName(), tr("报表 (*.ozr)"));
    if (!file.isEmpty())
        Guarded(tr("保存"), [&] { SaveToFile(file); });
}

void TReportPreview::Load()
{
    const QString file = rtl::ModalSeam::GetOpenFileName(tr("打开"), QString(), tr("报表 (*.ozr)"));
    if (!file.isEmpty())
        Guarded(tr("打开"), [&] { LoadFromFile(file); });
}

void TReportPreview::UpdateView()
{
    const QSize page = m_view->PageSize();
    // The widget is at least as wide as the viewport so the page can be centred, and as tall as
    // the page plus both margins so the scroll area can scroll it.
    m_view->resize(std::max(page.width() + 2 * TPreviewPage::Margin, m_scroll->viewport()->width()),
                   page.height() + 2 * TPreviewPage::Margin);
    m_view->update();
    // Blocks valueChanged while the spin box is updated, so setting its value does not call
    // SetPageIndex back.
    const QSignalBlocker block(m_pageBox);
    // The maximum stays at least 1 because the spin box minimum is 1, even for an empty report.
    m_pageBox->setMaximum(std::max(1, m_report.PageCount()));
    m_pageBox->setValue(m_page + 1);
    m_pageCount->setText(QStringLiteral(" / %1 ").arg(m_report.PageCount()));
}

} // namespace report

#include "ReportPreview.moc"
