// The dictionary manager over local tables of the data container: the catalogue by category
// in registration order, locating a dictionary, the view made once per dictionary, the
// catalogue width kept in the settings, and who may edit which dictionary.

#include "tests/framework/App_DAView/DataViewFixture.h"

#include "framework/App_Common/BaseUser.h"
#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAView/views/DictManageView.h"
#include "framework/App_DAView/views/GridDataViews.h"
#include "framework/App_DAView/views/TreeDataView.h"

#include "platform/rtl/IniFile.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace {

// Replaces the global DataContainer with a fresh container holding four local dictionaries of one
// record each, and puts the previous container back afterwards so other tests keep theirs.
class DictManageFixture : public DataViewFixture
{
protected:
    void SetUp() override
    {
        DataViewFixture::SetUp();
        // The global is saved before it is replaced so TearDown can reinstate it; the new
        // container is owned by m_container.
        m_savedContainer = DataContainer;
        m_container = std::make_unique<TDataContainer>();
        DataContainer = m_container.get();
        // name, table attributes (";"-separated)
        const std::pair<const char*, const char*> tables[] = {
            {"Dict_Drug", "Description=药品;Category=药品管理"},
            {"Dict_Dept", "Description=科室;Category= 基础字典 ;DefaultViewType=dvTree;ParentField=ParentID"},
            {"Dict_Unit", "Description=单位;Category=药品管理;Access=2010"},
            {"Dict_Misc", "Description=其他;Access=3010"},
        };
        // Each table is registered without a connection and gets the Code, ParentID and Name
        // fields keyed on Code, plus its own attributes. It is then opened and given one saved
        // record with Code 01, so every dictionary has a row to show.
        for (const auto& [name, attributes] : tables) {
            const QString logicalName = QString::fromLatin1(name);
            DataContainer->RegisterData(nullptr, QString(), logicalName, 0, QString());
            TCustomData* data = DataContainer->Items(logicalName);
            data->CreateLocalTableFields(
                QStringLiteral("KeyFieldNames=Code;") + QString::fromUtf8(attributes),
                {QStringLiteral("Code"), QStringLiteral("ParentID"), QStringLiteral("Name")},
                {da::TDADataType::datString, da::TDADataType::datString, da::TDADataType::datWideString},
                {10, 10, 40}, {QString(), QString(), QString()});
            data->ApplyTableAttributes();
            data->Open();
            data->Insert();
            data->SetAsString(QStringLiteral("Code"), QStringLiteral("01"));
            data->SetAsString(QStringLiteral("Name"), QStringLiteral("一"));
            data->Save();
        }
    }
    void TearDown() override
    {
        // The steps run in reverse of SetUp: first the owned container is freed, then the saved
        // pointer is put back, and the base fixture tears down last.
        m_container.reset();
        DataContainer = m_savedContainer;
        DataViewFixture::TearDown();
    }

    // "category: description/logical name, ..." per top-level node.
    static QStringList Catalogue(QTreeWidget* tree)
    {
        QStringList lines;
        // Each top-level item is a category and its children are dictionaries. The logical-name
        // column is read even though it is hidden.
        for (int g = 0; g < tree->topLevelItemCount(); ++g) {
            QTreeWidgetItem* group = tree->topLevelItem(g);
            QStringList nodes;
            for (int n = 0; n < group->childCount(); ++n)
                nodes << group->child(n)->text(TDictManageView::ccDescription) + QLatin1Char('/') +
                             group->child(n)->text(TDictManageView::ccLogicalName);
            // For example, the drug category yields "药品管理: 药品/Dict_Drug, 单位/Dict_Unit".
            lines << group->text(0) + QStringLiteral(": ") + nodes.join(QStringLiteral(", "));
        }
        return lines;
    }

private:
    // Owns the container installed as DataContainer for the length of one test.
    std::unique_ptr<TDataContainer> m_container;
    // The container that was global before SetUp, restored in TearDown.
    TDataContainer* m_savedContainer = nullptr;
};

TEST_F(DictManageFixture, CatalogueListsEveryDefinitionUnderItsCategoryInRegistrationOrder)
{
    auto view = View<TDictManageView>();
    QTreeWidget* tree = view->Catalogue();
    // Categories follow the order in which their first dictionary was registered. Dict_Drug opens
    // 药品管理 and Dict_Dept opens 基础字典, with the spaces around its category trimmed. Dict_Unit joins
    // the drug group, and Dict_Misc, which has no Category, comes last under 未分类.
    EXPECT_EQ(Catalogue(tree), QStringList({"药品管理: 药品/Dict_Drug, 单位/Dict_Unit",
                                            "基础字典: 科室/Dict_Dept", "未分类: 其他/Dict_Misc"}));
    EXPECT_FALSE(tree->isColumnHidden(TDictManageView::ccDescription));
    // The logical-name and view columns are kept on each node but never shown; only the
    // description is visible.
    EXPECT_TRUE(tree->isColumnHidden(TDictManageView::ccLogicalName));
    EXPECT_TRUE(tree->isColumnHidden(TDictManageView::ccView));
    EXPECT_EQ(tree->headerItem()->text(0), QStringLiteral("字典目录"));
    // No data view exists until a dictionary is located.
    EXPECT_EQ(view->CurrentView(), nullptr);
}

TEST_F(DictManageFixture, LocateDictShowsTheDictionaryInTheViewOfItsKindMadeOnce)
{
    auto view = View<TDictManageView>();
    // The view is sized and shown so that isVisible on the located views reflects real widget
    // state.
    view->resize(900, 500);
    view->show();
    struct Case
    {
        const char* name;
        const char* className;
    };
    // The lower-case dict_dept checks that lookup ignores case. DefaultViewType=dvTree gives
    // Dict_Dept a tree view, while Dict_Drug, with no view type, gets the table grid.
    const Case cases[] = {{"dict_dept", "TTreeDataView"}, {"Dict_Drug", "TTableGridDataView"}};
    for (const Case& c : cases) {
        view->LocateDict(QString::fromLatin1(c.name));
        TCustomDataView* shown = view->CurrentView();
        ASSERT_NE(shown, nullptr) << c.name;
        EXPECT_EQ(shown->ClassName(), QLatin1String(c.className));
        EXPECT_EQ(shown->ViewData()->LogicalName().toLower(), QString::fromLatin1(c.name).toLower());
        EXPECT_EQ(shown->Caption(), shown->ViewData()->Description());
        EXPECT_TRUE(shown->FilterEditItem()->Visible());
        EXPECT_TRUE(shown->isVisible());
    }
    // The last case leaves the drug grid current.
    auto* grid = qobject_cast<TTableGridDataView*>(view->CurrentView());
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->FormViewAction()->isVisible());

    // Back to the tree: the same view again, the table view hidden.
    view->LocateDict(QStringLiteral("Dict_Dept"));
    TCustomDataView* tree = view->CurrentView();
    view->LocateDict(QStringLiteral("Dict_Drug"));
    // Locating a dictionary again reuses its view instead of building a new one, and switching
    // away hides the view that was shown before.
    EXPECT_EQ(view->CurrentView(), grid);
    EXPECT_FALSE(tree->isVisible());
    // Exactly one view exists per dictionary located so far: the tree and the grid.
    EXPECT_EQ(view->findChildren<TCustomDataView*>().size(), 2);

    // An unknown name changes nothing.
    QTreeWidgetItem* before = view->Catalogue()->currentItem();
    view->LocateDict(QStringLiteral("Dict_Nothing"));
    // An unknown name leaves both the catalogue selection and the shown view unchanged.
    EXPECT_EQ(view->Catalogue()->currentItem(), before);
    EXPECT_EQ(view->CurrentView(), grid);
}

TEST_F(DictManageFixture, DictionaryIsEditableOnlyWhereTheUserHoldsItsAccessCode)
{
    TBaseUser user; // AppCore's user from here on
    user.AccessCodes().Add(QStringLiteral("2010"));
    struct Case
    {
        const char* name;
        bool admin;
        bool editable;
    };
    const Case cases[] = {
        {"Dict_Drug", false, true},  // no code: open to everyone
        {"Dict_Unit", false, true},  // "2010" held
        {"Dict_Misc", false, false}, // "3010" not held
        {"Dict_Misc", true, true},   // the administrator holds every code
        {"Dict_Misc", false, false}, // asked again on every selection
    };
    auto view = View<TDictManageView>();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.admin ? " admin" : ""));
        // The admin flag is set before locating, so the rights check sees this case's user.
        user.SetIsAdmin(c.admin);
        // Going to Dict_Drug first forces a fresh selection, so the rights are evaluated again
        // even when the same dictionary repeats, as in the last case.
        view->LocateDict(QStringLiteral("Dict_Drug"));
        view->LocateDict(QString::fromLatin1(c.name));
        TCustomDataView* shown = view->CurrentView();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->Editing(), c.editable);
        EXPECT_EQ(shown->Inserting(), c.editable);
        EXPECT_EQ(shown->Deleting(), c.editable);
        EXPECT_EQ(shown->AutoEdit(), c.editable) << "typing into a cell edits only with the right";
        EXPECT_EQ(shown->EditAction()->isVisible(), c.editable);
        EXPECT_EQ(shown->CanEdit(), c.editable);
        EXPECT_EQ(shown->CanInsert(), c.editable);
    }
}

TEST_F(DictManageFixture, CatalogueWidthIsKeptInTheSettings)
{
    rtl::TIniFile* ini = AppCore->IniFile();
    {
        auto view = View<TDictManageView>();
        // With no stored width, the catalogue starts at 200.
        EXPECT_EQ(view->Catalogue()->width(), 200);
        view->Catalogue()->setFixedWidth(260); // as the splitter sets it
    }
    // The default of 0 makes a missing entry fail instead of matching by chance.
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("TDictManageView"), QStringLiteral("LeftWidth"), 0), 260);
    auto view = View<TDictManageView>();
    // A new view reads the stored width back.
    EXPECT_EQ(view->Catalogue()->width(), 260);
}

} // namespace
