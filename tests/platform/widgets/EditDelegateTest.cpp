/*
 * Checks that the edit delegate builds, for each cell of a data-table model, either the editor
 * registered for its column or the one chosen per record, and binds it to that cell's field. It
 * also checks that editors write back through setModelData, that cells show formatted text, and
 * that cells paint inside a QTableView. The fixture fills a five-field table with two records and
 * wraps it in a model and a delegate. It registers check-box and currency properties for columns 1
 * and 2, and a per-record callback for column 4 that reads column 3.
 */
#include "platform/widgets/dbeditors/EditDelegate.h"

#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DATableModel.h"
#include "platform/widgets/dbeditors/DBComboEdits.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QImage>
#include <QLineEdit>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>

using da::TDADataType;

namespace {

struct Grid : ::testing::Test
{
    da::TDADataTable table;
    // Declared after table so the pointer it takes refers to a built table; destruction runs in
    // reverse, so delegate and model go before source and table.
    da::TDADataSource source{nullptr, &table};
    std::unique_ptr<da::TDATableModel> model;
    std::unique_ptr<TcxEditDelegate> delegate;
    QWidget host;

    void SetUp() override
    {
        table.AddField(QStringLiteral("Name"), TDADataType::datString, 20);
        table.AddField(QStringLiteral("Paid"), TDADataType::datBoolean);
        table.AddField(QStringLiteral("Fee"), TDADataType::datCurrency);
        table.AddField(QStringLiteral("Kind"), TDADataType::datString, 20);
        table.AddField(QStringLiteral("Value"), TDADataType::datString, 20);
        table.Open();
        // Row 1 has an empty Kind, which is skipped below and left unset, so the column-4 callback
        // returns nullptr for that record.
        const QList<QStringList> rows{{"张三", "True", "12.5", "CheckBox", "1"},
                                      {"李四", "False", "3", "", "x"}};
        for (const QStringList& r : rows) {
            table.Append();
            for (int f = 0; f < r.size(); ++f)
                if (!r.at(f).isEmpty())
                    table.Fields(f)->SetAsString(r.at(f));
            table.Post();
        }
        // Rewinds the cursor to record 0 after the appends, before the model and delegate see the
        // table.
        table.First();
        model = std::make_unique<da::TDATableModel>(&source);
        delegate = std::make_unique<TcxEditDelegate>(&source, model.get());
        delegate->SetColumnProperties(1, CreateEditProperties(TcxEditKind::CheckBox));
        delegate->SetColumnProperties(2, CreateEditProperties(TcxEditKind::CurrencyEdit));
        // The value column's editor is the one its record's Kind names.
        delegate->SetRecordProperties(
            4, [this](const QModelIndex& index) -> std::unique_ptr<TcxCustomEditProperties> {
                // Reads Kind from the index's own row, not the current record, so each row can get
                // a different editor.
                const QString kind = table.ViewValue(index.row(), 3).toString();
                if (const auto k = EditKindFromName(kind))
                    return CreateEditProperties(*k);
                return nullptr;
            });
    }
    // Returns null if the delegate's widget is not a TcxCustomEdit; callers take ownership through
    // unique_ptr.
    TcxCustomEdit* Create(int row, int column)
    {
        QStyleOptionViewItem option;
        return qobject_cast<TcxCustomEdit*>(delegate->createEditor(&host, option, model->index(row, column)));
    }
};

TEST_F(Grid, CreatesTheColumnsOrTheRecordsEditorBoundToTheCell)
{
    // Watches the model for consistency while editors are created, and reports problems as
    // warnings rather than failures.
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
    struct Case
    {
        int row, column;
        TcxEditKind kind;
    };
    // Column 0 has no registered properties and expects a text edit. Cell (0,4) gets CheckBox from
    // its Kind, while (1,4) falls back to a text edit because its callback returned nullptr.
    for (const Case& c : {Case{0, 0, TcxEditKind::TextEdit}, Case{0, 1, TcxEditKind::CheckBox},
                          Case{1, 2, TcxEditKind::CurrencyEdit}, Case{0, 4, TcxEditKind::CheckBox},
                          Case{1, 4, TcxEditKind::TextEdit}}) {
        std::unique_ptr<TcxCustomEdit> edit(Create(c.row, c.column));
        ASSERT_TRUE(edit) << c.row << "," << c.column;
        EXPECT_EQ(edit->Kind(), c.kind) << c.row << "," << c.column;
        // Creating an editor moves the table's current record to the cell's row.
        EXPECT_EQ(model->CurrentRow(), c.row) << "the cell's record became current";
        EXPECT_EQ(edit->DataBinding()->Field(), model->FieldOfColumn(c.column));
    }
}

TEST_F(Grid, EditorWritesTheCellsRecord)
{
    std::unique_ptr<TcxCustomEdit> edit(Create(1, 0));
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->EditValue().toString(), QStringLiteral("李四"));
    edit->SetEditValue(QStringLiteral("王五"));
    // Writes into the current record, row 1 after Create, and Post commits it before the model is
    // read back.
    delegate->setModelData(edit.get(), model.get(), model->index(1, 0));
    table.Post();
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("王五"));
    // Row 0 is unchanged, so the write reached only the edited cell's record.
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("张三"));
}

TEST_F(Grid, CellsShowTheDisplayTextOfTheirProperties)
{
    // The currency properties format 12.5 with two decimals.
    EXPECT_EQ(delegate->CellText(model->index(0, 2)), QStringLiteral("12.50"));
    EXPECT_EQ(delegate->CellText(model->index(0, 0)), QStringLiteral("张三"));
    auto password = std::make_unique<TcxTextEditProperties>();
    password->EchoMode = TcxEditEchoMode::eemPassword;
    // Replacing the column's properties changes CellText at once, without rebuilding the delegate.
    delegate->SetColumnProperties(0, std::move(password));
    EXPECT_FALSE(delegate->CellText(model->index(0, 0)).contains(QStringLiteral("张")))
        << "a password cell shows a mask";
}

TEST_F(Grid, PaintsInAView)
{
    QTableView view;
    view.setModel(model.get());
    view.setItemDelegate(delegate.get());
    view.resize(600, 200);
    delegate->SetColumnProperties(3, CreateEditProperties(TcxEditKind::ComboBox));
    QHash<int, QImage> images;
    // One grab per mode, keyed by the enum value.
    for (TcxGridShowEditButtons show : {gsebNever, gsebForFocusedRecord, gsebAlways}) {
        delegate->SetShowEditButtons(show);
        images.insert(show, view.grab().toImage());
    }
    // The three renderings must differ pairwise, which shows that each mode draws buttons
    // differently.
    EXPECT_NE(images.value(gsebNever), images.value(gsebAlways)) << "buttons drawn in the combo column";
    EXPECT_NE(images.value(gsebForFocusedRecord), images.value(gsebAlways)) << "only the focused record's";
    EXPECT_NE(images.value(gsebForFocusedRecord), images.value(gsebNever));
    // The index must be current for the view to open the delegate's editor as a child widget that
    // findChild can locate.
    view.setCurrentIndex(model->index(0, 0));
    view.edit(model->index(0, 0));
    auto* editor = view.findChild<TcxCustomEdit*>();
    ASSERT_TRUE(editor) << "the view opened the delegate's editor";
    EXPECT_EQ(editor->Kind(), TcxEditKind::TextEdit);
}

TEST_F(Grid, AHorizontalAlignmentMovesTheCellsText)
{
    QTableView view;
    view.setModel(model.get());
    view.setItemDelegate(delegate.get());
    view.resize(600, 200);
    view.setColumnWidth(0, 300);
    // The first column of the cell, from its left edge, that holds dark (text) pixels.
    const auto firstInk = [&] {
        const QImage image = view.viewport()->grab().toImage();
        const QRect cell = view.visualRect(model->index(0, 0));
        // Scans left to right, top to bottom within each pixel column, inset by one pixel to skip
        // the grid lines. It returns the offset of the first pixel whose gray level is below 100,
        // or -1 if there is none.
        for (int x = cell.left() + 1; x < cell.right() - 1; ++x) {
            for (int y = cell.top() + 1; y < cell.bottom() - 1; ++y) {
                if (qGray(image.pixel(x, y)) < 100)
                    return x - cell.left();
            }
        }
        return -1;
    };
    const int plain = firstInk();
    auto right = CreateEditProperties(TcxEditKind::TextEdit);
    right->HorzAlignment = Qt::AlignRight;
    delegate->SetColumnProperties(0, std::move(right));
    const int aligned = firstInk();
    ASSERT_GE(plain, 0) << "the name is painted";
    // With a 300-pixel column, right-aligned text should start more than 150 pixels further right
    // than left-aligned text.
    EXPECT_GT(aligned, plain + 150) << "right-aligned text starts near the cell's right edge";
}

} // namespace
