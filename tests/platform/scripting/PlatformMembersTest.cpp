// The platform's non-visual classes used from scripts on live C++ objects.
#include "platform/scripting/PlatformMembers.h"
#include "platform/dataaccess/DADataSource.h"
#include "platform/dataaccess/DADataTable.h"
#include "platform/pascal/HostBind.h"
#include "platform/pascal/Program.h"
#include "platform/pascal/Registry.h"
#include "platform/rtl/IniFile.h"
#include "platform/scripting/PlatformClasses.h"

#include <QBuffer>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using pascal::Value;

// Each test registers the platform classes into its own Registry; Give collects host globals and
// Run builds a fresh Program per call, so scripts share nothing but the host objects themselves.
class PlatformMembers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scripting::RegisterPlatformClasses(reg);
        // Resolve must succeed before any script compiles; on failure the first error is printed.
        ASSERT_TRUE(reg.Resolve()) << (reg.Errors().empty() ? std::string()
                                                            : reg.Errors().front().message.toStdString());
    }

    // A host object as a script global of the declared class.
    void Give(const QString& declaration, std::function<Value()> get)
    {
        // The getter is kept, not called, until a program is built in Run.
        variables.push_back({declaration, std::move(get)});
    }

    // Compiles and runs the source; the text of what the script raised, or "" when it ran through.
    std::string Run(const QString& source)
    {
        pascal::Program program(reg);
        // Every collected global is declared on the program; writes from the script go to a setter
        // that ignores them.
        for (auto& [decl, get] : variables)
            program.AddVariable(decl, get, [](const Value&) {});
        // Compile failures and raised exceptions both come back as text, so a test compares one
        // string; a raised exception reads "ClassName: Message", for example "EListError: List
        // index out of bounds (3)".
        if (!program.Compile(source))
            return "compile: " + program.ErrorText().toStdString();
        // Only rtl::Exception is caught here; anything else escapes to the calling test.
        try {
            program.Run();
        } catch (const rtl::Exception& e) {
            return QString(e.ClassName() + QStringLiteral(": ") + e.Message()).toStdString();
        }
        return {};
    }

    // Patients with a quantity and an amount: the fixture the dataset scripts walk.
    void MakeTable(da::TDADataTable& table)
    {
        table.AddField(QStringLiteral("Name"), da::TDADataType::datString, 20);
        table.AddField(QStringLiteral("Qty"), da::TDADataType::datInteger);
        table.AddField(QStringLiteral("Amount"), da::TDADataType::datCurrency);
        table.Open();
        // Four records in this order; Qty sums to 3+4+5+7 = 19 and Amount to 1.5+2.25+10.0+0.0 =
        // 13.75, the totals the walking script checks.
        table.LoadRecords({QStringLiteral("Name"), QStringLiteral("Qty"), QStringLiteral("Amount")},
                          {{QStringLiteral("Alice"), 3, 1.5},
                           {QStringLiteral("Bob"), 4, 2.25},
                           {QStringLiteral("Bobby"), 5, 10.0},
                           {QStringLiteral("Carol"), 7, 0.0}});
        // Leaves the cursor on Alice.
        table.First();
    }

    pascal::Registry reg;
    std::vector<std::pair<QString, std::function<Value()>>> variables;
};

TEST_F(PlatformMembers, DataTypeOrdinalsNameTheSameTypeOnBothSides)
{
    const pascal::Type* script = reg.FindType(QStringLiteral("TDADataType"));
    ASSERT_TRUE(script);
    int mapped = 0;
    // Walks every script ordinal; those with no C++ type are skipped, and each mapped one must
    // name the same type and map back to the same ordinal.
    for (int ordinal = 0; ordinal < script->members.size(); ++ordinal) {
        const auto type = scripting::DataTypeOfScriptOrdinal(ordinal);
        if (!type)
            continue;
        ++mapped;
        EXPECT_EQ(da::DataTypeName(*type).toStdString(), script->members.at(ordinal).toStdString());
        EXPECT_EQ(scripting::ScriptOrdinalOfDataType(*type), ordinal);
    }
    EXPECT_EQ(mapped, int(da::TDADataType::datBlob) + 1); // every C++ type has its ordinal
    // Ordinals one past the last member and below zero both yield no type.
    EXPECT_FALSE(scripting::DataTypeOfScriptOrdinal(int(script->members.size())));
    EXPECT_FALSE(scripting::DataTypeOfScriptOrdinal(-1));
}

TEST_F(PlatformMembers, RemoteEnumerationsKeepTheWireCodes)
{
    const pascal::Type* types = reg.FindType(QStringLiteral("TRODataType"));
    ASSERT_TRUE(types);
    // One script member per wire code from 0 to rtLastDataType; member names are compared
    // case-insensitively with "rt" plus the C++ name.
    ASSERT_EQ(types->members.size(), remoting::rtLastDataType + 1);
    for (int code = 0; code <= remoting::rtLastDataType; ++code) {
        const auto t = scripting::RODataTypeOfScriptOrdinal(code);
        ASSERT_TRUE(t);
        EXPECT_EQ(types->members.at(scripting::ScriptOrdinalOfRODataType(*t)).toLower().toStdString(),
                  (QStringLiteral("rt") + remoting::DataTypeName(*t)).toLower().toStdString());
    }
    EXPECT_FALSE(scripting::RODataTypeOfScriptOrdinal(remoting::rtLastDataType + 1));

    const pascal::Type* flags = reg.FindType(QStringLiteral("TRODLParamFlag"));
    ASSERT_TRUE(flags);
    const std::pair<remoting::TRODLParamFlag, const char*> flagNames[] = {{remoting::fIn, "fIn"},
                                                                          {remoting::fOut, "fOut"},
                                                                          {remoting::fInOut, "fInOut"},
                                                                          {remoting::fResult, "fResult"}};
    // Each flag is checked both ways: its ordinal names it, and looking its name up gives the flag
    // back.
    for (auto [flag, name] : flagNames) {
        EXPECT_EQ(flags->members.at(scripting::ScriptOrdinalOfParamFlag(flag)).toStdString(), name);
        EXPECT_EQ(scripting::ParamFlagOfScriptOrdinal(flags->members.indexOf(QLatin1String(name))), flag);
    }
    // Ordinal 4 lies past the four flags.
    EXPECT_FALSE(scripting::ParamFlagOfScriptOrdinal(4));
}

TEST_F(PlatformMembers, OperatorStateAndLocateOrdinals)
{
    using Op = da::TDABinaryOperator;
    // All sixteen operators are listed, so the size check against the script type shows none is
    // missing.
    const std::pair<Op, const char*> operators[] = {
        {Op::dboAnd, "dboAnd"},
        {Op::dboOr, "dboOr"},
        {Op::dboXor, "dboXor"},
        {Op::dboLess, "dboLess"},
        {Op::dboLessOrEqual, "dboLessOrEqual"},
        {Op::dboGreater, "dboGreater"},
        {Op::dboGreaterOrEqual, "dboGreaterOrEqual"},
        {Op::dboNotEqual, "dboNotEqual"},
        {Op::dboEqual, "dboEqual"},
        {Op::dboLike, "dboLike"},
        {Op::dboIn, "dboIn"},
        {Op::dboAddition, "dboAddition"},
        {Op::dboSubtraction, "dboSubtraction"},
        {Op::dboMultiply, "dboMultiply"},
        {Op::dboDivide, "dboDivide"},
        {Op::dboNotIn, "dboNotIn"},
    };
    const pascal::Type* ops = reg.FindType(QStringLiteral("TDABinaryOperator"));
    ASSERT_TRUE(ops);
    ASSERT_EQ(ops->members.size(), int(std::size(operators)));
    for (auto [op, name] : operators) {
        EXPECT_EQ(ops->members.at(scripting::ScriptOrdinalOfBinaryOperator(op)).toStdString(), name);
        EXPECT_EQ(scripting::BinaryOperatorOfScriptOrdinal(ops->members.indexOf(QLatin1String(name))), op);
    }

    using S = da::TDatasetState;
    const std::pair<S, const char*> states[] = {
        {S::dsInactive, "dsInactive"}, {S::dsBrowse, "dsBrowse"},         {S::dsEdit, "dsEdit"},
        {S::dsInsert, "dsInsert"},     {S::dsCalcFields, "dsCalcFields"}, {S::dsFilter, "dsFilter"}};
    const pascal::Type* stateType = reg.FindType(QStringLiteral("TDataSetState"));
    ASSERT_TRUE(stateType);
    for (auto [state, name] : states)
        EXPECT_EQ(stateType->members.at(scripting::ScriptOrdinalOfDatasetState(state)).toStdString(), name);

    // bits walks the four combinations of the two locate options, 0 to 3, each turned into a
    // script set and back unchanged.
    for (int bits = 0; bits < 4; ++bits) {
        da::TLocateOptions options;
        options.setFlag(da::TLocateOption::loCaseInsensitive, bits & 1);
        options.setFlag(da::TLocateOption::loPartialKey, bits & 2);
        EXPECT_EQ(scripting::LocateOptionsOfScriptSet(scripting::ScriptSetOfLocateOptions(options)), options);
    }
}

TEST_F(PlatformMembers, ScriptWalksSumsEditsAndLocatesTheTable)
{
    da::TDADataTable table;
    MakeTable(table);
    Give(QStringLiteral("T: TDADataTable;"), [&] { return reg.WrapQObject(&table); });
    // Trace: Last then Prior lands on Bobby; a case-insensitive Locate of "bob" finds Bob (Qty 4)
    // and fails without the option; partial "Bobb" finds Bobby, whose Qty becomes 5*10 = 50 after
    // Edit and Post; the appended Dave is cancelled, leaving 4 records.
    EXPECT_EQ(Run(QStringLiteral(R"(
var Sum: Integer; Total: Currency; F: TDAField;
begin
  if not T.Active or (T.RecordCount <> 4) or (T.FieldCount <> 3) then raise Exception.Create('shape');
  if T.Fields[1].FieldName <> 'Qty' then raise Exception.Create('fields');
  Sum := 0; Total := 0;
  T.First;
  while not T.Eof do begin
    Sum := Sum + T.FieldByName('Qty').AsInteger;
    Total := Total + T.FieldByName('Amount').AsCurrency;
    T.Next;
  end;
  if Sum <> 19 then raise Exception.CreateFmt('sum %d', [Sum]);
  if Total <> 13.75 then raise Exception.Create('total');
  T.Last;
  T.Prior;
  if T['Name'] <> 'Bobby' then raise Exception.Create('prior: ' + T['Name']);

  if not T.Locate('Name', 'bob', [loCaseInsensitive]) then raise Exception.Create('locate');
  if T.FieldValues['Qty'] <> 4 then raise Exception.Create('located the wrong record');
  if T.Locate('Name', 'bob', []) then raise Exception.Create('case counts without the option');
  if not T.Locate('Name', 'Bobb', [loPartialKey]) then raise Exception.Create('partial');
  if T.FieldByName('Name').AsString <> 'Bobby' then raise Exception.Create('partial record');

  T.Edit;
  if T.State <> dsEdit then raise Exception.Create('state');
  F := T.FieldByName('Qty');
  F.AsInteger := F.AsInteger * 10;
  T.Post;
  if T.State <> dsBrowse then raise Exception.Create('browse');

  T.Append;
  T['Name'] := 'Dave';
  T.FieldByName('Qty').Value := Null;
  if not T.FieldByName('Qty').IsNull then raise Exception.Create('null');
  T.Cancel;
  if T.RecordCount <> 4 then raise Exception.Create('cancel');
end.)")),
              "");
    // Checked from C++ afterwards: the edit the script posted stays in the table.
    ASSERT_TRUE(table.Locate(QStringLiteral("Name"), QStringLiteral("Bobby")));
    EXPECT_EQ(table.FieldByName(QStringLiteral("Qty"))->AsInteger(), 50);
    EXPECT_EQ(table.RecordCount(), 4);
}

TEST_F(PlatformMembers, BookmarksAreCheckedHandles)
{
    da::TDADataTable table, other;
    MakeTable(table);
    MakeTable(other);
    Give(QStringLiteral("T: TDADataTable;"), [&] { return reg.WrapQObject(&table); });
    Give(QStringLiteral("U: TDADataTable;"), [&] { return reg.WrapQObject(&other); });
    // The prologue leaves B marking Carol and the cursor on Alice; each Run appends a tail that
    // ends the program.
    const QString prologue = QStringLiteral(R"(
var B: TBookmark;
begin
  T.Locate('Name', 'Carol', []);
  B := T.GetBookmark;
  T.First;
)");
    // A live bookmark comes back to its record.
    EXPECT_EQ(Run(prologue + QStringLiteral(R"(
  T.GotoBookmark(B);
  if T['Name'] <> 'Carol' then raise Exception.Create('goto');
  if not T.BookmarkValid(B) then raise Exception.Create('valid');
  T.FreeBookmark(B);
end.)")),
              "");
    struct Case
    {
        const char* name;
        const char* tail;
        const char* raised;
    };
    // Freed or nil bookmarks raise as never given out, another table's bookmark as foreign, and
    // one whose record was deleted as Record not found.
    const Case cases[] = {
        {"freed", "T.FreeBookmark(B); T.GotoBookmark(B); end.",
         "EDatabaseError: Invalid bookmark: it was freed or never given out"},
        {"freed twice", "T.FreeBookmark(B); T.FreeBookmark(B); end.",
         "EDatabaseError: Invalid bookmark: it was freed or never given out"},
        {"foreign", "U.GotoBookmark(B); end.",
         "EDatabaseError: Invalid bookmark: it belongs to another table"},
        {"made up", "T.GotoBookmark(nil); end.",
         "EDatabaseError: Invalid bookmark: it was freed or never given out"},
        {"record deleted", "T.GotoBookmark(B); T.Delete; T.First; T.GotoBookmark(B); end.",
         "EDatabaseError: Record not found"},
    };
    // Rows run against the same table, so "record deleted", which removes Carol for good, must
    // stay last; the Run after it only asks U.
    for (const Case& c : cases)
        EXPECT_EQ(Run(prologue + QLatin1String(c.tail)), c.raised) << c.name;
    // BookmarkValid answers false for another table's bookmark instead of raising.
    EXPECT_EQ(
        Run(prologue + QStringLiteral("if U.BookmarkValid(B) then raise Exception.Create('foreign'); end.")),
        "");
}

TEST_F(PlatformMembers, FieldErrorsRaiseTheTablesOwnErrors)
{
    auto table = std::make_unique<da::TDADataTable>();
    MakeTable(*table);
    Give(QStringLiteral("T: TDADataTable;"), [&] { return reg.WrapQObject(table.get()); });
    // FieldByName raises an EDatabaseError the script can catch by class, while FindField returns
    // nil for the same missing name.
    EXPECT_EQ(Run(QStringLiteral(R"(
var Caught: string;
begin
  try
    T.FieldByName('Nope');
  except
    on E: EDatabaseError do Caught := E.Message;
  end;
  if Caught <> 'Field ''Nope'' not found' then raise Exception.Create('caught: ' + Caught);
  if T.FindField('Nope') <> nil then raise Exception.Create('find');
end.)")),
              "");
    // Indexing past the three fields raises EListError naming the index.
    EXPECT_EQ(Run(QStringLiteral("var F: TDAField; begin F := T.Fields[3]; end.")),
              "EListError: List index out of bounds (3)");

    // A field kept by a script outlives its place in the table: using it raises.
    pascal::Program program(reg);
    // This program is kept across calls: Keep stores a field in a script global and Use reads it
    // later, after the field's table has changed.
    program.AddVariable(
        QStringLiteral("T: TDADataTable;"), [&] { return reg.WrapQObject(table.get()); },
        [](const Value&) {});
    ASSERT_TRUE(program.Compile(QStringLiteral(R"(
var Kept: TDAField;
procedure Keep; begin Kept := T.FieldByName('Amount'); end;
function Use: string; begin Result := Kept.FieldName; end;
begin end.)")))
        << program.ErrorText().toStdString();
    program.Run();
    program.Call(QStringLiteral("Keep"));
    EXPECT_EQ(program.Call(QStringLiteral("Use")).toString(), QStringLiteral("Amount"));
    // Closed before the field is removed from it.
    table->Close();
    table->RemoveField(table->FieldByName(QStringLiteral("Amount")));
    // Program::Call is not wrapped by Run, so the EAccessViolation reaches the test as a C++
    // exception.
    EXPECT_THROW(program.Call(QStringLiteral("Use")), rtl::EAccessViolation);
    // Destroying the whole table while the script still holds the field must also raise
    // EAccessViolation.
    table.reset();
    EXPECT_THROW(program.Call(QStringLiteral("Use")), rtl::EAccessViolation);
}

TEST_F(PlatformMembers, DataSourceHandsOutItsTableAsADataSet)
{
    da::TDADataTable table;
    MakeTable(table);
    da::TDADataSource source(nullptr, &table);
    Give(QStringLiteral("S: TDADataSource;"), [&] { return reg.WrapQObject(&source); });
    // S.DataSet is the bound table, so moving D moves S.DataTable too (RecNo 4 at Carol); after
    // binding a fresh empty TDAMemDataTable and freeing it, the source's DataTable reads nil.
    EXPECT_EQ(Run(QStringLiteral(R"(
var D: TDataSet; M: TDAMemDataTable;
begin
  D := S.DataSet;
  D.Last;
  if D.FieldByName('Name').AsString <> 'Carol' then raise Exception.Create('dataset');
  if S.DataTable.RecNo <> 4 then raise Exception.Create('same table');
  S.Enabled := False;
  M := TDAMemDataTable.Create(nil);
  S.DataTable := M;
  if S.DataSet.FieldCount <> 0 then raise Exception.Create('switch');
  M.Free;
  if S.DataTable <> nil then raise Exception.Create('freed table still bound');
end.)")),
              "");
    // The Enabled value the script set shows on the C++ object.
    EXPECT_FALSE(source.Enabled());
}

TEST_F(PlatformMembers, IniFileRoundTrip)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The path lies in a subdirectory that does not exist yet, so the file written through it only
    // exists if that directory gets created.
    const QString path = dir.filePath(QStringLiteral("sub/settings.ini"));
    Give(QStringLiteral("Path: string;"), [&] { return Value::String(path); });
    // Lookups ignore the case of section and key ("main", "title"), sections and keys list in
    // written order, and section values list as key=value; UpdateFile saves the deletions the C++
    // check then reads.
    EXPECT_EQ(Run(QStringLiteral(R"(
var F: TIniFile; L: TStringList;
begin
  F := TIniFile.Create(Path);
  F.WriteString('Main', 'Title', 'Ward 3');
  F.WriteInteger('Main', 'Beds', 24);
  F.WriteBool('Main', 'Open', True);
  F.WriteFloat('Rates', 'Fee', 12.5);
  F.Free;

  F := TIniFile.Create(Path);
  L := TStringList.Create;
  try
    if F.FileName <> Path then raise Exception.Create('name');
    if F.ReadString('main', 'title', '') <> 'Ward 3' then raise Exception.Create('string');
    if F.ReadInteger('Main', 'Beds', 0) <> 24 then raise Exception.Create('integer');
    if not F.ReadBool('Main', 'Open', False) then raise Exception.Create('bool');
    if F.ReadFloat('Rates', 'Fee', 0) <> 12.5 then raise Exception.Create('float');
    if F.ReadInteger('Main', 'Missing', 7) <> 7 then raise Exception.Create('default');
    F.ReadSections(L);
    if L.CommaText <> 'Main,Rates' then raise Exception.Create('sections ' + L.CommaText);
    F.ReadSection('Main', L);
    if L.CommaText <> 'Title,Beds,Open' then raise Exception.Create('keys ' + L.CommaText);
    F.ReadSectionValues('Rates', L);
    if L[0] <> 'Fee=12.5' then raise Exception.Create('values ' + L[0]);
    F.DeleteKey('Main', 'Beds');
    if F.ValueExists('Main', 'Beds') or not F.ValueExists('Main', 'Open') then raise Exception.Create('delete');
    F.EraseSection('Rates');
    if F.SectionExists('Rates') or not F.SectionExists('Main') then raise Exception.Create('erase');
    F.UpdateFile;
  finally
    L.Free;
    F.Free;
  end;
end.)")),
              "");
    // A separate C++ instance reads the file, so only what reached disk counts.
    rtl::TIniFile check(path);
    EXPECT_EQ(check.ReadString(QStringLiteral("Main"), QStringLiteral("Title"), {}),
              QStringLiteral("Ward 3"));
    EXPECT_FALSE(check.ValueExists(QStringLiteral("Main"), QStringLiteral("Beds")));
    EXPECT_FALSE(check.SectionExists(QStringLiteral("Rates")));
}

TEST_F(PlatformMembers, TheApplicationsObjectsCannotBeFreedByAScript)
{
    QTemporaryDir dir;
    rtl::TIniFile ini(dir.filePath(QStringLiteral("app.ini")));
    da::TDADataTable table;
    // HostConv hands the stack TIniFile to the script as WrapQObject does the table; the script
    // may use both, but Free raises EInvalidOperation and both objects survive.
    Give(QStringLiteral("AppIni: TIniFile;"),
         [&] { return pascal::HostConv<rtl::TIniFile*>::To(&ini, reg); });
    Give(QStringLiteral("T: TDADataTable;"), [&] { return reg.WrapQObject(&table); });
    EXPECT_EQ(
        Run(QStringLiteral("begin AppIni.WriteString('A', 'B', 'C'); AppIni.Free; end.")),
        "EInvalidOperation: TIniFile.Destroy: the object belongs to the application and cannot be freed by a "
        "script");
    EXPECT_EQ(
        Run(QStringLiteral("begin T.Free; end.")),
        "EInvalidOperation: TDADataTable.Destroy: the object belongs to the application and cannot be freed "
        "by a script");
    // The write made before the refused Free still landed in the C++ object.
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("B"), {}), QStringLiteral("C"));
    EXPECT_FALSE(table.Active());
}

TEST_F(PlatformMembers, StreamsCopyReadAndWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    Give(QStringLiteral("Path: string;"), [&] { return Value::String(path); });
    // Trace: copying "Hello, ward" gives 11 bytes, count 0 copying the whole source; position 7
    // reads "ward", 4 of the 100 asked; Seek(-4, soFromEnd) goes back to 7 so "room" overwrites
    // it; S is emptied and refilled from M; the file gets those 11 bytes plus "!" and reads back
    // as "Hello, room!".
    EXPECT_EQ(Run(QStringLiteral(R"(
var S: TStringStream; M: TMemoryStream; F: TFileStream; Buf: string; N: Integer;
begin
  S := TStringStream.Create('Hello, ward');
  M := TMemoryStream.Create;
  try
    if M.CopyFrom(S, 0) <> 11 then raise Exception.Create('copy');
    if (M.Size <> 11) or (M.Position <> 11) then raise Exception.Create('size');
    M.Position := 7;
    N := M.Read(Buf, 100);
    if (N <> 4) or (Buf <> 'ward') then raise Exception.Create('read ' + Buf);
    M.Seek(-4, soFromEnd);
    M.Write('room', 4);
    S.Position := 0;
    S.Size := 0;
    S.CopyFrom(M, 0);
    if S.DataString <> 'Hello, room' then raise Exception.Create('data ' + S.DataString);
    S.Position := 0;
    if S.ReadString(5) <> 'Hello' then raise Exception.Create('read string');

    F := TFileStream.Create(Path, fmCreate);
    try
      F.CopyFrom(S, 0);
      F.Write('!', 1);
    finally
      F.Free;
    end;
    F := TFileStream.Create(Path, fmOpenRead or fmShareDenyNone);
    try
      M.Clear;
      M.CopyFrom(F, F.Size);
      M.Position := 0;
      M.Read(Buf, M.Size);
      if Buf <> 'Hello, room!' then raise Exception.Create('file ' + Buf);
    finally
      F.Free;
    end;
  finally
    M.Free;
    S.Free;
  end;
end.)")),
              "");
    // Checked from C++ too: the file holds exactly those 12 bytes.
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("Hello, room!"));

    // Read and Write also take a byte array; bytes 0 and 200 must come back unaltered, and Read
    // sizes the emptied array to the 3 bytes available.
    EXPECT_EQ(Run(QStringLiteral(R"(
var M: TMemoryStream; Bytes: array of Byte;
begin
  M := TMemoryStream.Create;
  SetLength(Bytes, 3);
  Bytes[0] := 0; Bytes[1] := 200; Bytes[2] := 65;
  if M.Write(Bytes, 3) <> 3 then raise Exception.Create('write bytes');
  M.Position := 0;
  SetLength(Bytes, 0);
  if (M.Read(Bytes, 10) <> 3) or (Length(Bytes) <> 3) then raise Exception.Create('read bytes');
  if (Bytes[0] <> 0) or (Bytes[1] <> 200) or (Bytes[2] <> 65) then raise Exception.Create('bytes');
  M.Free;
end.)")),
              "");
    // Only the class name is checked; rfind from position 0 returning 0 is a starts-with test.
    EXPECT_EQ(Run(QStringLiteral("begin TFileStream.Create(Path + '.missing', fmOpenRead); end."))
                  .rfind("EFOpenError", 0),
              0u);
    // Asking CopyFrom for 10 bytes from a 3-byte stream raises EReadError.
    EXPECT_EQ(Run(QStringLiteral(R"(
var S: TStringStream; M: TMemoryStream;
begin
  S := TStringStream.Create('abc'); M := TMemoryStream.Create;
  M.CopyFrom(S, 10);
end.)")),
              "EReadError: Stream read error");
}

TEST_F(PlatformMembers, ListLockAndComponents)
{
    QObject root;
    root.setObjectName(QStringLiteral("Root"));
    // Root's children are its components in creation order: Ward at index 0, Bed at 1.
    auto* ward = new QObject(&root);
    ward->setObjectName(QStringLiteral("Ward"));
    auto* bed = new QObject(&root);
    bed->setObjectName(QStringLiteral("Bed"));
    Give(QStringLiteral("Root: TComponent;"), [&] { return reg.WrapQObject(&root); });
    // FindComponent matches "bed" regardless of case; the Tag and Name changes the script makes
    // land on the QObjects, checked afterwards; Enter and Acquire nest, each matched by a Leave or
    // Release.
    EXPECT_EQ(Run(QStringLiteral(R"(
var L: TList; C: TComponent; I: Integer; Lock: TCriticalSection;
begin
  if Root.ComponentCount <> 2 then raise Exception.Create('count');
  C := Root.FindComponent('bed');
  if (C = nil) or (C.Name <> 'Bed') or (C.Owner.Name <> 'Root') then raise Exception.Create('find');
  if Root.FindComponent('Nope') <> nil then raise Exception.Create('missing');
  C.Tag := 42;
  Root.Components[0].Name := 'Ward3';

  L := TList.Create;
  for I := 0 to Root.ComponentCount - 1 do L.Add(Root.Components[I]);
  if L.IndexOf(C) <> 1 then raise Exception.Create('index of');
  if TComponent(L[1]).Tag <> 42 then raise Exception.Create('item');
  L.Delete(0);
  if (L.Count <> 1) or (L.IndexOf(C) <> 0) then raise Exception.Create('delete');
  L.Clear;
  L.Free;

  Lock := TCriticalSection.Create;
  Lock.Enter; Lock.Acquire;
  Lock.Leave; Lock.Release;
  Lock.Free;
end.)")),
              "");
    // The rename through Components[0] reached Ward, the first child.
    EXPECT_EQ(ward->objectName(), QStringLiteral("Ward3"));
    EXPECT_EQ(bed->property("Tag").toInt(), 42);

    // Deleting from an empty list raises EListError naming the index.
    EXPECT_EQ(Run(QStringLiteral("var L: TList; begin L := TList.Create; L.Delete(0); end.")),
              "EListError: List index out of bounds (0)");
    // Leaving a critical section never entered raises EInvalidOperation.
    EXPECT_EQ(
        Run(QStringLiteral("var S: TCriticalSection; begin S := TCriticalSection.Create; S.Leave; end.")),
        "EInvalidOperation: The critical section is left without having been entered");
}

TEST_F(PlatformMembers, AHardCastToAnotherClassRaises)
{
    QTemporaryDir dir;
    rtl::TIniFile ini(dir.filePath(QStringLiteral("app.ini")));
    da::TDADataTable table;
    Give(QStringLiteral("T: TDADataTable;"), [&] { return reg.WrapQObject(&table); });
    Give(QStringLiteral("AppIni: TIniFile;"),
         [&] { return pascal::HostConv<rtl::TIniFile*>::To(&ini, reg); });
    // A hard cast compiles, but using the object checks its real class at run time, raising
    // EInvalidCast with the actual class and the one required; for TIniFile the required class is
    // TCustomIniFile.
    EXPECT_EQ(Run(QStringLiteral("begin TStream(T).Position := 3; end.")),
              "EInvalidCast: Invalid class typecast: a TDADataTable is not a TStream");
    EXPECT_EQ(Run(QStringLiteral("begin TIniFile(T).ReadString('a', 'b', 'c'); end.")),
              "EInvalidCast: Invalid class typecast: a TDADataTable is not a TCustomIniFile");
    // Objects passed as parameters are checked as well.
    EXPECT_EQ(Run(QStringLiteral(
                  "var M: TMemoryStream; begin M := TMemoryStream.Create; M.CopyFrom(TStream(T), 0); end.")),
              "EInvalidCast: Invalid class typecast: a TDADataTable is not a QIODevice");
    // For parameters the required class in the message is the host-side type: QIODevice for
    // CopyFrom's source, TStrings for ReadSections' list.
    EXPECT_EQ(Run(QStringLiteral("begin AppIni.ReadSections(TStrings(T)); end.")),
              "EInvalidCast: Invalid class typecast: a TDADataTable is not a TStrings");
    // Assigning a property checks the value as well; the message names the C++ class
    // da::TDADataTable.
    EXPECT_EQ(Run(QStringLiteral("var S: TDADataSource; M: TMemoryStream; begin M := TMemoryStream.Create; "
                                 "S := TDADataSource.Create(nil); S.DataTable := TDADataTable(M); end.")),
              "EInvalidCast: Invalid class typecast: a TMemoryStream is not a da::TDADataTable");
}

} // namespace
