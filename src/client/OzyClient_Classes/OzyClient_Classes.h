#pragma once
// The hospital client's foundation: its one connection to the application server, the
// hospital user bound to it, and TOzyData, the base class of the modules' business tables.

#include "framework/App_DAModel/CustomData.h"
#include "framework/App_LoginForm/User.h"

#include <QString>

class TDataConnection;

// The logged-in hospital user: adds the office's use code and the prescription-signing flag of
// the login reply, and the office predicates the modules test. Made with TUser's constructor.
class TOzyUser : public TUser
{
    Q_OBJECT
public:
    using TUser::TUser;

    // Reply line "RecSign"; 0 when the line is missing or not a number.
    int RecSign() const { return m_recSign; }
    // Reply line "OfficeUse"; replaced when the user picks another office at start.
    QString OfficeUse() const { return m_officeUse; }
    void SetOfficeUse(const QString& AOfficeUse) { m_officeUse = AOfficeUse; }

    bool IsSpecialOffice() const; // OfficeUse is "888"
    bool IsClinicOffice() const;  // OfficeUse is "100"
    bool IsHospOffice() const;    // OfficeUse is "200"
    bool IsDrugOffice() const;    // OfficeUse starts with "4"
    bool IsOffice03() const;      // OfficeID starts with "03"
    bool HasRecipeSign() const;   // RecSign above 0

    void AfterLogin(const rtl::TStrings& AReply) override;

protected:
    // A new server session starts with the home office: send the chosen one again.
    void AfterRelogin(const rtl::TStrings& AReply) override;

private:
    int m_recSign = 0;
    QString m_officeUse;
};

// The base of the modules' business tables: rights by the table's access code, the pinyin codes
// "IME_PY" and "IME_PY2" from the fields named by "ChineseField" and "ChineseField2", and new
// integer keys ("KeyFieldNames") from the server's GetFieldMaxValue of the table "TargetTable"
// (the logical name when absent). Registered as a data class.
class TOzyData : public TCustomData
{
    Q_OBJECT
public:
    using TCustomData::TCustomData;

    bool CanEdit() override;
    bool CanInsert() override;
    bool CanDelete() override;
    // A failed GetFieldMaxValue aborts the post with the remoting error.
    void TableBeforePost(da::TDADataTable* ATable) override;
};

// Re-posts every row of the registered dictionary ALogicalName so that the data class's
// before-post rule fills its pinyin codes. Raises the container's error for an unregistered
// name, "没有设置中文字段名" before any row when the table has no "ChineseField". A refused post
// stops the run: that edit is cancelled and the controls come back.
void ResetDictPinyin(const QString& ALogicalName);

// supertcp on the local machine's loopback address, port 9900, path "/bin".
inline const QString OzyDefaultTargetUrl = QStringLiteral("supertcp://127.0.0.1:9900/bin");

// The client's connection; also the framework's DataConnection.
extern TDataConnection* OzyConnection;
// The logged-in user, bound to OzyConnection.
extern TOzyUser* OzyUser;

// The last step of the unit's shut-down, after OzyUser and OzyConnection are freed. The widget
// half shuts down before this half, so it leaves the freeing of the edit wrappers here.
extern void (*FreeOzyEditWrappers)();

// How long the logout at exit waits for a server that may be gone.
constexpr int OzyExitLogoutTimeoutMs = 2000;

// Unit start-up and shut-down of OzyClient_Classes.
void InitializeOzyClient_Classes();
void FinalizeOzyClient_Classes();
