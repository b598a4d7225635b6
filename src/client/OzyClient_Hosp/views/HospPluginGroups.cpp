/*
 * Decides which tool bar group each inpatient plug-in is placed in. THospCategoryPluginGroups
 * creates its category group only when the first plug-in with a category arrives, and it remembers
 * the last category seen so it can add separators. THospOwnPluginGroup creates one group under its
 * parent on first use.
 */
#include "client/OzyClient_Hosp/views/HospPluginGroups.h"

#include "client/OzyClient_Hosp/HospPlugins.h"

#include "framework/App_Common/BaseOperation.h"

#include "platform/widgets/layout/LayoutControl.h"

#include <QFrame>

namespace {

TdxLayoutGroup* NewHorizontalGroup(TdxLayoutGroup* AParent)
{
    TdxLayoutGroup* group = AParent->CreateGroup();
    group->SetShowBorder(false);
    group->SetLayoutDirection(ldHorizontal);
    return group;
}

} // namespace

QString THospCategoryPluginGroups::SeparatorName()
{
    return QStringLiteral("HospPluginSeparator");
}

TdxLayoutGroup* THospCategoryPluginGroups::GroupFor(TBaseOperation* AOperation)
{
    // A null operation counts as having no category and goes into the tool bar.
    const QString category =
        AOperation ? AOperation->CustomAttributes().Values(HospPluginCategoryAttribute) : QString();
    if (category.isEmpty() || !m_toolBar)
        return m_toolBar;
    if (!m_categoryGroup) {
        TdxLayoutGroup* parent = m_toolBar->Parent();
        // With no parent there is nowhere to place the group, so the tool bar is used and
        // m_categoryGroup stays null, to be tried again on the next call.
        if (!parent)
            return m_toolBar;
        m_categoryGroup = NewHorizontalGroup(parent);
        // Placed directly after the tool bar inside the same parent.
        m_categoryGroup->SetParent(parent, m_toolBar->Index() + 1);
    } else if (category != m_lastCategory) {
        // No separator goes before the first plug-in of the group, nor between plug-ins of the
        // same category.
        auto* line = new QFrame;
        line->setObjectName(SeparatorName());
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        m_categoryGroup->CreateItem(line);
    }
    // Recorded on every call, so for categories A, A, B, A separators go before the B and before
    // the second A.
    m_lastCategory = category;
    return m_categoryGroup;
}

TdxLayoutGroup* THospOwnPluginGroup::Group()
{
    if (!m_group && m_parent)
        m_group = NewHorizontalGroup(m_parent);
    return m_group;
}
