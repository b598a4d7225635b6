/*
 * Maintains the recipe-type catalogue. Its public filters are one-line wrappers that pass a use
 * area and a comparison with "20" to OpenTypes, which builds the where clause through OpenByList.
 * Each row gets a calculated parent ID, and posting checks that the ID has whole two-character
 * levels.
 */
#include "client/OzyClient_Base/core/BaseRecipeType.h"

#include "client/OzyClient_Base/OzyClient_Base.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/rtl/Exceptions.h"

using namespace da;

namespace {

const QString RecTypeIDField = QStringLiteral("RecTypeID");
const QString ParentIDField = QStringLiteral("ParentID");
// The first ID of the application-form types; the comparison is on text.
const QString FirstApplyTypeID = QStringLiteral("20");

} // namespace

TcdBaseRecipeType::TcdBaseRecipeType(QObject* AOwner)
    : TOzyData(AOwner, OzyConnection, OzyBaseServiceName, QStringLiteral("Base_RecipeType"))
{
}

TcdBaseRecipeType::TcdBaseRecipeType(QObject* AOwner, TDataConnection* ADataConnection,
                                     const QString& AServiceName, const QString& ALogicalName)
    : TOzyData(AOwner, ADataConnection, AServiceName, ALogicalName)
{
}

QString TcdBaseRecipeType::ParentIDOf(const QString& ARecTypeID)
{
    // Drops the last two characters: "110102" gives "1101".
    return ARecTypeID.size() < 2 ? QString() : ARecTypeID.left(ARecTypeID.size() - 2);
}

void TcdBaseRecipeType::OpenTypes(int AUseArea, TDABinaryOperator AOperator)
{
    // Area 0 means no area condition, only the ID comparison.
    if (AUseArea == 0) {
        OpenByList({RecTypeIDField}, {FirstApplyTypeID}, {AOperator}, {});
        return;
    }
    const QString area = QStringLiteral("UseArea");
    // Built from the left: (UseArea = 0 or UseArea = n) and RecTypeID op "20".
    OpenByList({area, area, RecTypeIDField}, {0, AUseArea, FirstApplyTypeID},
               {TDABinaryOperator::dboEqual, TDABinaryOperator::dboEqual, AOperator},
               {TDABinaryOperator::dboOr, TDABinaryOperator::dboAnd});
}

void TcdBaseRecipeType::OpenApplyTypes()
{
    OpenTypes(0, TDABinaryOperator::dboGreaterOrEqual);
}

void TcdBaseRecipeType::OpenClinicApplyTypes()
{
    OpenTypes(1, TDABinaryOperator::dboGreaterOrEqual);
}

void TcdBaseRecipeType::OpenHospApplyTypes()
{
    OpenTypes(2, TDABinaryOperator::dboGreaterOrEqual);
}

void TcdBaseRecipeType::OpenClinicRecipeTypes()
{
    OpenTypes(1, TDABinaryOperator::dboLess);
}

void TcdBaseRecipeType::OpenHospRecipeTypes()
{
    OpenTypes(2, TDABinaryOperator::dboLess);
}

void TcdBaseRecipeType::OpenRecipeTypes()
{
    OpenTypes(0, TDABinaryOperator::dboLess);
}

bool TcdBaseRecipeType::IsHerbalRecipe()
{
    // False at the end of the table, whatever the last row held.
    return !Eof() && AsString(QStringLiteral("RootRecTypeID")) == QLatin1String("11");
}

QString TcdBaseRecipeType::RecType()
{
    return Eof() ? QString() : AsString(QStringLiteral("RecType"));
}

QString TcdBaseRecipeType::RecTypeID()
{
    return Eof() ? QString() : AsString(RecTypeIDField);
}

void TcdBaseRecipeType::ApplyTableAttributes()
{
    TOzyData::ApplyTableAttributes();
    TDADataTable* t = Table();
    // An existing "ParentID" means the field was already added, so nothing is inserted twice.
    if (t->FindField(ParentIDField))
        return;
    TDAField* parent = t->InsertField(0, ParentIDField, TDADataType::datString, 8, TFieldKind::fkCalculated);
    parent->SetDisplayLabel(QStringLiteral("上级ID"));
    parent->SetReadOnly(true);
    parent->SetVisible(false);
}

void TcdBaseRecipeType::TableBeforePost(TDADataTable* ATable)
{
    const QString id = ATable->FieldByName(RecTypeIDField)->AsString();
    // "" and "110" are refused; "1101" passes. The check runs before the inherited post.
    if (id.isEmpty() || id.size() % 2 != 0)
        throw rtl::Exception(QStringLiteral("处方类别ID必须按2位一级进行编码"));
    TOzyData::TableBeforePost(ATable);
}

void TcdBaseRecipeType::TableCalcFields(TDADataTable* ATable)
{
    TOzyData::TableCalcFields(ATable);
    // Only when the field was added; for "1101" the parent is "11".
    if (TDAField* parent = ATable->FindField(ParentIDField))
        parent->SetAsString(ParentIDOf(ATable->FieldByName(RecTypeIDField)->AsString()));
}
