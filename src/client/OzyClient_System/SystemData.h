#pragma once
// The data classes of the system tables: offices and rights coded two characters a level
// (the parent is the code without its last level), operators, work groups and their rights,
// and the script table the script editor binds to.

#include "client/OzyClient_Classes/OzyClient_Classes.h"

#include "framework/App_DAModel/CustomData.h"

// The parent of a code kept two characters a level: the code without its last two
// characters, empty for a code shorter than two.
QString SysParentID(const QString& AID);

// "Sys_Office": a calculated, hidden "ParentID" ("上级ID", size 8, first column, not
// editable) follows "OfficeID". Before post, after the TOzyData rules, an empty or odd-length
// "OfficeID" raises "科室ID必须按2位一级进行编码" and the row stays in edit.
class TSysDataOffice : public TOzyData
{
    Q_OBJECT
public:
    using TOzyData::TOzyData;

    void ApplyTableAttributes() override;
    void TableBeforePost(da::TDADataTable* ATable) override;
    void TableCalcFields(da::TDADataTable* ATable) override;
};

// "Sys_Op".
class TSysDataUser : public TOzyData
{
    Q_OBJECT
public:
    using TOzyData::TOzyData;
};

// "Sys_ClinicDoctor" and "Sys_HospDoctor": the doctor's name has no stored pinyin code, so a
// calculated, hidden "PyCode" ("拼音码") holds the initials of "DoctorName" and a lookup by
// pinyin finds the doctor as it finds a drug.
class TSysDataDoctor : public TOzyData
{
    Q_OBJECT
public:
    using TOzyData::TOzyData;

    void ApplyTableAttributes() override;
    void TableCalcFields(da::TDADataTable* ATable) override;
};

// "Sys_Power": before post, after the TOzyData rules, a "PowerID" shorter than two or of odd
// length raises "权限编码长度规定为偶数" (the row stays in edit); otherwise the stored
// "ParentID" becomes the code without its last level.
class TSysDataPower : public TOzyData
{
    Q_OBJECT
public:
    using TOzyData::TOzyData;

    void TableBeforePost(da::TDADataTable* ATable) override;
};

// "Sys_WorkGroup".
class TSysDataWorkGroup : public TOzyData
{
    Q_OBJECT
public:
    using TOzyData::TOzyData;
};

// "Sys_WorkGroupPower".
class TSysDataWorkGroupPower : public TOzyData
{
    Q_OBJECT
public:
    using TOzyData::TOzyData;
};

// "Sys_Script" of "OzyService_System" over OzyConnection: the script editor's data.
class TSysDataScript : public TCustomData
{
    Q_OBJECT
public:
    explicit TSysDataScript(QObject* AOwner);
};
