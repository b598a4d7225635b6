// The App_Function script namespace: every routine of the declarations registered and bound,
// called from scripts on real objects; dialogs answered through the modal seam.
#include "framework/ScriptBindings/App_Function/IMPORT_App_Function.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/pascal/HostArgs.h"
#include "platform/pascal/HostBind.h"
#include "platform/rtl/ui/ModalSeam.h"
#include "tests/platform/pascal/ScriptRunner.h"
#include "tests/support/ScriptDeclarations.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace pascal;
using rtl::ModalSeam;

TEST(AppFunctionNamespace, RegistersEveryRoutineOnce)
{
    // Registering twice must not change the counts, and Resolve must link every declaration before
    // they are counted.
    Registry reg;
    Register_App_Function(reg);
    Register_App_Function(reg); // once per registry
    ASSERT_TRUE(reg.Resolve()) << reg.Errors().front().message.toStdString();

    // Counted by hand from the namespace's list: routines only, GetTempFile twice.
    testsupport::ExpectCounts(reg.Counts(QStringLiteral("App_Function")), {.routines = 56});

    // checked must also be 56, so every counted routine was looked at and found bound.
    int checked = 0;
    EXPECT_EQ(testsupport::UnboundDeclarations(reg, QStringLiteral("App_Function"), {}, &checked),
              QStringList());
    EXPECT_EQ(checked, 56);
    // Each declaration of the namespace has the owner "-", which agrees with the routines-only
    // count: none of them belongs to a class.
    for (const testsupport::ScriptDeclaration& d :
         testsupport::ScriptDeclarations(QStringLiteral("App_Function")))
        EXPECT_EQ(d.Owner, QStringLiteral("-")) << d.Text.toStdString();
}

// Each test gets a host with App_Function and a Rewind helper registered, and a modal seam with
// nothing queued and no history.
class AppFunctionScript : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Register_App_Function(host.registry);
        // Streams have no bound members here: the test rewinds them.
        host.registry.AddRoutine(QStringLiteral("procedure Rewind(AStream: TStream);"),
                                 BindFunction([](HostCall& hc) {
                                     // QObjectArg converts the script argument to a QIODevice;
                                     // seek(0) moves it to the start, so a stream the script just
                                     // wrote can then be read from the beginning.
                                     QObjectArg<QIODevice>(hc.Arg(0), QStringLiteral("Rewind"))->seek(0);
                                     return Value();
                                 }));
        // Clearing the queued answers and the history means a test sees only its own dialogs;
        // TearDown clears the queue again, so answers a test left unused cannot answer a later
        // test's dialogs.
        ModalSeam::ClearPending();
        ModalSeam::ClearHistory();
    }
    void TearDown() override { ModalSeam::ClearPending(); }

    // Hands a C++ object to the next compiles as a global of the script class.
    void Give(const QString& declaration, QObject* object, const char* scriptClass)
    {
        // The getter wraps the object again on each read, as scriptClass; it holds a raw pointer,
        // so the object has to outlive every run that reads the variable.
        Registry& reg = host.registry;
        host.program.AddVariable(
            declaration,
            [&reg, object, scriptClass] {
                return reg.Wrap(object, reg.FindClass(QString::fromLatin1(scriptClass)), true);
            },
            [](const Value&) {});
    }

    QString Run(const QString& source)
    {
        // Fails the test on compile errors or on any script exception, and returns only what the
        // script wrote.
        ScriptRun r = host.run(source);
        EXPECT_TRUE(r.compiled) << r.errors.toStdString();
        EXPECT_EQ(r.exceptionMessage, QString()) << r.exceptionClass.toStdString();
        return r.output;
    }

    ScriptHost host;
};

TEST_F(AppFunctionScript, TextAndPinyinRoutines)
{
    // Worked values: 'abcd' and 'abce' agree in 3 of 4 characters, which gives 0.75; with the
    // third argument True, 'ABC' and 'abc' count as equal (1), and with False as unequal (0); 'ab'
    // and 'ba' differ by one swap, so the distance is 1; GetCharCount('中文ab') counts characters,
    // which gives 4.
    const struct
    {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"GetPyHeadOfHzs('挂号收费')", "ghsf"},
        {"GetPyHeadOfHzs('门诊A1')", "mzA1"},
        {"GetPyOfHzs('挂号', ' ')", "gua hao"},
        {"GetPyOfHz('药')", "yao"},
        {"GetPyHeadOfHz('药品')", "y"},
        {"GetPY('中国')", "ZG"},
        {"IsDouByte('中'), IsDouByte('a')", "TRUEFALSE"},
        {"FloatToStr(StringSimilarityRatio('abcd', 'abce', False))", "0.75"},
        {"FloatToStr(StringSimilarityRatio('ABC', 'abc', True))", "1"},
        {"FloatToStr(StringSimilarityRatio('ABC', 'abc', False))", "0"},
        {"IntToStr(DamerauLevenshteinDistance('ab', 'ba'))", "1"},
        {"StringToHex('A中')", "41D6D0"},
        {"HexToString('41D6D0')", "A中"},
        {"StrToXML('<a & \"b\">')", "&#60;a &#38; &#34;b&#34;&#62;"},
        {"IntToStr(GetCharCount('中文ab'))", "4"},
        {"FloatToStr(Inch2Cm(1))", "2.54"},
        {"IntToStr(Round(Cm2Inch(2.54) * 1000))", "1000"},
        {"RMB(1005.07)", "壹仟零伍元零柒分"},
    };
    // Each expression is put inside Write, so the IsDouByte case writes its two results with
    // nothing between them, as "TRUEFALSE".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(Run(QStringLiteral("begin Write(%1); end.").arg(QString::fromUtf8(c.expression))),
                  QString::fromUtf8(c.expected));
    }
}

TEST_F(AppFunctionScript, ArraysFromTextAndLists)
{
    // Without a delimiter, 'a;"b c";d e' splits at both ';' and the space and keeps the quoted "b
    // c" whole, which gives 4 items; with ',', 'x,y' gives 2 items, with A[1] = 'y';
    // StringListToArray copies p and q in order.
    EXPECT_EQ(
        Run(QStringLiteral("var A: TStringDynArray; I: Integer; L: TStringList;\n"
                           "begin A := DelimitedTextToArray('a;\"b c\";d e');\n"
                           "  Write(Length(A)); for I := 0 to High(A) do Write('[', A[I], ']');\n"
                           "  A := DelimitedTextToArray('x,y', ','); Write(' ', Length(A), A[1]);\n"
                           "  L := TStringList.Create; L.Add('p'); L.Add('q');\n"
                           "  A := StringListToArray(L); Write(' ', Length(A), A[0], A[1]); L.Free; end.")),
        QStringLiteral("4[a][b c][d][e] 2y 2pq"));
}

TEST_F(AppFunctionScript, CompressionRoundTripWithAScriptProgressHandler)
{
    // Repeating numbers make data that is several blocks of 4096 bytes long, so the handler is
    // called more than once on each pass.
    QByteArray data;
    for (int i = 0; i < 5000; ++i)
        data += QByteArray::number(i % 97) + ',';
    // Source is only read; Zipped and Unpacked are opened read-write, because Zipped is written by
    // Compress and then read by Decompress after Rewind.
    QBuffer source(&data), packed, unpacked;
    source.open(QIODevice::ReadOnly);
    packed.open(QIODevice::ReadWrite);
    unpacked.open(QIODevice::ReadWrite);
    Give(QStringLiteral("Source: TStream;"), &source, "TMemoryStream");
    Give(QStringLiteral("Zipped: TStream;"), &packed, "TMemoryStream");
    Give(QStringLiteral("Unpacked: TStream;"), &unpacked, "TMemoryStream");
    // StopAt is never set, so it stays 0; block indices start at 1, so AAbort is never set and
    // neither pass is stopped.
    const QString out = Run(QStringLiteral(
        "type TWatch = class StopAt, Calls, Last: Integer;\n"
        "  procedure Progress(ABlockCount, ABlockIndex: Integer; var AAbort: Boolean); end;\n"
        "procedure TWatch.Progress(ABlockCount, ABlockIndex: Integer; var AAbort: Boolean);\n"
        "begin Calls := Calls + 1; Last := ABlockIndex; Write(ABlockIndex, '/', ABlockCount, ' ');\n"
        "  AAbort := ABlockIndex = StopAt; end;\n"
        "var W: TWatch;\n"
        "begin W := TWatch.Create; Compress(Source, Zipped, 4096, W.Progress);\n"
        "  Rewind(Zipped); Write('| ');\n"
        "  Decompress(Zipped, Unpacked, W.Progress); Write('| ', W.Calls); end."));
    // The block count is the size rounded up to whole 4096-byte blocks: a size of 10000 would give
    // (10000 + 4095) / 4096 = 3.
    const int blocks = (int(data.size()) + 4095) / 4096;
    QString expected;
    // Both passes are expected to report the same count, so Decompress reports the blocks Compress
    // made, and Calls ends at twice that count.
    for (int pass = 0; pass < 2; ++pass) {
        for (int b = 1; b <= blocks; ++b)
            expected += QStringLiteral("%1/%2 ").arg(b).arg(blocks);
        expected += QStringLiteral("| ");
    }
    EXPECT_EQ(out, expected + QString::number(2 * blocks));
    EXPECT_EQ(unpacked.data(), data);
}

TEST_F(AppFunctionScript, AScriptHandlerStopsTheCompression)
{
    // 20000 bytes are 5 blocks of up to 4096 bytes; the handler sets AAbort at index 2, so only
    // the first two blocks, 8192 bytes, are compressed.
    QByteArray data(20000, 'x');
    QBuffer source(&data), packed, unpacked;
    source.open(QIODevice::ReadOnly);
    packed.open(QIODevice::ReadWrite);
    unpacked.open(QIODevice::ReadWrite);
    Give(QStringLiteral("Source: TStream;"), &source, "TMemoryStream");
    Give(QStringLiteral("Zipped: TStream;"), &packed, "TMemoryStream");
    Give(QStringLiteral("Unpacked: TStream;"), &unpacked, "TMemoryStream");
    Run(QStringLiteral(
        "type TWatch = class procedure Progress(ABlockCount, ABlockIndex: Integer;\n"
        "  var AAbort: Boolean); end;\n"
        "procedure TWatch.Progress(ABlockCount, ABlockIndex: Integer; var AAbort: Boolean);\n"
        "begin AAbort := ABlockIndex = 2; end;\n"
        "var W: TWatch;\n"
        "begin W := TWatch.Create; Compress(Source, Zipped, 4096, W.Progress); Rewind(Zipped);\n"
        "  Decompress(Zipped, Unpacked); end."));
    EXPECT_EQ(unpacked.data(), data.left(8192));
}

TEST_F(AppFunctionScript, ObjectsOfTheWrongClassOrFreedAreRefused)
{
    // A QLabel wrapped as TMemoryStream is not a QIODevice, so the stream argument fails to
    // convert and Compress raises EInvalidCast.
    auto label = std::make_unique<QLabel>();
    QBuffer sink;
    sink.open(QIODevice::ReadWrite);
    Give(QStringLiteral("NotAStream: TStream;"), label.get(), "TMemoryStream");
    Give(QStringLiteral("Sink: TStream;"), &sink, "TMemoryStream");
    ScriptRun r = host.run(QStringLiteral("begin Compress(NotAStream, Sink, 10); end."));
    ASSERT_TRUE(r.compiled) << r.errors.toStdString();
    EXPECT_EQ(r.exceptionClass, QStringLiteral("EInvalidCast"));

    auto* owner = new QWidget;
    // The Value is made once and handed out after the widget is deleted; the script still
    // compiles, and using the wrapper at run time raises EAccessViolation with a message that says
    // the object was freed.
    const Value held = host.registry.Wrap(owner, host.registry.FindClass(QStringLiteral("TForm")), true);
    host.program.AddVariable(
        QStringLiteral("Owner: TForm;"), [held] { return held; }, [](const Value&) {});
    delete owner;
    r = host.run(
        QStringLiteral("var R: TRect; begin R.Right := 10; R.Bottom := 10; CreateEdit(Owner, nil, R); end."));
    ASSERT_TRUE(r.compiled) << r.errors.toStdString();
    EXPECT_EQ(r.exceptionClass, QStringLiteral("EAccessViolation"));
    EXPECT_TRUE(r.exceptionMessage.contains(QStringLiteral("freed")));
}

TEST_F(AppFunctionScript, EnumDataSetCallsTheScriptForEveryRecord)
{
    // Four records with the IDs 1 to 4; the visitor adds the parameter 5 once for each record, so
    // Sum is 4 × 5 = 20, and Same shows the dataset passed in is the same object as Data.
    da::TDADataTable table;
    table.AddField(QStringLiteral("ID"), da::TDADataType::datInteger);
    table.Open();
    for (int i = 1; i <= 4; ++i) {
        table.Append();
        table.FieldByName(QStringLiteral("ID"))->SetAsInteger(i);
        table.Post();
    }
    Give(QStringLiteral("Data: TDataSet;"), &table, "TDADataTable");
    EXPECT_EQ(Run(QStringLiteral("type TVisitor = class Sum: Integer; Same: Boolean;\n"
                                 "  procedure Visit(ADataSet: TDataSet; AParam: Variant); end;\n"
                                 "procedure TVisitor.Visit(ADataSet: TDataSet; AParam: Variant);\n"
                                 "begin Sum := Sum + AParam; Same := ADataSet = Data; end;\n"
                                 "var V: TVisitor; begin V := TVisitor.Create;\n"
                                 "  EnumDataSet(Data, V.Visit, 5); Write(V.Sum, ' ', V.Same); end.")),
              QStringLiteral("20 TRUE"));
}

TEST_F(AppFunctionScript, DialogsGoThroughTheModalSeam)
{
    // Answers are used in the order the dialogs are opened: Ok for ShowOK, No makes ShowYesNo
    // return FALSE, Cancel makes ShowYesNoCancel return 2, and each Accepted answer carries the
    // chosen file name.
    ModalSeam::PushResult(QMessageBox::Ok);
    ModalSeam::PushResult(QMessageBox::No);
    ModalSeam::PushResult(QMessageBox::Cancel);
    ModalSeam::PushResult(QDialog::Accepted, QStringLiteral("/tmp/chosen.txt"));
    // The answer has no extension, so ShowSave adds its default 'csv' and returns '/tmp/saved.csv'
    // in F.
    ModalSeam::PushResult(QDialog::Accepted, QStringLiteral("/tmp/saved"));
    EXPECT_EQ(
        Run(QStringLiteral("var F: string;\n"
                           "begin ShowOK('好'); Write(ShowYesNo('继续?'), ' ', ShowYesNoCancel('保存?'));\n"
                           "  F := 'old'; Write(' ', ShowOpen('打开', '文本|*.txt', F), ' ', F);\n"
                           "  Write(' ', ShowSave('保存', '', F, 'csv'), ' ', F); end.")),
        QStringLiteral("FALSE 2 TRUE /tmp/chosen.txt TRUE /tmp/saved.csv"));
    // The history keeps each request in call order, with its caption, text and kind.
    const QList<rtl::ModalRequest>& seen = ModalSeam::History();
    ASSERT_EQ(seen.size(), 5);
    EXPECT_EQ(seen[0].caption, QStringLiteral("消息"));
    EXPECT_EQ(seen[0].text, QStringLiteral("好"));
    EXPECT_EQ(seen[1].caption, QStringLiteral("询问"));
    EXPECT_EQ(seen[3].kind, rtl::ModalKind::FileOpen);
    EXPECT_EQ(seen[4].kind, rtl::ModalKind::FileSave);

    // Unattended and unanswered: refused, the var parameter keeps its value.
    EXPECT_EQ(Run(QStringLiteral("var F: string; begin F := 'keep'; Write(SelectFile('', F), ' ', F); end.")),
              QStringLiteral("FALSE keep"));
}

TEST_F(AppFunctionScript, ControlBuildersReturnTheirScriptClasses)
{
    // The unique_ptr owns the owner widget, so the controls made with it are freed when the test
    // ends.
    auto owner = std::make_unique<QWidget>();
    Give(QStringLiteral("Owner: TForm;"), owner.get(), "TForm");
    // The rect is given by its edges (10, 20, 110, 45), and the controls end up with geometry (10,
    // 20, 100, 25), since width = Right - Left and height = Bottom - Top.
    EXPECT_EQ(Run(QStringLiteral(
                  "var R: TRect; F: TForm; E: TEdit; C: TControl;\n"
                  "begin R.Left := 10; R.Top := 20; R.Right := 110; R.Bottom := 45;\n"
                  "  F := CreateForm(Owner, nil, '窗体', R, bsDialog); Write(F.ClassName, ' ');\n"
                  "  E := CreateEdit(Owner, F, R); Write(E.ClassName, ' ', E is TCustomEdit, ' ');\n"
                  "  Write(CreateButton(Owner, F, '确定', R).ClassName, ' ');\n"
                  "  Write(CreateLabel(Owner, F, '标签', R).ClassName, ' ');\n"
                  "  Write(CreateGroupBox(Owner, F, '组', R).ClassName, ' ');\n"
                  "  C := CreateControl(Owner, F, TButton, R); Write(C.ClassName, ' ', C is TButton); end.")),
              QStringLiteral("TForm TEdit TRUE TButton TLabel TGroupBox TButton TRUE"));
    // The other controls use the same rect but are not line edits, so exactly one widget of that
    // geometry comes from CreateEdit.
    int edits = 0;
    for (QWidget* w : QApplication::allWidgets())
        if (qobject_cast<QLineEdit*>(w) && w->geometry() == QRect(10, 20, 100, 25))
            ++edits;
    EXPECT_EQ(edits, 1);

    // CreateControl refuses TcxButton with EInvalidOperation, and the message names the class.
    ScriptRun r =
        host.run(QStringLiteral("var R: TRect; begin CreateControl(Owner, nil, TcxButton, R); end."));
    ASSERT_TRUE(r.compiled) << r.errors.toStdString();
    EXPECT_EQ(r.exceptionClass, QStringLiteral("EInvalidOperation"));
    EXPECT_TRUE(r.exceptionMessage.contains(QStringLiteral("TcxButton")));
}

} // namespace
