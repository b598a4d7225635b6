/*
 * Adds the code rules of the system tables on top of TOzyData. Codes grow two characters per
 * level, and a parent is found by cutting the last level. Office and doctor tables add calculated
 * columns once, when the table's attributes are applied, and fill them on every calculation pass.
 * Office and right rows are checked before post, after the base rules.
 */
#include "client/OzyClient_System/SystemData.h"

#include "framework/App_Function/Pinyin.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/rtl/Exceptions.h"

namespace {

const QString kParentID = QStringLiteral("ParentID");
const QString kPyCode = QStringLiteral("PyCode");
const QString kDoctorName = QStringLiteral("DoctorName");

// For example, "0102" passes, while "010" and "" fail.
bool EvenCode(const QString& AID, int AMinLength)
{
    return AID.size() >= AMinLength && AID.size() % 2 == 0;
}

} // namespace

QString SysParentID(const QString& AID)
{
    // "0102" gives "01", "01" gives "", and "0" gives "".
    return AID.size() < 2 ? QString() : AID.left(AID.size() - 2);
}

// --- TSysDataOffice ---

void TSysDataOffice::ApplyTableAttributes()
{
    // The base attributes come first. The FindField check keeps a second call from inserting the
    // column twice.
    TOzyData::ApplyTableAttributes();
    da::TDADataTable* table = Table();
    if (table->FindField(kParentID))
        return;
    da::TDAField* parent =
        table->InsertField(0, kParentID, da::TDADataType::datString, 8, da::TFieldKind::fkCalculated);
    parent->SetDisplayLabel(QStringLiteral("上级ID"));
    parent->SetVisible(false);
    parent->CustomAttributes().Add(QStringLiteral("Options.Editing=False"));
}

void TSysDataOffice::TableBeforePost(da::TDADataTable* ATable)
{
    TOzyData::TableBeforePost(ATable);
    // The base rules run first, so their exception comes before this one.
    if (!EvenCode(ATable->FieldByName(QStringLiteral("OfficeID"))->AsString(), 1))
        throw rtl::Exception(QStringLiteral("科室ID必须按2位一级进行编码"));
}

void TSysDataOffice::TableCalcFields(da::TDADataTable* ATable)
{
    // When the column was not added, nothing is set here.
    if (da::TDAField* parent = ATable->FindField(kParentID))
        parent->SetAsString(SysParentID(ATable->FieldByName(QStringLiteral("OfficeID"))->AsString()));
    TOzyData::TableCalcFields(ATable);
}

// --- TSysDataDoctor ---

void TSysDataDoctor::ApplyTableAttributes()
{
    da::TDADataTable* table = Table();
    // A PyCode that the table already has is left alone. Without DoctorName there is nothing to
    // derive it from.
    if (!table->FindField(kPyCode) && table->FindField(kDoctorName)) {
        da::TDAField* code =
            table->AddField(kPyCode, da::TDADataType::datString, 20, da::TFieldKind::fkCalculated);
        code->SetDisplayLabel(QStringLiteral("拼音码"));
        code->SetVisible(false);
        code->CustomAttributes().Add(QStringLiteral("Options.Editing=False"));
    }
    // After the field is there, so that the default filter fields take it in.
    TOzyData::ApplyTableAttributes();
}

void TSysDataDoctor::TableCalcFields(da::TDADataTable* ATable)
{
    if (da::TDAField* code = ATable->FindField(kPyCode))
        if (da::TDAField* name = ATable->FindField(kDoctorName))
            code->SetAsString(GetPyHeadOfHzs(name->AsString()).toUpper());
    TOzyData::TableCalcFields(ATable);
}

// --- TSysDataPower ---

void TSysDataPower::TableBeforePost(da::TDADataTable* ATable)
{
    TOzyData::TableBeforePost(ATable);
    const QString id = ATable->FieldByName(QStringLiteral("PowerID"))->AsString();
    if (!EvenCode(id, 2))
        throw rtl::Exception(QStringLiteral("权限编码长度规定为偶数"));
    // Unlike the office column, this ParentID is a stored field. For example, "0102" stores "01".
    ATable->FieldByName(kParentID)->SetAsString(SysParentID(id));
}

// --- TSysDataScript ---

TSysDataScript::TSysDataScript(QObject* AOwner)
    : TCustomData(AOwner, OzyConnection, QStringLiteral("OzyService_System"), QStringLiteral("Sys_Script"))
{
}
