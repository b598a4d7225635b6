#pragma once
// Control wrappers: behaviour added to controls the framework did not create (editors, grid
// views, tree lists) without subclassing them. A wrapper keeps one wrap info per wrapped
// control; the wrap info installs its handlers on the control and takes them off again when
// the control is freed, wrapped again, unwrapped or the wrapper goes.
//
// The row colouring goes through the views' cell-decoration chains and the column menu
// through the bar manager's pop-up menus, so neither needs anything of the views' classes.

#include "platform/dataaccess/DADataTable.h"
#include "platform/gui/Colors.h"
#include "platform/rtl/Variant.h"
#include "platform/widgets/gridbase/GridHooks.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class TControlWrapper;
class TcxGridDBTableView;
class TdxBarPopupMenu;

namespace da {
class TDAField;
}

// One wrapped control. Wrap applies the wrapping, UnWrap removes it; UnWrap must leave a
// control that is already being freed alone (Target() is then nullptr) and may run twice.
class TWrapInfo
{
public:
    explicit TWrapInfo(QObject* ATarget);
    virtual ~TWrapInfo();
    TWrapInfo(const TWrapInfo&) = delete;
    TWrapInfo& operator=(const TWrapInfo&) = delete;

    // nullptr once the control is freed.
    QObject* Target() const { return m_target.data(); }
    // The control's address for look-ups, also after it was freed.
    const QObject* TargetKey() const { return m_targetKey; }
    TControlWrapper* Wrapper() const { return m_wrapper; }

    virtual void Wrap() {}
    virtual void UnWrap() {}

    // Told about every wrap info being freed (the script bindings invalidate their handles).
    static void (*FreeNotification)(const TWrapInfo* AWrapInfo);

private:
    friend class TControlWrapper;
    QPointer<QObject> m_target;
    const QObject* m_targetKey;
    TControlWrapper* m_wrapper = nullptr;
    QMetaObject::Connection m_freeNotification;
};

class TControlWrapper : public QObject
{
    Q_OBJECT
public:
    explicit TControlWrapper(QObject* AOwner = nullptr);
    // Every wrap info is unwrapped and freed.
    ~TControlWrapper() override;

    // Makes a wrap info of the wrapper's kind for ATarget and registers it (AddWrap). The
    // caller fills it and calls its Wrap.
    virtual TWrapInfo* Wrap(QObject* ATarget);
    // Unwraps and frees the wrap info of ATarget; nothing when there is none.
    virtual void Unwrap(const QObject* ATarget);
    // An earlier wrap info of the same target is unwrapped and freed first; the wrapper then
    // owns AWrapInfo and drops it when the target is freed.
    TWrapInfo* AddWrap(std::unique_ptr<TWrapInfo> AWrapInfo);
    TWrapInfo* FindWrapInfo(const QObject* ATarget) const;
    int WrapCount() const { return int(m_wrapInfos.size()); }

protected:
    // Unwraps and frees every wrap info, newest first.
    void UnwrapAll();
    // The wrap-info class of the wrapper (TWrapInfo in the base).
    virtual std::unique_ptr<TWrapInfo> CreateWrapInfo(QObject* ATarget);

private:
    void TargetFreed(const QObject* ATarget);
    void Release(std::unique_ptr<TWrapInfo> AWrapInfo);

    std::vector<std::unique_ptr<TWrapInfo>> m_wrapInfos;
    bool m_destroying = false;
};

// The column menu entries of a table view: sorting, group-by box, footer, summaries, best
// fit and alignment, each acting on the view's focused column.
class TTableViewPopupMenuWrapper
{
public:
    // The menu must have a bar manager (EAssertionFailed, nothing added, otherwise). The
    // entries follow a separator when the menu has entries already; they are owned by the menu.
    void WrapTableView(TcxGridDBTableView* ATableView, TdxBarPopupMenu* APopupMenu);
};

// The first node i with value <= node i (texts: equal or before in text order) or -1. Nodes
// are ascending upper bounds; a Null value and a value that cannot be compared match none.
int ColorNodeIndex(const rtl::Variant& AValue, const std::vector<rtl::Variant>& ANodes);

// Row colouring of one table view, card view or tree list by the table's "ColorField",
// "ColorNodes" and "ColorArray" attributes.
class TTableColorWrapInfo : public TWrapInfo
{
public:
    using TWrapInfo::TWrapInfo;
    ~TTableColorWrapInfo() override;

    da::TDADataTable* DataTable() const { return m_dataTable.data(); }
    QString ColorField() const { return m_colorField; }
    const std::vector<rtl::Variant>& ColorNodes() const { return m_colorNodes; }
    const std::vector<gui::TColor>& Colors() const { return m_colors; }
    // The view shows a column, card row or tree column of ColorField.
    bool HasColorItem() const { return m_hasColorItem; }
    // Whether the decoration is installed on the view.
    bool Installed() const { return m_handle != 0; }

    // Reads the attributes of the view's table; installs the decoration when they agree.
    void Configure(da::TDADataTable* ATable);
    void Wrap() override;
    void UnWrap() override;

    // The cell's colour decision, as the decoration makes it.
    void DecorateCell(const TcxCellContext& ACell, TcxCellStyle& AStyle) const;

private:
    TcxCellDecorationChain* Chain() const;

    QPointer<da::TDADataTable> m_dataTable;
    QString m_colorField;
    std::vector<rtl::Variant> m_colorNodes;
    std::vector<double> m_numericNodes; // the nodes as numbers, when all are and ascend
    const da::TDAField* m_field = nullptr;
    int m_fieldIndex = -1;
    std::vector<gui::TColor> m_colors;
    std::vector<QColor> m_paintColors;
    bool m_hasColorItem = false;
    TcxCellDecorationChain::THandle m_handle = 0;
};

class TTableViewColorWrapper : public TControlWrapper
{
    Q_OBJECT
public:
    // Becomes the view builder's OnGridViewBuilt and OnTreeViewBuilt handler (when the
    // builder exists), wrapping each built view before calling the handler set before it.
    explicit TTableViewColorWrapper(QObject* AOwner = nullptr);

    // A table view, card view or tree list bound to a source whose table has "ColorField";
    // nullptr (nothing wrapped, an earlier wrap removed) otherwise.
    TWrapInfo* Wrap(QObject* ATarget) override;

protected:
    std::unique_ptr<TWrapInfo> CreateWrapInfo(QObject* ATarget) override;
};

extern TTableViewPopupMenuWrapper* TableViewPopupMenuWrapper;
extern TTableViewColorWrapper* TableViewColorWrapper;
