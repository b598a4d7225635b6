#pragma once
// The category group rule of the inpatient lists, for a view's GetPluginGroup(AOperation): a
// plug-in without the custom attribute "PluginCategory" goes into the view's tool bar; the first
// one with a category makes a horizontal borderless group placed right after the tool bar, and
// every later one goes there too, a separator before each whose category differs from the
// category of the plug-in placed there before it.

#include <QPointer>
#include <QString>

class TBaseOperation;
class TdxLayoutGroup;
class QWidget;

class THospCategoryPluginGroups
{
public:
    // AToolBar: the view's tool bar group, inside some parent group.
    explicit THospCategoryPluginGroups(TdxLayoutGroup* AToolBar) : m_toolBar(AToolBar) {}

    // The group AOperation goes into; adds the separator it needs first.
    TdxLayoutGroup* GroupFor(TBaseOperation* AOperation);
    // nullptr until a plug-in with a category came.
    TdxLayoutGroup* CategoryGroup() const { return m_categoryGroup; }

    // The object name of the separators' controls.
    static QString SeparatorName();

private:
    QPointer<TdxLayoutGroup> m_toolBar;
    QPointer<TdxLayoutGroup> m_categoryGroup;
    QString m_lastCategory;
};

// A group of a view that makes its own plug-in group (TcvHospMiscBusiness): a horizontal
// borderless group appended to AParent on first use.
class THospOwnPluginGroup
{
public:
    explicit THospOwnPluginGroup(TdxLayoutGroup* AParent) : m_parent(AParent) {}
    TdxLayoutGroup* Group();

private:
    QPointer<TdxLayoutGroup> m_parent;
    QPointer<TdxLayoutGroup> m_group;
};
