#pragma once
// TDictManageView: the maintenance screen of the shared tables. On the left a catalogue of
// every definition of the data container under its category ("未分类" without one), on the
// right the selected dictionary in the data view of its kind, made on first selection and
// kept with its node.
//
// A dictionary is editable here only when the user holds its "Access" code (an empty code
// is open to everyone); any other dictionary is shown read-only. The server applies the
// same rule to every write, so the screen is no way around a right.

#include "framework/App_Class/views/BaseLayoutView.h"
#include "framework/App_DAView/views/CustomDataView.h"

#include <QPointer>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;
class TCustomData;
class TdxLayoutItem;

class TDictManageView : public TBaseLayoutView
{
    Q_OBJECT
public:
    // Catalogue columns: the description (shown), the logical name and the view (hidden).
    enum TCatalogueColumn { ccDescription = 0, ccLogicalName = 1, ccView = 2 };

    explicit TDictManageView(QObject* AOwner = nullptr);
    // Writes the catalogue's width to AppCore's settings.
    ~TDictManageView() override;

    QTreeWidget* Catalogue() const { return m_catalogue; }
    TdxLayoutItem* CatalogueItem() const { return m_catalogueItem; }
    TdxLayoutItem* DictViewItem() const { return m_dictViewItem; }
    // The view shown on the right; nullptr before the first selection.
    TCustomDataView* CurrentView() const;

    // Focuses the node of that logical name (ignoring case); an unknown name changes nothing.
    void LocateDict(const QString& ALogicalName);

    // The data of a node; nullptr for a category node.
    static TCustomData* NodeData(const QTreeWidgetItem* ANode);
    // The view made for a node; nullptr before its first selection.
    static TCustomDataView* NodeView(const QTreeWidgetItem* ANode);
    // Whether the current user may change the data here: it has no access code, or the user
    // holds it.
    static bool CanEditDict(TCustomData* AData);

protected:
    void BuildView() override;

private:
    void FillCatalogue();
    void FocusedNodeChanged(QTreeWidgetItem* ANode);

    QTreeWidget* m_catalogue = nullptr;
    TdxLayoutItem* m_catalogueItem = nullptr;
    TdxLayoutItem* m_dictViewItem = nullptr;
};
