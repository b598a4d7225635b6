/*
 * Maps each TSuiteText id to its Chinese text through one constant table of id/text pairs kept in
 * enum order, so a lookup normally indexes straight into the table by the id's numeric value.
 * SuiteText checks that the row found there carries the requested id. If it does not, it falls
 * back to scanning every row, and it gives an empty string for an id with no row. The two-argument
 * overload builds on SuiteText and fills the placeholders with QString::arg.
 */
#include "platform/gui/SuiteTexts.h"

#include <array>

namespace gui {

namespace {

// One table row: the id it answers and a UTF-16 string literal, which has static storage, so the
// pointer stays valid for the whole run.
struct Entry
{
    TSuiteText id;
    const char16_t* text;
};

// In TSuiteText order; the test checks that every id has its own entry.
constexpr std::array kTexts = {
    Entry{TSuiteText::GroupByBox, u"拖动列标题至此，按该列分组"},
    Entry{TSuiteText::NoData, u"<没有数据显示>"},
    Entry{TSuiteText::FilterAll, u"(全部)"},
    Entry{TSuiteText::FilterCustom, u"(自定义...)"},
    Entry{TSuiteText::FilterBlanks, u"(空白)"},
    Entry{TSuiteText::FilterNonBlanks, u"(非空白)"},
    Entry{TSuiteText::FilterBoxCustomize, u"自定义过滤..."},
    Entry{TSuiteText::FilterBoxClear, u"清除过滤"},
    Entry{TSuiteText::CustomizeCaption, u"自定义"},
    Entry{TSuiteText::CustomizeColumns, u"列"},
    Entry{TSuiteText::CustomizeBands, u"带区"},
    Entry{TSuiteText::HeaderSortAscending, u"升序排序"},
    Entry{TSuiteText::HeaderSortDescending, u"降序排序"},
    Entry{TSuiteText::HeaderSortClear, u"清除排序"},
    Entry{TSuiteText::HeaderGroupByColumn, u"按此列分组"},
    Entry{TSuiteText::HeaderUngroup, u"取消分组"},
    Entry{TSuiteText::HeaderGroupByBox, u"分组框"},
    Entry{TSuiteText::HeaderFooter, u"页脚"},
    Entry{TSuiteText::HeaderGroupFooters, u"分组页脚"},
    Entry{TSuiteText::HeaderRemoveColumn, u"移除此列"},
    Entry{TSuiteText::HeaderColumnChooser, u"列选择器"},
    Entry{TSuiteText::HeaderBestFit, u"最佳宽度"},
    Entry{TSuiteText::HeaderBestFitAll, u"最佳宽度（所有列）"},
    Entry{TSuiteText::HeaderAlignLeft, u"左对齐"},
    Entry{TSuiteText::HeaderAlignCenter, u"居中"},
    Entry{TSuiteText::HeaderAlignRight, u"右对齐"},
    Entry{TSuiteText::FooterNone, u"无"},
    Entry{TSuiteText::FooterSum, u"求和"},
    Entry{TSuiteText::FooterMin, u"最小值"},
    Entry{TSuiteText::FooterMax, u"最大值"},
    Entry{TSuiteText::FooterCount, u"计数"},
    Entry{TSuiteText::FooterAverage, u"平均值"},
    Entry{TSuiteText::ExportCaption, u"导出"},
    Entry{TSuiteText::ExportExcelFilter, u"Excel文件"},
    Entry{TSuiteText::ExportTextFilter, u"文本文件"},
    Entry{TSuiteText::ExportHtmlFilter, u"Html文件"},
    Entry{TSuiteText::ExportXmlFilter, u"Xml文件"},
    Entry{TSuiteText::ExportDone, u"已导出到文件：%1"},
    Entry{TSuiteText::ExportFailed, u"导出到文件 %1 失败：%2"},
    Entry{TSuiteText::ExportXlsWrittenAsXlsx, u"不支持旧的 .xls 格式，已导出为 .xlsx 文件：%1"},
    Entry{TSuiteText::ExportNothing, u"没有可导出的数据"},
    Entry{TSuiteText::GroupExpandAll, u"全部展开"},
    Entry{TSuiteText::GroupCollapseAll, u"全部折叠"},
    Entry{TSuiteText::HeaderSummary, u"汇总"},
    Entry{TSuiteText::FilterOpEqual, u"等于"},
    Entry{TSuiteText::FilterOpNotEqual, u"不等于"},
    Entry{TSuiteText::FilterOpLess, u"小于"},
    Entry{TSuiteText::FilterOpLessOrEqual, u"小于或等于"},
    Entry{TSuiteText::FilterOpGreater, u"大于"},
    Entry{TSuiteText::FilterOpGreaterOrEqual, u"大于或等于"},
    Entry{TSuiteText::FilterOpContains, u"包含"},
    Entry{TSuiteText::FilterCustomPrompt, u"显示 %1 满足以下条件的行："},
    Entry{TSuiteText::DialogOK, u"确定"},
    Entry{TSuiteText::DialogCancel, u"取消"},
};

} // namespace

QString SuiteText(TSuiteText id)
{
    // Fast path: the enum's underlying value doubles as the table index, e.g.
    // TSuiteText::FilterAll is 2 and kTexts[2] is its row; the id comparison rejects a row that
    // sits out of place.
    const std::size_t i = std::size_t(id);
    if (i < kTexts.size() && kTexts[i].id == id)
        return QString::fromUtf16(kTexts[i].text);
    for (const Entry& e : kTexts) // not in order: still the right text
        if (e.id == id)
            return QString::fromUtf16(e.text);
    // An id with no row gives an empty QString instead of throwing, so the caller simply shows
    // nothing.
    return QString();
}

QString SuiteText(TSuiteText id, const QString& arg1, const QString& arg2)
{
    const QString text = SuiteText(id);
    // Only a text containing "%2" gets the two-argument arg, e.g. ExportFailed receives the file
    // and then the reason; any other text is filled with arg1 alone.
    return text.contains(QLatin1String("%2")) ? text.arg(arg1, arg2) : text.arg(arg1);
}

} // namespace gui
