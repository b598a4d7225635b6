// RefString, ReleaseString and MakeMethod hand scripts checked numbers, never addresses: a
// released, repeated or made-up pointer is refused with a script error.
#include "framework/ScriptBindings/App_Function/ScriptPointers.h"
#include "framework/ScriptBindings/App_Function/IMPORT_App_Function.h"

#include "tests/platform/pascal/ScriptRunner.h"

#include <gtest/gtest.h>

namespace {

class ScriptPointersTest : public ::testing::Test
{
protected:
    // Each test gets a host of its own with App_Function registered.
    void SetUp() override { Register_App_Function(host.registry); }
    ScriptHost host;
};

TEST_F(ScriptPointersTest, ReleasedAndMadeUpPointersAreRefused)
{
    // The live count is read first, so the check at the end measures only the strings these cases
    // leave behind.
    const int live = scriptargs::ScriptPointers::LiveStrings();
    // Releasing a string once or releasing nil succeeds; a second release, a release through a
    // copy followed by a release through the original, a release of an object pointer, and
    // MakeMethod on a string handle, on nil or on an object pointer each raise EInvalidPointer.
    const struct
    {
        const char* body;
        const char* exceptionClass;
    } cases[] = {
        {"P := RefString('abc'); ReleaseString(P);", ""},
        {"ReleaseString(nil);", ""},
        {"P := RefString('abc'); ReleaseString(P); ReleaseString(P);", "EInvalidPointer"},
        {"P := RefString('abc'); Q := P; ReleaseString(Q); ReleaseString(P);", "EInvalidPointer"},
        {"L := TStringList.Create; ReleaseString(Pointer(L));", "EInvalidPointer"},
        {"M := MakeMethod(RefString('abc'));", "EInvalidPointer"},
        {"M := MakeMethod(nil);", "EInvalidPointer"},
        {"L := TStringList.Create; M := MakeMethod(Pointer(L));", "EInvalidPointer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // Each body runs as a program of its own, with the same variables declared, so a refused
        // pointer cannot affect the next case.
        ScriptRun r = host.run(QStringLiteral("var P, Q: Pointer; M: TMethod; L: TStringList; begin %1 end.")
                                   .arg(QString::fromLatin1(c.body)));
        ASSERT_TRUE(r.compiled) << r.errors.toStdString();
        EXPECT_EQ(r.exceptionClass, QString::fromLatin1(c.exceptionClass))
            << r.exceptionMessage.toStdString();
    }
    // Only the text made for the MakeMethod case was never released.
    EXPECT_EQ(scriptargs::ScriptPointers::LiveStrings(), live + 1);
}

TEST_F(ScriptPointersTest, MakeMethodGivesACodeHandleForARoutineOrMethod)
{
    // Taking @Hello twice gives equal Code, MakeMethod of a Code round-trips to the same Code, a
    // plain routine has nil Data, and a method of F has Data equal to F and Code different from
    // Hello's.
    ScriptRun r = host.run(QStringLiteral(
        "type TFoo = class procedure Bar; end;\n"
        "procedure TFoo.Bar; begin end;\n"
        "procedure Hello; begin end;\n"
        "var A, B, C, D: TMethod; F: TFoo;\n"
        "begin F := TFoo.Create; A := MakeMethod(@Hello); B := MakeMethod(@Hello); C := MakeMethod(A.Code);\n"
        "  D := MakeMethod(@F.Bar);\n"
        "  Write(A.Code <> nil, ' ', A.Code = B.Code, ' ', C.Code = A.Code, ' ', A.Data = nil, ' ',\n"
        "    D.Code <> A.Code, ' ', D.Data = Pointer(F)); end."));
    ASSERT_TRUE(r.compiled) << r.errors.toStdString();
    EXPECT_EQ(r.exceptionMessage, QString());
    EXPECT_EQ(r.output, QStringLiteral("TRUE TRUE TRUE TRUE TRUE TRUE"));
}

} // namespace
