/*
 * Builds the text and counts that views, menus and exports show for group rows, reading the group
 * tree and summaries the model already keeps. A group's record count comes from its slot span in
 * the display order, so no rows are walked. The caption joins the group column's header, the key's
 * display text and that count, and can add the group summaries after the count. The two Has checks
 * scan the per-column summary settings for any kind other than none.
 */
#include "platform/grid/GridGroupModel.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableModel.h"

namespace grid {

namespace {

// Each summary kind has a caption for caption summaries that have no format; skNone gives an empty
// string.
QString KindCaption(TSummaryKind kind)
{
    switch (kind) {
    case TSummaryKind::skSum:
        return QStringLiteral("求和");
    case TSummaryKind::skMin:
        return QStringLiteral("最小值");
    case TSummaryKind::skMax:
        return QStringLiteral("最大值");
    case TSummaryKind::skCount:
        return QStringLiteral("计数");
    case TSummaryKind::skAverage:
        return QStringLiteral("平均值");
    case TSummaryKind::skNone:
        break;
    }
    return QString();
}

} // namespace

int TGridGroupModel::GroupRecordCount(const QModelIndex& group) const
{
    const int g = GroupOf(group);
    // A group's filtered records are the contiguous slots from begin up to end in m_order, so a
    // group with begin 4 and end 7 counts 3.
    return g < 0 ? 0 : m_groups[std::size_t(g)].end - m_groups[std::size_t(g)].begin;
}

QString TGridGroupModel::GroupRowCaption(const QModelIndex& group, bool summariesInCaption) const
{
    const int g = GroupOf(group);
    if (g < 0 || !m_source)
        return QString();
    const TGroup& n = m_groups[std::size_t(g)];
    // A group's level indexes the group columns, so a level-1 group's key belongs to the second
    // grouping column.
    const int column = m_groupColumns[std::size_t(n.level)];
    const da::TDAField* f = m_source->FieldOfColumn(column);
    // A Null or empty key shows as empty text; a key with a field uses that field's display
    // format, and a key without one uses plain string conversion.
    const QString key = rtl::VarIsEmptyOrNull(n.key) ? QString()
                        : f ? f->DisplayTextOf(n.key, m_source->DisplayFormat(f->Name()))
                            : rtl::VarToStr(n.key);
    QString inner = QString::number(n.end - n.begin);
    if (summariesInCaption) {
        QStringList parts;
        // Every column is checked, and a column that has a kind but yields no summary text adds no
        // part.
        for (int c = 0; c < columnCount(); ++c) {
            const TColumnSummary s = GroupSummary(c);
            if (s.kind == TSummaryKind::skNone)
                continue;
            const QString text = GroupSummaryText(group, c);
            if (text.isEmpty())
                continue;
            // A formatted text stands alone; an unformatted one gets the column header, a space,
            // the kind caption and '=' before it.
            parts << (s.format.isEmpty()
                          ? m_source->headerData(c, Qt::Horizontal).toString() + QLatin1Char(' ') +
                                KindCaption(s.kind) + QLatin1Char('=') + text
                          : text);
        }
        if (!parts.isEmpty())
            inner += QStringLiteral("; ") + parts.join(QStringLiteral(", "));
    }
    return m_source->headerData(column, Qt::Horizontal).toString() + QStringLiteral(" : ") + key +
           QStringLiteral(" (") + inner + QLatin1Char(')');
}

bool TGridGroupModel::HasGroupSummaries() const
{
    for (const TColumnSummary& s : m_groupSummary)
        if (s.kind != TSummaryKind::skNone)
            return true;
    return false;
}

bool TGridGroupModel::HasFooterSummaries() const
{
    for (const TColumnSummary& s : m_footer)
        if (s.kind != TSummaryKind::skNone)
            return true;
    return false;
}

} // namespace grid
