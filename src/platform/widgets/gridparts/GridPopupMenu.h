#pragma once
// The grid's standard menus, in Chinese: the column-header menu (sort ascending, descending
// or not at all, group by the column or ungroup it, the group-by box and the footer shown or
// hidden, the footer summary kind of the column, hiding the column, best fit of the column
// or of all, the column chooser) acting on the column it was opened for, plus menus that
// other code registers for hit codes (the data views register their group-row menu for
// record and expand-button hits).

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractItemView;
class QHeaderView;
class QMenu;
class QTreeView;
class QWidget;
class TcxColumnChooser;
class TcxGridFooter;
class TcxGroupByBox;

namespace grid {
class TGridGroupModel;
}

class TcxGridPopupMenu : public QObject
{
    Q_OBJECT
public:
    explicit TcxGridPopupMenu(QObject* parent = nullptr);
    ~TcxGridPopupMenu() override;

    // The grid the menus act on; right clicks on its header and rows open them. Box,
    // footer and chooser may be nullptr (their entries are then left out).
    void Attach(QTreeView* view, grid::TGridGroupModel* model, TcxGroupByBox* box, TcxGridFooter* footer,
                TcxColumnChooser* chooser = nullptr);
    // Any item view with its column header (a table view over flat group rows); its right
    // clicks are left to the view, which calls PopupForHit with its own hit code.
    void AttachView(QAbstractItemView* view, QHeaderView* header, grid::TGridGroupModel* model,
                    TcxGroupByBox* box, TcxColumnChooser* chooser = nullptr);
    void Detach();
    bool IsAttached() const { return !m_view.isNull(); }

    // The header menu for a column (the focused column of its entries). The caller owns it.
    QMenu* BuildHeaderMenu(int column, QWidget* parent = nullptr);
    int FocusedColumn() const { return m_focusedColumn; }

    // Menus for hit codes of TcxGridHitCode; a later registration of a code replaces one.
    void RegisterPopupMenu(QMenu* menu, const QList<int>& hitCodes);
    void UnregisterPopupMenu(QMenu* menu);
    QMenu* PopupMenuForHit(int hitCode) const;
    // Pops the registered menu for what lies under a point of the view's viewport; false
    // when no menu is registered for it.
    bool PopupAt(const QPoint& viewportPos, const QPoint& globalPos);
    bool PopupForHit(int hitCode, const QPoint& globalPos);

    // Views that keep their own column state take the entries' effects here; unset, the
    // menu acts on the model and the header itself. order: -1 none, else a Qt::SortOrder.
    std::function<void(int column, int order)> OnSort;
    std::function<void(int column, bool visible)> OnSetColumnVisible;
    std::function<void(int column)> OnBestFit; // -1: every shown column
    // The footer shown or hidden, and the summary kind of a column's footer cell.
    std::function<bool()> IsFooterShown;
    std::function<void(bool shown)> OnShowFooter;

    // The column as wide as its header and its widest cell among the first records.
    void BestFit(int column);
    void BestFitAll();
    static constexpr int BestFitRecords = 50;

    // Raised before a menu pops up (the hit code, the menu); handlers may add entries.
    std::function<void(int hitCode, QMenu* menu)> OnPopup;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int BestFitWidth(int column) const;

    QPointer<QAbstractItemView> m_view;
    QPointer<QHeaderView> m_header;
    QPointer<grid::TGridGroupModel> m_model;
    QPointer<TcxGroupByBox> m_box;
    QPointer<TcxGridFooter> m_footer;
    QPointer<TcxColumnChooser> m_chooser;
    QHash<int, QPointer<QMenu>> m_menus;
    int m_focusedColumn = -1;
};

// The group-row menu of the data views: expand all groups, collapse all groups.
QMenu* BuildGroupRowMenu(QTreeView* view, QWidget* parent = nullptr);
