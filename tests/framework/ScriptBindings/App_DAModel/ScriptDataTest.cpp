// Scripts over local data objects: walking records, the table routines with script callbacks,
// bookmarks as checked handles, the shared definitions, what a script may free, typed access,
// and the export and import wizards a script implements.
#include "tests/framework/App_DAView/DataViewFixture.h"
#include "tests/framework/ScriptBindings/App_DAModel/ScriptFixture.h"

#include "framework/App_DAModel/DataContainer.h"
#include "framework/App_DAModel/ROConnection.h"
#include "framework/ScriptBindings/App_DAModel/DAModelBinding_p.h"

#include <QCoreApplication>

namespace {

using pascal::Program;

// Each test gets its own global data container and a three-record local data set; the global
// wizards are cleared when the test ends.
class DAModelScript : public DataViewFixture
{
protected:
    void SetUp() override
    {
        DataViewFixture::SetUp();
        // The previous global is kept so TearDown can put it back instead of leaving the global
        // pointing at this test's container.
        m_savedContainer = DataContainer;
        container = std::make_unique<TDataContainer>();
        DataContainer = container.get();
        // The expectations below show the records get IDs 1, 2 and 3 in order, categories A, B, A,
        // and that the third part of each string lines up with the Selected field.
        data = LocalData(
            QString(), {QStringLiteral("张三/A/1"), QStringLiteral("李四/B/0"), QStringLiteral("王五/A/1")});
    }
    void TearDown() override
    {
        // Wizards a test installed would otherwise stay in the globals and be seen by the next
        // test.
        DataExportWizard.reset();
        DataImportWizard.reset();
        // The global is restored before the owned container is destroyed, so the global never
        // points at a freed container.
        DataContainer = m_savedContainer;
        container.reset();
        DataViewFixture::TearDown();
    }

    std::unique_ptr<TDataContainer> container;
    std::unique_ptr<TRecordingData> data;

private:
    TDataContainer* m_savedContainer = nullptr;
};

TEST_F(DAModelScript, WalksTheRecordsAndSumsTheSelectedOnes)
{
    // Each program compiles against the DAModel registry, and Expose gives the script a variable
    // bound to the C++ object.
    Program program(DAModelRegistry());
    Expose(program, QStringLiteral("Data: TCustomData;"), data.get());
    ASSERT_COMPILES(program, QStringLiteral(R"(
function Walk: string;
begin
  Result := '';
  Data.First;
  while not Data.Eof do
  begin
    Result := Result + Data.AsString['Name'] + IntToStr(Data.AsInteger['ID']) + ';';
    Data.Next;
  end;
end;

function Sum(const ACategory: string): Double;
begin
  Result := DataTable_GetSelectedSum(Data.Table, 'ID', 'Category', ACategory);
end;

function Names: string;
var L: TStringList;
begin
  L := TStringList.Create;
  DataTable_GetSelectedList(Data.Table, L, 'Name', 'Selected', True);
  Result := L.CommaText + '|' + DataTable_GetSelectedCommaText(Data.Table, 'ID', 'Category', 'A');
  L.Free;
end;

function Find(const AName: string): Integer;
begin
  Result := -1;
  if Data.Locate('Name', AName, [loCaseInsensitive]) then
    Result := Data.AsInteger['ID'];
end;
)"));
    // Walk reads the current record after each Next, so the names come out in table order with
    // their IDs appended.
    EXPECT_EQ(program.Call(QStringLiteral("Walk")).toString(), QStringLiteral("张三1;李四2;王五3;"));
    // Sum adds the ID over records whose Category is A: 1 from 张三 and 3 from 王五 give 4.0. Category
    // C matches no record and gives 0.
    EXPECT_DOUBLE_EQ(program.Call(QStringLiteral("Sum"), {QStringLiteral("A")}).toDouble(), 4.0);
    EXPECT_DOUBLE_EQ(program.Call(QStringLiteral("Sum"), {QStringLiteral("C")}).toDouble(), 0.0);
    // The part before the bar lists the names of records whose Selected is true. The part after it
    // lists the IDs of records in category A.
    EXPECT_EQ(program.Call(QStringLiteral("Names")).toString(), QStringLiteral("张三,王五|1,3"));
    // Locate matches the name and leaves Data on that record, so its ID is read. A name that is
    // not present keeps the -1 default.
    EXPECT_EQ(program.Call(QStringLiteral("Find"), {QStringLiteral("李四")}).toInt(), 2);
    EXPECT_EQ(program.Call(QStringLiteral("Find"), {QStringLiteral("赵六")}).toInt(), -1);
}

TEST_F(DAModelScript, EnumerationsCallTheScriptsMethods)
{
    Program program(DAModelRegistry());
    Expose(program, QStringLiteral("Data: TCustomData;"), data.get());
    ASSERT_COMPILES(program, QStringLiteral(R"(
type
  TVisitor = class
    Seen: string;
    Fields: Integer;
    procedure Visit(ADataTable: TDADataTable; AParam: Variant);
    procedure VisitField(AField: TDAField; AParam: Variant);
  end;

procedure TVisitor.Visit(ADataTable: TDADataTable; AParam: Variant);
begin
  Seen := Seen + Data.AsString['Name'] + AParam;
end;

procedure TVisitor.VisitField(AField: TDAField; AParam: Variant);
begin
  Fields := Fields + AParam;
end;

function Run: string;
var V: TVisitor;
begin
  V := TVisitor.Create;
  EnumDataTable(Data.Table, V.Visit, '|');
  EnumDataTableField(Data.Table, V.VisitField, 10);
  Result := V.Seen + IntToStr(V.Fields);
  V.Free;
end;
)"));
    // Visit runs once per record with Data moved onto it, so all three names appear in order. The
    // total of 40 means VisitField ran four times with 10, once per field of the table.
    EXPECT_EQ(program.Call(QStringLiteral("Run")).toString(), QStringLiteral("张三|李四|王五|40"));
}

TEST_F(DAModelScript, BookmarksAreCheckedHandles)
{
    // Two more data objects: one to show that bookmarks cannot cross between data, and one that is
    // destroyed while a script still holds a bookmark made from it.
    auto other = LocalData(QString(), {QStringLiteral("赵六/A/1")}, QStringLiteral("Other"));
    auto gone = LocalData(QString(), {QStringLiteral("钱七/A/1")}, QStringLiteral("Gone"));
    Program program(DAModelRegistry());
    Expose(program, QStringLiteral("Data: TCustomData;"), data.get());
    Expose(program, QStringLiteral("Other: TCustomData;"), other.get());
    Expose(program, QStringLiteral("Gone: TCustomData;"), gone.get());
    ASSERT_COMPILES(program, QStringLiteral(R"(
var B, G: Pointer;

function Mark: Integer;
begin
  Data.First;
  Data.Next;
  B := Data.GetBookmark;
  G := Gone.GetBookmark;
  Data.Last;
  Data.GotoBookmark(B);
  Result := Data.AsInteger['ID'];
end;

procedure GotoB; begin Data.GotoBookmark(B); end;
procedure Foreign; begin Other.GotoBookmark(B); end;
procedure FreeB; begin Data.FreeBookmark(B); end;
procedure FromGone; begin Data.GotoBookmark(G); end;
procedure NilMark; begin Data.GotoBookmark(nil); end;
)"));
    // Mark bookmarks the second record, moves to the last, then returns to the bookmark, so it
    // reads ID 2.
    EXPECT_EQ(program.Call(QStringLiteral("Mark")).toInt(), 2);
    // A bookmark made by Data is rejected on Other, and the error names the data that made it.
    EXPECT_EQ(ErrorOf([&] { program.Call(QStringLiteral("Foreign")); }),
              QStringLiteral("Invalid bookmark: it belongs to the data \"Patients\""));
    // Destroying Gone leaves G as a handle to data that no longer exists. It is reported with the
    // same message as nil.
    gone.reset();
    const QString invalid = QStringLiteral("Invalid bookmark: it was freed or never made by this data");
    EXPECT_EQ(ErrorOf([&] { program.Call(QStringLiteral("FromGone")); }), invalid);
    EXPECT_EQ(ErrorOf([&] { program.Call(QStringLiteral("NilMark")); }), invalid);
    // An empty error here shows B still works before it is freed.
    EXPECT_EQ(ErrorOf([&] { program.Call(QStringLiteral("GotoB")); }), QString());
    program.Call(QStringLiteral("FreeB"));
    // After FreeBookmark the handle is dead: using it again, or freeing it a second time, gives
    // the invalid message.
    EXPECT_EQ(ErrorOf([&] { program.Call(QStringLiteral("GotoB")); }), invalid);
    EXPECT_EQ(ErrorOf([&] { program.Call(QStringLiteral("FreeB")); }), invalid) << "freed twice";
}

TEST_F(DAModelScript, SharedDefinitionsByLogicalName)
{
    // This is registered from C++ before the script compiles. The null class, flag 1 and create
    // parameter p come back through Describe as TCustomData, 1 and p.
    container->RegisterData(nullptr, QString(), QStringLiteral("Dict"), 1, QStringLiteral("p"));
    Program program(DAModelRegistry());
    ASSERT_COMPILES(program, QStringLiteral(R"(
function Lookup(const AName: string): string;
begin
  Result := DataContainer[AName].LogicalName;
end;

function Describe: string;
var D: TDataDefinition;
begin
  D := DataContainer.ItemsByIndex[0];
  Result := D.LogicanName + ',' + IntToStr(D.Flag) + ',' + D.CreateParam + ',' + D.DataClass.ClassName + ',' +
    IntToStr(DataContainer.Count) + ',' + IntToStr(DD_DICTIONARY);
end;

procedure Again; begin DataContainer.RegisterData(nil, '', 'dict', 0, ''); end;
function NotFound: string; begin Result := sCommonDataContainerNotExists; end;
function OutOfRange: string; begin Result := DataContainer.ItemsByIndex[5].LogicanName; end;
)"));
    // The lower-case name finds Dict, so the container's default property matches logical names
    // regardless of case.
    EXPECT_EQ(program.Call(QStringLiteral("Lookup"), {QStringLiteral("dict")}).toString(),
              QStringLiteral("Dict"));
    EXPECT_EQ(program.Call(QStringLiteral("Describe")).toString(),
              QStringLiteral("Dict,1,p,TCustomData,1,1"));
    const QString notFound = program.Call(QStringLiteral("NotFound")).toString();
    // The resource string comes back unformatted, with its placeholder. The lookup error is that
    // text with the missing name put in the placeholder's place.
    EXPECT_EQ(notFound, QStringLiteral("没有找到公共数据:%s"));
    EXPECT_EQ(ErrorOf([&] { program.Call(QStringLiteral("Lookup"), {QStringLiteral("Nope")}); }),
              QString(notFound).replace(QStringLiteral("%s"), QStringLiteral("Nope")));
    // Registering 'dict' again is refused even though the case differs. The error quotes the name
    // as it was passed.
    EXPECT_EQ(ErrorOf([&] { program.Call(QStringLiteral("Again")); }),
              QStringLiteral("重复定义逻辑数据:dict"));
    // With one definition registered, index 5 raises the container's range error.
    EXPECT_EQ(ErrorOf([&] { program.Call(QStringLiteral("OutOfRange")); }),
              QStringLiteral("公共数据索引超出范围"));
}

TEST_F(DAModelScript, ScriptsFreeOnlyWhatTheyOwn)
{
    Program program(DAModelRegistry());
    Expose(program, QStringLiteral("Data: TCustomData;"), data.get());
    ASSERT_COMPILES(program, QStringLiteral(R"(
var Mine: TDataContainer; Def: TDataDefinition;

procedure FreeShared; begin DataContainer.Free; end;
procedure FreeData; begin Data.Free; end;

function OwnContainer: Integer;
var D: TCustomData;
begin
  Mine := TDataContainer.Create;
  Mine.RegisterData(nil, '', 'X', 0, '');
  Def := Mine.ItemsByIndex[0];
  D := Mine.CreateData(nil, 'X');
  D.Free;
  Result := Mine.Count;
  Mine.Free;
end;

function UseFreedDefinition: string; begin Result := Def.LogicanName; end;
procedure FreeDefinitionOfShared; begin DataContainer.ItemsByIndex[0].Free; end;
)"));
    // %1 is filled with the class of the object the script tried to free.
    const QString refused =
        QStringLiteral("%1.Destroy: the object belongs to the application and cannot be freed by a script");
    EXPECT_EQ(ErrorOf([&] { program.Call(QStringLiteral("FreeShared")); }),
              refused.arg(QStringLiteral("TDataContainer")));
    EXPECT_EQ(ErrorOf([&] { program.Call(QStringLiteral("FreeData")); }),
              refused.arg(QStringLiteral("TCustomData")));
    // Objects the script created may be freed: its own container held one definition when Count
    // was read, and then the container was freed.
    EXPECT_EQ(program.Call(QStringLiteral("OwnContainer")).toInt(), 1);
    // Def belonged to the freed container, so reading it raises an access-violation error.
    EXPECT_TRUE(ErrorOf([&] {
                    program.Call(QStringLiteral("UseFreedDefinition"));
                }).startsWith(QStringLiteral("Access violation")));
    // This is registered after OwnContainer ran so that ItemsByIndex[0] exists. Nothing else is
    // registered in this test's container, so a Count of 1 shows the definition survived.
    container->RegisterData(nullptr, QString(), QStringLiteral("Kept"), 0, QString());
    EXPECT_EQ(ErrorOf([&] { program.Call(QStringLiteral("FreeDefinitionOfShared")); }),
              refused.arg(QStringLiteral("TDataDefinition")));
    EXPECT_EQ(container->Count(), 1);
    EXPECT_EQ(data->RecordCount(), 3) << "the refused Free left the data alone";
}

TEST_F(DAModelScript, TypedAccessAttributesAndEnumerations)
{
    Program program(DAModelRegistry());
    Expose(program, QStringLiteral("Data: TCustomData;"), data.get());
    ASSERT_COMPILES(program, QStringLiteral(R"(
function Money(AValue: Currency): Currency;
var D: TCustomData;
begin
  D := TCustomData.Create(nil, nil, '', 'Money');
  try
    D.CreateLocalTableFields('Description=钱', ['Fee', 'Paid'], [datCurrency, datDecimal], [0, 0], ['', '']);
    D.Open;
    D.Insert;
    D.AsCurrency['Fee'] := AValue;
    D.AsDecimal['Paid'] := D.AsCurrency['Fee'] * 2;
    D.Save;
    Result := D.AsCurrency['Fee'] + D.AsDecimal['Paid'];
    if D.Description <> '钱' then
      Result := -1;
  finally
    D.Free;
  end;
end;

procedure XmlField;
var D: TCustomData;
begin
  D := TCustomData.Create(nil, nil, '', 'Xml');
  try
    D.CreateLocalTableFields('', ['X'], [datXml], [0], ['']);
  finally
    D.Free;
  end;
end;

procedure Mark;
begin
  Data.CustomAttributes.Values['Color'] := 'Red';
  Data.FieldCustomAttributes['Name'].Add('Width=80');
  Data.FieldDisplayLabel['Name'] := '姓名';
end;

function Read: string;
begin
  Result := Data.CustomAttributes.Values['Color'] + Data.FieldCustomAttributes['Name'].Values['Width'] +
    Data.FieldDisplayLabel['Name'] + Data.GetRecordText('Name;Category', '-');
end;

procedure WriteReporterTypeField; begin Data.ReporterTypeField := 'X'; end;
)"));
    // Four decimals both ways: 12.3456 + 24.6912.
    const QVariant money =
        program.Call(QStringLiteral("Money"), {QVariant::fromValue(rtl::Currency::FromRaw(123456))});
    // The result keeps its Currency type rather than becoming a double, so the raw value can be
    // compared exactly.
    ASSERT_EQ(money.userType(), qMetaTypeId<rtl::Currency>());
    EXPECT_EQ(money.value<rtl::Currency>().Raw(), 370368);
    // Field types this client lacks are refused by name when the fields are created, not silently
    // dropped.
    EXPECT_EQ(ErrorOf([&] { program.Call(QStringLiteral("XmlField")); }),
              QStringLiteral("TDADataType.datXml is not available in this client"));
    // GetRecordText in Read reads the current record, so Data is put on its first record first.
    data->First();
    program.Call(QStringLiteral("Mark"));
    // Writes made through the script's properties are visible on the C++ object.
    EXPECT_EQ(data->CustomAttributes().Values(QStringLiteral("Color")), QStringLiteral("Red"));
    EXPECT_EQ(data->FieldCustomAttributes(QStringLiteral("Name")).Values(QStringLiteral("Width")),
              QStringLiteral("80"));
    // GetRecordText pairs each listed field's label with its value and joins the pairs with the
    // separator. Name shows the label 姓名 that Mark set, and Category keeps its own name.
    EXPECT_EQ(program.Call(QStringLiteral("Read")).toString(),
              QStringLiteral("Red80姓名姓名:张三-Category:A"));
    // The property can still be read, but its write side raises a not-available error.
    EXPECT_EQ(ErrorOf([&] { program.Call(QStringLiteral("WriteReporterTypeField")); }),
              QStringLiteral("TCustomData.ReporterTypeField (writing) is not available in this client"));
}

// Script classes that implement the two wizard interfaces, and routines to install them into the
// globals, inspect them and clear the export wizard. Each call writes its arguments into Log.
const char* const kWizardScript = R"(
type
  TMyExport = class(TInterfacedObject, IDataExportWizard)
    procedure ExportData(ADataSet: TDataSet; AExportFields: string);
  end;
  TMyImport = class(TInterfacedObject, IDataImportWizard)
    procedure ImportData(ADataSet: TDataSet; AImportFields, AKeyColumns: string);
  end;

var Log: string;

procedure TMyExport.ExportData(ADataSet: TDataSet; AExportFields: string);
begin
  Log := AExportFields + ':' + DataTable_GetSelectedCommaText(TDADataTable(ADataSet), 'Name', 'Category', 'A');
end;

procedure TMyImport.ImportData(ADataSet: TDataSet; AImportFields, AKeyColumns: string);
begin
  Log := AImportFields + '/' + AKeyColumns;
end;

procedure Install;
begin
  DataExportWizard := TMyExport.Create;
  DataImportWizard := TMyImport.Create;
end;

function Installed: Boolean; begin Result := Assigned(DataExportWizard) and Assigned(DataImportWizard); end;
function GetLog: string; begin Result := Log; end;
procedure Remove; begin DataExportWizard := nil; end;
)";

TEST_F(DAModelScript, TheExportPathCallsTheScriptsWizard)
{
    auto view = View();
    view->SetViewData(data.get());
    Program program(DAModelRegistry());
    ASSERT_COMPILES(program, QString::fromUtf8(kWizardScript));
    program.Run();
    // No wizard is installed yet, since the globals start cleared for this program.
    EXPECT_FALSE(program.Call(QStringLiteral("Installed")).toBool());
    view->DataExport(); // nothing to call yet
    EXPECT_EQ(program.Call(QStringLiteral("GetLog")).toString(), QString());

    program.Call(QStringLiteral("Install"));
    ASSERT_NE(DataExportWizard, nullptr);
    EXPECT_TRUE(program.Call(QStringLiteral("Installed")).toBool());
    view->DataExport();
    const QString log = program.Call(QStringLiteral("GetLog")).toString();
    // The export wizard received the names of the category A records. Everything before the colon
    // is the field list that the view passed.
    EXPECT_TRUE(log.endsWith(QStringLiteral(":张三,王五"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Name")))
        << "the visible fields come along: " << log.toStdString();
    // Called directly from C++, the script's ImportData still runs and writes Log.
    DataImportWizard->ImportData(data->Table(), QStringLiteral("Name"), QStringLiteral("ID"));
    EXPECT_EQ(program.Call(QStringLiteral("GetLog")).toString(), QStringLiteral("Name/ID"));

    // Remove clears only the export global, and the script sees that from C++ as nullptr.
    program.Call(QStringLiteral("Remove"));
    EXPECT_EQ(DataExportWizard, nullptr);
    // Installed again just before Reset, so a script-made wizard is still in the globals when its
    // program unloads.
    program.Call(QStringLiteral("Install"));

    // The script goes away: the wizard it left refuses clearly, and other scripts see none.
    program.Reset();
    EXPECT_EQ(ErrorOf([&] { view->DataExport(); }),
              QStringLiteral("The script that implements ExportData is no longer loaded"));
    // The same text compiled into a new program does not see the wizard the unloaded program left
    // behind.
    Program other(DAModelRegistry());
    ASSERT_COMPILES(other, QString::fromUtf8(kWizardScript));
    EXPECT_FALSE(other.Call(QStringLiteral("Installed")).toBool());
}

// A wizard the application set, reached from a script through the interface.
class TRecordingExport final : public IDataExportWizard
{
public:
    // Records the table's logical name and the field list, so the test can check exactly which
    // calls arrived.
    void ExportData(da::TDADataTable* ADataSet, const QString& AExportFields) override
    {
        Calls << ADataSet->LogicalName() + QLatin1Char(':') + AExportFields;
    }
    QStringList Calls;
};

TEST_F(DAModelScript, AnApplicationWizardIsCalledFromAScript)
{
    // The global holds the wizard by shared pointer, so the test keeps its own reference to
    // compare identity later.
    auto wizard = std::make_shared<TRecordingExport>();
    DataExportWizard = wizard;
    Program program(DAModelRegistry());
    Expose(program, QStringLiteral("Data: TCustomData;"), data.get());
    ASSERT_COMPILES(program, QStringLiteral(R"(
procedure Run;
var W: IDataExportWizard;
begin
  W := DataExportWizard;
  W.ExportData(TDataSet(Data.Table), 'Name');
  DataExportWizard := nil;
  DataExportWizard := W;
end;
)"));
    program.Call(QStringLiteral("Run"));
    // The call reached the C++ wizard with Data's table, whose logical name is Patients, as the
    // bookmark error also shows.
    EXPECT_EQ(wizard->Calls, QStringList{QStringLiteral("Patients:Name")});
    // Reading the global into a script interface variable and assigning it back gives the original
    // object, not a wrapper.
    EXPECT_EQ(DataExportWizard, wizard) << "assigned back, the same wizard";
}

} // namespace

namespace {

TEST_F(DAModelScript, ConnectionSettingsAreWritableFromScripts)
{
    Program program(DAModelRegistry());
    ASSERT_COMPILES(program, QStringLiteral(R"(
function Run: string;
var C: TROConnection;
begin
  C := TROConnection.Create(nil, 'supertcp://127.0.0.1:9900/bin');
  try
    C.TargetList.Add('http://127.0.0.1:9901/bin');
    C.TargetUrl := 'supertcp://127.0.0.1:9902/bin';
    C.SystemServiceName := 'Sys';
    Result := C.TargetUrl + ' ' + IntToStr(C.TargetList.Count) + ' ' + C.SystemServiceName + ' ' +
      C.LoginServiceName + ' ' + IntToStr(C.TargetIndex);
  finally
    C.Free;
  end;
end;
)"));
    // TargetList holds only the one added entry, so neither the constructor URL nor the TargetUrl
    // write is added to it. LoginServiceName keeps its default, and TargetIndex reads -1.
    EXPECT_EQ(program.Call(QStringLiteral("Run")).toString(),
              QStringLiteral("supertcp://127.0.0.1:9902/bin 1 Sys LoginService -1"));
}

// Handles to what a connection or a table owns expire with the owner, or when the owner
// replaces the object.
TEST(DAModelHandles, OwnedHandlesExpireWithTheirOwner)
{
    pascal::Registry& reg = DAModelRegistry();
    auto connection =
        std::make_unique<TROConnection>(nullptr, QStringLiteral("supertcp://127.0.0.1:9900/bin"));
    // The signal named here ends the handle when the owner emits it. The service is wrapped
    // without one, so only the owner's destruction ends its handle.
    pascal::Value message = damodel_binding::WrapOwned(
        reg, connection->ROMessage(), QStringLiteral("TROMessage"), connection.get(), "TargetChanged()");
    // A second handle to the same object expires together with the first.
    pascal::Value again = damodel_binding::WrapOwned(
        reg, connection->ROMessage(), QStringLiteral("TROMessage"), connection.get(), "TargetChanged()");
    pascal::Value service = damodel_binding::WrapOwned(reg, connection->ROService(),
                                                       QStringLiteral("TRORemoteService"), connection.get());
    ASSERT_TRUE(message.Host()->Valid());
    EXPECT_EQ(message.Host()->cls, reg.FindClass(QStringLiteral("TROMessage")));
    connection->SetTargetUrl(QStringLiteral("supertcp://127.0.0.1:9901/bin"));
    // Deferred deletions are delivered here, so anything the target change scheduled with
    // deleteLater is done before the handles are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(message.Host()->Valid()) << "the message was replaced";
    EXPECT_FALSE(again.Host()->Valid());
    EXPECT_TRUE(service.Host()->Valid()) << "the service object stays";
    // Destroying the owner ends the handle that had no signal.
    connection.reset();
    EXPECT_FALSE(service.Host()->Valid());
}

} // namespace
