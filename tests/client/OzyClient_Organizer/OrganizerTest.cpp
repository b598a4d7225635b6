// The organizer over the client's connection, user, status bar and alerts: identity, server
// targets read at start and written at the end, the system operations, the data-source lookup,
// the status panels and the access step at asBeginning.

#include "tests/client/OzyClient_Organizer/OrganizerFixture.h"

// Only the resource version is taken from the settings file: the AppID and AppVer written there do
// not change the ID "OZY" or the version the core reports, while ResourceVersion reads back as 42.
TEST_F(OrganizerFixture, GivesTheApplicationItsIdentity)
{
    Write(QStringLiteral(".config.ini"),
          "[Application]\r\nAppID=框架\r\nAppVer=1.0\r\nResourceVersion=42\r\n");
    Start();
    EXPECT_EQ(AppCore->ID(), QStringLiteral("OZY"));
    EXPECT_EQ(AppCore->Version(), QStringLiteral("2023.02.07"));
    EXPECT_EQ(AppCore->ResourceVersion(), QStringLiteral("42"));
    // LoginText puts user ID, password and the core's identity as key=value pairs, one per
    // CRLF-separated line.
    EXPECT_EQ(TUser::LoginText(QStringLiteral("a"), QStringLiteral("b")),
              QStringLiteral("UserID=a\r\nPassword=b\r\nAppID=OZY\r\nAppVer=2023.02.07\r\nResVer=42"));
}

TEST_F(OrganizerFixture, TheClientsConnectionIsTheFrameworksAndBelongsToTheUser)
{
    Start();
    ASSERT_NE(OzyConnection, nullptr);
    // Framework code and client code share this one connection object, and it is also the user's
    // connection.
    EXPECT_EQ(DataConnection, OzyConnection);
    EXPECT_EQ(OzyUser->Connection(), OzyConnection);
    EXPECT_EQ(AppCore->User(), OzyUser);
    EXPECT_EQ(OzyConnection->LoginServiceName(), QStringLiteral("OzyService_Login"));
    EXPECT_EQ(OzyConnection->SystemServiceName(), QStringLiteral("OzyService_System"));
    // With no .config.ini at all, the connection falls back to port 9900.
    EXPECT_EQ(OzyConnection->TargetUrl(), QStringLiteral("supertcp://127.0.0.1:9900/bin"))
        << "no target list: the default target";
}

TEST_F(OrganizerFixture, ReadsTheTargetsAtStartAndWritesTheChoiceAtTheEnd)
{
    // Targets is the [TargetList] body, Index the stored TargetIndex, Expected the index the
    // client resolves and Url the address it then uses.
    struct Case
    {
        QByteArray Targets;
        QByteArray Index; // empty: none in the settings
        int Expected;
        const char* Url;
    };
    // Traced: stored 1 of two targets gives 1; nothing stored gives 0; 7 of two clamps to the
    // last, 1; -3 clamps to 0; no targets at all give -1 and the default address.
    const Case cases[] = {
        {"甲=supertcp://127.0.0.1:9901/bin\r\n乙=supertcp://127.0.0.1:9902/bin\r\n", "1", 1,
         "supertcp://127.0.0.1:9902/bin"},
        {"甲=supertcp://127.0.0.1:9901/bin\r\n乙=supertcp://127.0.0.1:9902/bin\r\n", "", 0,
         "supertcp://127.0.0.1:9901/bin"},
        {"甲=supertcp://127.0.0.1:9901/bin\r\n乙=supertcp://127.0.0.1:9902/bin\r\n", "7", 1,
         "supertcp://127.0.0.1:9902/bin"},
        {"甲=supertcp://127.0.0.1:9901/bin\r\n", "-3", 0, "supertcp://127.0.0.1:9901/bin"},
        {"", "2", -1, "supertcp://127.0.0.1:9900/bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Targets.toStdString() + " index " + c.Index.toStdString());
        Write(QStringLiteral(".config.ini"), "[TargetList]\r\n" + c.Targets);
        // An empty Index writes an empty .ini, so no TargetIndex is stored.
        Write(QStringLiteral(".ini"),
              c.Index.isEmpty() ? QByteArray() : "[Application]\r\nTargetIndex=" + c.Index + "\r\n");
        Start();
        EXPECT_EQ(OzyConnection->TargetIndex(), c.Expected);
        EXPECT_EQ(OzyConnection->TargetUrl(), QString::fromUtf8(c.Url));
        Stop();
        // Stop writes the resolved index back, not the stored one: the case with 7 reads back 1;
        // -99 would show that nothing was written.
        EXPECT_EQ(rtl::TIniFile(Ini()).ReadInteger(QStringLiteral("Application"),
                                                   QStringLiteral("TargetIndex"), -99),
                  c.Expected);
    }
}

TEST_F(OrganizerFixture, AServerChosenBeforeTheEndIsRemembered)
{
    Write(QStringLiteral(".config.ini"),
          "[TargetList]\r\n甲=supertcp://127.0.0.1:9901/bin\r\n乙=supertcp://127.0.0.1:9902/bin\r\n");
    Start();
    QStringList shown;
    // The server dialog starts on the current index 0 and the answer moves it to the second entry.
    rtl::ModalSeam::Push([&shown](rtl::ModalRequest& request) -> rtl::ModalAnswer {
        EXPECT_EQ(request.caption, QStringLiteral("选择服务器"));
        auto* dialog = qobject_cast<TSelectDialog*>(request.window);
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return {QDialog::Rejected, {}};
        shown = dialog->Selections();
        EXPECT_EQ(dialog->SelectIndex(), 0);
        dialog->SetSelectIndex(1);
        return {QDialog::Accepted, {}};
    });
    EXPECT_EQ(OzyConnection->TargetIndex(), 0);
    // The accepted choice changes the connection's target at once; Stop then persists it.
    OzyUser->SelectServer();
    EXPECT_EQ(shown, QStringList({"甲=supertcp://127.0.0.1:9901/bin", "乙=supertcp://127.0.0.1:9902/bin"}));
    EXPECT_EQ(OzyConnection->TargetIndex(), 1);
    EXPECT_EQ(OzyConnection->TargetUrl(), QStringLiteral("supertcp://127.0.0.1:9902/bin"));
    Stop();
    EXPECT_EQ(
        rtl::TIniFile(Ini()).ReadInteger(QStringLiteral("Application"), QStringLiteral("TargetIndex"), -99),
        1);
}

TEST_F(OrganizerFixture, RegistersTheSystemOperations)
{
    Start();
    struct Case
    {
        const char* ID;
        bool View;
        const char* Category;
        const char* Caption;
        const char* Image;
        const char* Order;
        QKeySequence Key;
        // Left empty, an operation carries no access code.
        const char* Access = "";
    };
    const Case cases[] = {
        {"sys_log", true, "系统", "运行记录", "log", "C10", QKeySequence(Qt::CTRL | Qt::Key_L)},
        {"sys_change_pwd", false, "系统", "修改密码", "key", "C30", {}},
        {"sys_businessprinter", false, "系统", "选择打印机", "select", "C43", {}},
        {"sys_dict", true, "系统", "字典维护", "dict", "C50", QKeySequence(Qt::CTRL | Qt::Key_B), "101030"},
        {"sys_dict_py", false, "系统", "重设字典拼音码", "tools", "C51", {}, "101030"},
        {"view_prior", false, "视图", "上个视图", "view_prior", "F10", QKeySequence(Qt::CTRL | Qt::Key_Left)},
        {"view_next", false, "视图", "下个视图", "view_next", "F12", QKeySequence(Qt::CTRL | Qt::Key_Right)},
        {"view_close", false, "视图", "关闭视图", "view_close", "F13", QKeySequence(Qt::ALT | Qt::Key_Q)},
        {"sys_style", true, "视图", "风格设置", "tiles", "F20", {}},
        {"sys_soft_update", false, "帮助", "软件升级", "help", "z10", {}},
    };
    // Registered in the table's order, before anything else.
    QStringList registered;
    // Stops after ten entries, so operations registered later do not disturb the check that the
    // ten system ones come first and in table order.
    for (int i = 0; i < AppCore->Operations()->Count() && registered.size() < 10; ++i)
        registered << AppCore->Operations()->Items(i)->GUID();
    QStringList expected;
    for (const Case& c : cases)
        expected << QString::fromUtf8(c.ID);
    EXPECT_EQ(registered, expected);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ID);
        TBaseOperation* op = AppCore->Operations()->SearchOperation(QString::fromUtf8(c.ID));
        ASSERT_NE(op, nullptr);
        // Each system operation is exactly one of a view operation or a process operation, as the
        // View column says.
        EXPECT_EQ(qobject_cast<TViewOperation*>(op) != nullptr, c.View);
        EXPECT_EQ(qobject_cast<TProcOperation*>(op) != nullptr, !c.View);
        EXPECT_EQ(op->Category(), QString::fromUtf8(c.Category));
        EXPECT_EQ(op->Caption(), QString::fromUtf8(c.Caption));
        EXPECT_EQ(op->ImageName(), QString::fromUtf8(c.Image));
        EXPECT_EQ(op->Order(), QString::fromUtf8(c.Order));
        EXPECT_EQ(op->ShortKey(), c.Key);
        // All ten carry the NoTree flag.
        EXPECT_EQ(op->Flag(), iOperationFlag_NoTree);
        EXPECT_EQ(op->Access(), QString::fromUtf8(c.Access));
    }
    auto* dict =
        qobject_cast<TViewOperation*>(AppCore->Operations()->SearchOperation(QStringLiteral("sys_dict")));
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->GetViewClass().MetaObject, &TDictManageView::staticMetaObject);
}

TEST_F(OrganizerFixture, ChangingThePasswordOpensThePasswordDialog)
{
    Start();
    TBaseOperation* op = AppCore->Operations()->SearchOperation(QStringLiteral("sys_change_pwd"));
    ASSERT_NE(op, nullptr);
    op->Execute(iOperationCommand_Default, {});
    // Nothing is queued; the test checks only that one dialog with the password caption was
    // requested.
    ASSERT_EQ(rtl::ModalSeam::History().size(), 1);
    EXPECT_EQ(rtl::ModalSeam::History()[0].caption, QStringLiteral("设置新密码"));
}

TEST_F(OrganizerFixture, TheSoftwareUpdateRunsFunctionOne)
{
    Start();
    TBaseOperation* op = AppCore->Operations()->SearchOperation(QStringLiteral("sys_soft_update"));
    ASSERT_NE(op, nullptr);
    try {
        // FAIL is reached only if Execute returns; the expected path is the exception with the
        // updater-not-found message.
        op->Execute(iOperationCommand_Default, {});
        FAIL() << "the updater is not installed here";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("未找到更新客户端."));
    }
}

TEST_F(OrganizerFixture, EditorsLookUpSharedTablesInTheDataContainer)
{
    Start();
    ASSERT_NE(DevExpress, nullptr);
    ASSERT_TRUE(DevExpress->OnGetDataSource);
    QString direct, looked;
    // The message GetSource raises for an unknown table is captured directly, then through the
    // editors' hook; equal messages show the hook asks the data container.
    try {
        DataContainer->GetSource(QStringLiteral("NoSuchTable"));
    } catch (const rtl::Exception& e) {
        direct = e.Message();
    }
    try {
        DevExpress->OnGetDataSource(QStringLiteral("NoSuchTable"));
    } catch (const rtl::Exception& e) {
        looked = e.Message();
    }
    EXPECT_FALSE(direct.isEmpty());
    EXPECT_EQ(looked, direct);
}

TEST_F(OrganizerFixture, AtBeginningOperationsShowByTheUsersAccess)
{
    Start();
    // Made after Start; the user holds code 10 but not 99.
    auto* held = new TProcOperation(QStringLiteral("t_held"));
    held->SetAccess(QStringLiteral("10"));
    auto* other = new TProcOperation(QStringLiteral("t_other"));
    other->SetAccess(QStringLiteral("99"));
    OzyUser->AccessCodes().SetStringList({"10"});
    // Set opposite to the expected outcome, so asBeginning has to change both.
    held->SetVisible(false);
    other->SetVisible(true);
    AppCore->SetState(asBeginning);
    EXPECT_TRUE(held->Visible());
    EXPECT_FALSE(other->Visible());
}

TEST_F(OrganizerFixture, AtBeginningStoredScriptsBecomeOperationsUnderTheSameAccessRule)
{
    using da::TDADataType;
    std::vector<da::TDASchemaField> fields;
    for (const char* name : {"ScriptID", "Category", "Caption", "Access", "ImageName", "ShortKey", "OrderNum",
                             "CustomAttributes", "Script"})
        fields.push_back(fake::Field(QString::fromLatin1(name), TDADataType::datString, 100,
                                     QByteArray(name) == "ScriptID"));
    fields.push_back(fake::Field(QStringLiteral("Flag"), TDADataType::datInteger));
    fields.push_back(fake::Field(QStringLiteral("Disabled"), TDADataType::datInteger));
    schema.Tables = {fake::Table(QStringLiteral("Sys_Script"), fields)};
    // Values follow the field order: ScriptID, Category, Caption (the ID again), Access, four
    // empty texts, the script body, Flag 0 and Disabled.
    auto row = [](const char* id, const char* access, int disabled) {
        return QVector<rtl::Variant>{QString::fromLatin1(id),
                                     QStringLiteral("演示"),
                                     QString::fromLatin1(id),
                                     QString::fromLatin1(access),
                                     QString(),
                                     QString(),
                                     QString(),
                                     QString(),
                                     QStringLiteral("begin end."),
                                     0,
                                     disabled};
    };
    // One script without a code, one with the held code 10, one with 99 and one disabled.
    rows[QStringLiteral("Sys_Script")] = {row("s_open", "", 0), row("s_held", "10", 0),
                                          row("s_other", "99", 0), row("s_off", "", 1)};
    Start();
    // Set after Start and before asBeginning, which is when the codes are applied.
    OzyUser->AccessCodes().SetStringList({"10"});
    AppCore->SetState(asBeginning);
    auto* open =
        qobject_cast<TPaxOperation*>(AppCore->Operations()->SearchOperation(QStringLiteral("s_open")));
    auto* held = AppCore->Operations()->SearchOperation(QStringLiteral("s_held"));
    auto* other = AppCore->Operations()->SearchOperation(QStringLiteral("s_other"));
    ASSERT_NE(open, nullptr);
    ASSERT_NE(held, nullptr);
    ASSERT_NE(other, nullptr);
    // A disabled script yields no operation.
    EXPECT_EQ(AppCore->Operations()->SearchOperation(QStringLiteral("s_off")), nullptr);
    // A script without an access code is shown, like one whose code the user holds.
    EXPECT_TRUE(open->Visible());
    EXPECT_TRUE(held->Visible());
    EXPECT_FALSE(other->Visible());
    EXPECT_EQ(open->Category(), QStringLiteral("演示"));
}

TEST_F(OrganizerFixture, AScriptTableThatCannotBeReadLeavesTheClientRunning)
{
    // Without the table, reading scripts fails inside asBeginning.
    Start(); // the fake service has no "Sys_Script"
    auto* other = new TProcOperation(QStringLiteral("t_other"));
    other->SetAccess(QStringLiteral("99"));
    EXPECT_NO_THROW(AppCore->SetState(asBeginning));
    EXPECT_FALSE(other->Visible()); // the access step still ran
    // Reported, though not the last entry: the in/out operations load after the scripts.
    EXPECT_TRUE(AppCore->Logger()->LogList().Text().contains(QStringLiteral("Sys_Script")));
}

TEST_F(OrganizerFixture, StatusTextsNameTheUserAndTheSoftware)
{
    Start();
    OzyUser->SetName(QStringLiteral("张三"));
    OzyUser->SetID(QStringLiteral("0101"));
    OzyUser->SetOfficeName(QStringLiteral("门诊"));
    OzyUser->SetOfficeID(QStringLiteral("03"));
    // Both texts are static and read the user and the core directly: "name[ID] office[officeID]"
    // and the software ID with its version.
    EXPECT_EQ(TOzyBaseOrganizer::UserPanelText(), QStringLiteral("张三[0101] 门诊[03]"));
    EXPECT_EQ(TOzyBaseOrganizer::SoftwarePanelText(), QStringLiteral("软件ID:OZY 版本号:2023.02.07"));
}

TEST_F(OrganizerFixture, TheStyleOperationOpensTheStyleOptions)
{
    Start();
    auto* op =
        qobject_cast<TViewOperation*>(AppCore->Operations()->SearchOperation(QStringLiteral("sys_style")));
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->GetViewClass().MetaObject, &TOptionSetForm::staticMetaObject);
    auto* view = qobject_cast<TOptionSetForm*>(op->View());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Caption(), QStringLiteral("风格设置"));
}

TEST_F(OrganizerFixture, TheStatusBarShowsTheUserTheSoftwareAndTheLogAndAlertsSlideIn)
{
    Start();
    ASSERT_NE(DevStatusBar, nullptr);
    ASSERT_NE(DevAlertWindow, nullptr);
    // Both are parented to the application object.
    EXPECT_EQ(DevStatusBar->parent(), QCoreApplication::instance());
    EXPECT_EQ(DevAlertWindow->parent(), QCoreApplication::instance());
    TdxStatusBar* bar = DevStatusBar->StatusBar();
    // The bar has four panels: messages go to 0, the user to 2, the software to 3.
    EXPECT_EQ(ClientOrganizer->UserPanel(), 2);
    EXPECT_EQ(ClientOrganizer->SoftwarePanel(), 3);
    ASSERT_EQ(bar->PanelCount(), 4);

    // A login fills the user panel; the software panel names this client.
    OzyUser->SetName(QStringLiteral("张三"));
    OzyUser->SetID(QStringLiteral("0101"));
    OzyUser->SetOfficeName(QStringLiteral("门诊"));
    OzyUser->SetOfficeID(QStringLiteral("03"));
    OzyUser->SetIsLogined(true);
    OzyUser->LoginSubject()->Notify(OzyUser);
    EXPECT_EQ(bar->Panels(2)->Text(), QStringLiteral("张三[0101] 门诊[03]"));
    EXPECT_EQ(bar->Panels(3)->Text(), QStringLiteral("软件ID:OZY 版本号:2023.02.07"));

    // Entries reach the bar and, with a code above 0, the alerts, once the program runs.
    AppCore->Logger()->Write(QStringLiteral("登录前"), mtInfo, 1);
    // Before asRunning an entry reaches neither the bar nor the alerts.
    EXPECT_NE(bar->Panels(0)->Text(), QStringLiteral("消息-登录前"));
    EXPECT_TRUE(DevAlertWindow->AlertWindowManager()->Windows().isEmpty());
    AppCore->SetState(asRunning);
    // Code 0 reaches the bar only, as "kind-text".
    AppCore->Logger()->Write(QStringLiteral("处方已保存"), mtInfo, 0);
    EXPECT_EQ(bar->Panels(0)->Text(), QStringLiteral("消息-处方已保存"));
    EXPECT_TRUE(DevAlertWindow->AlertWindowManager()->Windows().isEmpty());
    // A code above 0 also opens one alert holding the entry's text.
    AppCore->Logger()->Write(QStringLiteral("出库单已审核"), mtWarning, 1);
    EXPECT_EQ(bar->Panels(0)->Text(), QStringLiteral("警告-出库单已审核"));
    ASSERT_EQ(DevAlertWindow->AlertWindowManager()->Windows().size(), 1);
    EXPECT_EQ(DevAlertWindow->AlertWindowManager()->Windows()[0]->Text(), QStringLiteral("出库单已审核"));
    AppCore->SetState(asEnding);
    OzyUser->SetIsLogined(false); // nobody to log out at the server
}

TEST_F(OrganizerFixture, MakesTheEightDataServicesBeforeAnythingAsks)
{
    Start();
    // All eight exist right after Start, before any lookup.
    EXPECT_EQ(OzyConnection->DataServiceCount(), 8);
    struct Case
    {
        TCustomDataService* Service;
        const QMetaObject* Class;
        const char* Name;
    };
    // Two objects share the name "OzyService_Medicine": the pharmacy's and the materials'.
    const Case cases[] = {
        {OzySysService, &TOzySysService::staticMetaObject, "OzyService_System"},
        {OzyClinService, &TOzyClinService::staticMetaObject, "OzyService_Clinic"},
        {OzyHospService, &TOzyHospService::staticMetaObject, "OzyService_Hosp"},
        {OzyMedService, &TOzyMedService::staticMetaObject, "OzyService_Medicine"},
        {OzyBaseService, &TOzyBaseService::staticMetaObject, "OzyService_Base"},
        {OzyMatService, &TOzyMatService::staticMetaObject, "OzyService_Medicine"},
        {GYBService, &TGYBService::staticMetaObject, "OzyService_GYB"},
        {HDCService, &THDCService::staticMetaObject, "OzyService_HDC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Class->className());
        ASSERT_NE(c.Service, nullptr);
        EXPECT_EQ(c.Service->metaObject(), c.Class);
        EXPECT_EQ(c.Service->ServiceName(), QString::fromLatin1(c.Name));
        EXPECT_EQ(c.Service->DAConnection(), OzyConnection);
    }
    // The pharmacy's object came first, so the name finds it; the materials one is second.
    EXPECT_EQ(OzyConnection->GetDataService(QStringLiteral("OzyService_Medicine")), OzyMedService);
    EXPECT_NE(static_cast<TCustomDataService*>(OzyMatService), OzyMedService);
    EXPECT_EQ(OzyConnection->GetDataService(QStringLiteral("OzyService_System")), OzySysService);
    EXPECT_EQ(OzyConnection->DataServiceCount(), 8) << "looking up made no new object";
    // The system tables' registration ran: the parameter class is known by name.
    EXPECT_NE(FindDataClass(QStringLiteral("TSysDataParam")), nullptr);

    // The objects belong to the connection: when it goes, the globals are cleared.
    Stop();
    // Stopping releases the connection, and the service globals read null afterwards.
    EXPECT_EQ(OzySysService, nullptr);
    EXPECT_EQ(OzyMedService, nullptr);
    EXPECT_EQ(OzyMatService, nullptr);
    EXPECT_EQ(HDCService, nullptr);
}

TEST_F(OrganizerFixture, RegistersTheBusinessPrinterKindsInOrder)
{
    Start();
    ASSERT_NE(BusinessPrinters, nullptr);
    QStringList kinds;
    // Names in registration order; the eight listed are all the kinds.
    for (int i = 0; i < BusinessPrinters->Printers().Count(); ++i)
        kinds << BusinessPrinters->Printers().Names(i);
    EXPECT_EQ(kinds, QStringList({"默认打印机", "挂号单", "发票", "住院预收", "住院发票", "瓶贴", "注射单",
                                  "住院日清单"}));
}

TEST_F(OrganizerFixture, ThePrinterChoiceShowsTheBusinessPrinterDialogOverEveryKind)
{
    Start();
    int combos = -1;
    // Counts the dialog's combo boxes and rejects it.
    rtl::ModalSeam::Push([&combos](rtl::ModalRequest& request) -> rtl::ModalAnswer {
        if (auto* dialog = qobject_cast<TBusinessPrinterDialog*>(request.window))
            combos = int(dialog->ComboBoxes().size());
        return {QDialog::Rejected, {}};
    });
    TBaseOperation* op = AppCore->Operations()->SearchOperation(QStringLiteral("sys_businessprinter"));
    ASSERT_NE(op, nullptr);
    // The rejected dialog makes Execute return false; eight combos, one per printer kind above.
    EXPECT_FALSE(rtl::VarToBool(op->Execute(iOperationCommand_Default, {})));
    EXPECT_EQ(combos, 8);
    EXPECT_EQ(rtl::ModalSeam::History().size(), 1);
}

TEST_F(OrganizerFixture, ThePinyinResetAsksForTheLogicalNameAndResetsThatDictionary)
{
    Start();
    TBaseOperation* op = AppCore->Operations()->SearchOperation(QStringLiteral("sys_dict_py"));
    ASSERT_NE(op, nullptr);
    // The shared text dialog asks for the name; `entered` is typed and `result` answers.
    auto answer = [](const QString& entered, int result) {
        rtl::ModalSeam::Push([entered, result](rtl::ModalRequest& request) -> rtl::ModalAnswer {
            auto* dialog = qobject_cast<TTextDialog*>(request.window);
            EXPECT_NE(dialog, nullptr);
            if (dialog) {
                EXPECT_EQ(dialog->Caption(), QStringLiteral("重设字典拼音码"));
                EXPECT_EQ(dialog->EditItem()->Caption(), QStringLiteral("字典名(数据逻辑名): "));
                EXPECT_EQ(dialog->Text(), QString());
                dialog->SetText(entered);
            }
            return {result, {}};
        });
    };
    // Cancelled: nothing is reset.
    answer(QStringLiteral("Dict_NotThere"), QDialog::Rejected);
    // A rejected dialog resets nothing and raises nothing.
    EXPECT_NO_THROW(op->Execute(iOperationCommand_Default, {}));
    // Confirmed: the entered name reaches ResetDictPinyin, which knows no such dictionary.
    answer(QStringLiteral("Dict_NotThere"), QDialog::Accepted);
    try {
        op->Execute(iOperationCommand_Default, {});
        FAIL() << "an unregistered dictionary raises the container's error";
    } catch (const rtl::Exception& e) {
        // The container's error names the entered dictionary, showing the typed text reached the
        // reset.
        EXPECT_EQ(e.Message(), QStringLiteral("没有找到公共数据:Dict_NotThere"));
    }
}

TEST_F(OrganizerFixture, ALoginSetsThePreviewRightAndTheServerDate)
{
    struct Case
    {
        QStringList Codes;
        bool AllowEdit;
    };
    // Code 101021 allows editing in the report preview; other codes or no codes do not.
    const Case cases[] = {{{"101021"}, true}, {{"101030", "2020"}, false}, {{}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Codes.join(',').toStdString());
        Start();
        // The login notification asks the system service for the server time, so its adapter's
        // last command is that procedure.
        LogIn(c.Codes);
        EXPECT_EQ(FastReport()->frxReport()->PreviewOptions().AllowEdit, c.AllowEdit);
        EXPECT_EQ(OzyUser->ServerDate(), serverTime);
        EXPECT_EQ(OzySysService->ServerTime(), serverTime);
        EXPECT_EQ(SysAdapter()->lastCommand, QStringLiteral("Pro_SYS_GetServerTime"));
        // Cleared before Stop, so nobody is logged out at the server.
        OzyUser->SetIsLogined(false);
        Stop();
    }
}

TEST_F(OrganizerFixture, AServerTimeThatFailsLeavesTheLoginsDate)
{
    schema.Commands.clear(); // the command is not in the schema: refused before sending
    Start();
    // Start appends the server-time command again, so this second clear is what leaves the schema
    // without it.
    schema.Commands.clear();
    const QDateTime loginDate(QDate(2026, 1, 2), QTime(3, 4, 5));
    OzyUser->SetServerDate(loginDate);
    // The failed server-time request raises out of LogIn, and the date set before stays.
    EXPECT_ANY_THROW(LogIn());
    EXPECT_EQ(OzyUser->ServerDate(), loginDate);
    OzyUser->SetIsLogined(false);
}

TEST_F(OrganizerFixture, ChoosingTheOfficeAsksOnlyWhenThereIsMoreThanOne)
{
    struct Case
    {
        const char* What;
        std::initializer_list<const char*> Offices;
        int Dialogs;
    };
    // Neither no rows nor a single row shows the office dialog.
    const Case cases[] = {
        {"no office row", {}, 0},
        {"one office row", {"0302/门诊二/100"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        MyOffices(c.Offices);
        Start();
        LogIn();
        const int logged = AppCore->Logger()->LogList().Count();
        AppCore->SetState(asBeginning);
        EXPECT_EQ(rtl::ModalSeam::History().size(), c.Dialogs);
        EXPECT_EQ(OfficeText(), QStringLiteral("0301/门诊一/100")) << "the login's office stays";
        // The office query was filtered with the user's ID, "0101".
        const da::TDAParam* opID =
            SysAdapter()->paramsOf[QStringLiteral("Sys_MyOffice")].FindParam(QStringLiteral("OpID"));
        ASSERT_NE(opID, nullptr);
        EXPECT_EQ(opID->Value, QVariant(QStringLiteral("0101")));
        // Only the script loader's notice was logged: nothing went wrong.
        for (int i = logged; i < AppCore->Logger()->LogList().Count(); ++i) {
            EXPECT_TRUE(AppCore->Logger()->LogList().Strings(i).contains(QStringLiteral("正在加载脚本")))
                << AppCore->Logger()->LogList().Strings(i).toStdString();
        }
        // Each case ends, stops and clears schema, rows and history, so the next case starts with
        // only what Start and MyOffices add.
        AppCore->SetState(asEnding);
        OzyUser->SetIsLogined(false);
        Stop();
        schema.Tables.clear();
        rows.clear();
        rtl::ModalSeam::ClearHistory();
    }
}

TEST_F(OrganizerFixture, CancellingTheOfficeDialogKeepsTheLoginsOffice)
{
    // Two offices, the first equal to the login's office, so a choice is asked.
    MyOffices({"0301/门诊一/100", "0201/病区一/200"});
    Start();
    LogIn();
    QString caption;
    int rowsShown = -1;
    // Records the caption and how many rows the dialog lists, then rejects.
    rtl::ModalSeam::Push([&](rtl::ModalRequest& request) -> rtl::ModalAnswer {
        caption = request.caption;
        if (auto* dialog = qobject_cast<TDictIMEDialog*>(request.window))
            rowsShown = dialog->DataView()->ViewData()->RecordCount();
        return {QDialog::Rejected, {}};
    });
    auto* held = new TProcOperation(QStringLiteral("t_held"));
    held->SetAccess(QStringLiteral("10"));
    held->SetVisible(false);
    OzyUser->AccessCodes().SetStringList({"10"});
    AppCore->SetState(asBeginning);
    EXPECT_EQ(rtl::ModalSeam::History().size(), 1);
    // Both office rows were offered.
    EXPECT_EQ(rowsShown, 2);
    EXPECT_EQ(OfficeText(), QStringLiteral("0301/门诊一/100"));
    // The user panel still names the login's office.
    EXPECT_EQ(DevStatusBar->StatusBar()->Panels(ClientOrganizer->UserPanel())->Text(),
              QStringLiteral("张三[0101] 门诊一[0301]"));
    EXPECT_TRUE(held->Visible()) << "the rest of asBeginning ran";
    AppCore->SetState(asEnding);
    OzyUser->SetIsLogined(false);
}

TEST_F(OrganizerFixture, AnOfficeTheServerDoesNotTakeIsReportedAndTheLoginsOfficeStays)
{
    // The fake adapters answer the tables only: "SelectOffice" goes to a port where no server
    // listens and fails.
    Write(QStringLiteral(".config.ini"), "[TargetList]\r\n无=supertcp://127.0.0.1:1/bin\r\n");
    MyOffices({"0301/门诊一/100", "0201/病区一/200"});
    Start();
    LogIn();
    // Picks 0201 and accepts; sending that choice fails because no server answers at the
    // configured target.
    rtl::ModalSeam::Push([](rtl::ModalRequest& request) -> rtl::ModalAnswer {
        auto* dialog = qobject_cast<TDictIMEDialog*>(request.window);
        EXPECT_NE(dialog, nullptr);
        if (dialog)
            dialog->DataView()->ViewData()->Locate(QStringLiteral("OfficeID"), QStringLiteral("0201"));
        return {QDialog::Accepted, {}};
    });
    auto* held = new TProcOperation(QStringLiteral("t_held"));
    held->SetAccess(QStringLiteral("10"));
    held->SetVisible(false);
    OzyUser->AccessCodes().SetStringList({"10"});
    const int logged = AppCore->Logger()->LogList().Count();
    EXPECT_NO_THROW(AppCore->SetState(asBeginning));
    EXPECT_EQ(OfficeText(), QStringLiteral("0301/门诊一/100"));
    EXPECT_EQ(DevStatusBar->StatusBar()->Panels(ClientOrganizer->UserPanel())->Text(),
              QStringLiteral("张三[0101] 门诊一[0301]"));
    // The failed send is logged rather than raised.
    EXPECT_GT(AppCore->Logger()->LogList().Count(), logged) << "the failure is reported";
    EXPECT_TRUE(held->Visible()) << "the rest of asBeginning ran";
    AppCore->SetState(asEnding);
    OzyUser->SetIsLogined(false);
}
