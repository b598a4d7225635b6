#pragma once
// A table grid's column filter drop-down: "(全部)" (no condition on the column),
// "(自定义...)" (a comparison typed into a small dialog) and the column's distinct values in
// the loaded rows ("(空白)" for Null and blank cells). Choosing one sets the column's
// condition on the view's grid::TGridRowFilter: the view shows fewer rows, the table keeps
// its filter and every record. The header helper opens it from a button at the right edge
// of each header section.

#include "platform/grid/GridRowFilter.h"

#include <QDialog>
#include <QFrame>
#include <QPointer>

#include <functional>

class QComboBox;
class QHeaderView;
class QLineEdit;
class QListWidget;
class QPainter;

namespace grid {
class TGridGroupModel;
}

// Sets (or, with an empty condition, clears) one column's condition on the model's filter,
// keeping the filter edit's text and the other columns' conditions.
void SetColumnFilter(grid::TGridGroupModel* model, int column,
                     const grid::TGridRowFilter::TColumnCondition& condition);
void ClearColumnFilter(grid::TGridGroupModel* model, int column);

class TcxColumnFilterPopup : public QFrame
{
    Q_OBJECT
public:
    TcxColumnFilterPopup(grid::TGridGroupModel* model, int column, QWidget* parent = nullptr);

    // The entries as listed.
    QStringList Entries() const;
    // Does what a click on that entry does, and closes the drop-down.
    void ChooseEntry(int row);
    // Asks for a custom condition; the default opens TcxCustomFilterDialog. False: cancelled.
    std::function<bool(int column, grid::TGridRowFilter::TColumnCondition& condition)> OnCustom;
    void PopupBelow(const QRect& globalRect);

    static QString BlankEntry();

private:
    QPointer<grid::TGridGroupModel> m_model;
    int m_column;
    QListWidget* m_list;
    QStringList m_values; // the distinct texts behind the value entries
};

// The custom condition of one column: an operator and a value.
class TcxCustomFilterDialog : public QDialog
{
    Q_OBJECT
public:
    TcxCustomFilterDialog(const QString& columnCaption, const grid::TGridRowFilter::TColumnCondition& current,
                          QWidget* parent = nullptr);
    grid::TGridRowFilter::TColumnCondition Condition() const;
    QComboBox* OperatorBox() const { return m_operator; }
    QLineEdit* ValueEdit() const { return m_value; }

private:
    QComboBox* m_operator;
    QLineEdit* m_value;
};

// On a header: a click on the filter button at a section's right edge opens the column's
// drop-down. PaintFilterButton draws the button for headers that paint their own sections.
class TcxHeaderFilterButtons : public QObject
{
    Q_OBJECT
public:
    TcxHeaderFilterButtons(QHeaderView* header, grid::TGridGroupModel* model);

    static constexpr int ButtonWidth = 14;
    // The button of a column in header viewport coordinates.
    QRect ButtonRect(int column) const;
    TcxColumnFilterPopup* OpenFilter(int column);
    static void PaintFilterButton(QPainter* painter, const QRect& sectionRect, bool active);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QHeaderView> m_header;
    QPointer<grid::TGridGroupModel> m_model;
};
