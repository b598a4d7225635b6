// The outpatient plug-in points: the charging plug-ins' manager (ownership, every broadcast in
// registration order with its arguments, an exception stopping the rest), ClinFeePlugins made
// and freed by the unit, the plug-in fields of the service empty and never owned, the shared
// tables and the hand-in kinds' operations.

#include "tests/client/OzyClient_Clinic/ClinServiceFixture.h"

#include "framework/App_DAModel/DataContainer.h"

#include <QPointer>

#include <functional>

using namespace clinfix;

namespace {

// Stand-ins that are only passed through, never used: the manager must hand on exactly these.
TClinCashierView* const kView = reinterpret_cast<TClinCashierView*>(0x1010);
TcdClinReg* const kReg = reinterpret_cast<TcdClinReg*>(0x2020);
TcdClinFeeMaster* const kFee = reinterpret_cast<TcdClinFeeMaster*>(0x3030);
TcdClinFeeMaster* const kReturn = reinterpret_cast<TcdClinFeeMaster*>(0x4040);

// Writes a pointer as hexadecimal text. Plug-ins and the expected entries both use it, so 0x2020
// appears as "2020" on each side.
QString Ptr(const void* p)
{
    return QString::number(quintptr(p), 16);
}

// Writes "<name>:<operation>(<arguments>)" into a shared journal; raises on one operation when
// told to.
class JournalPlugin : public TClinBaseFeePlugin
{
    Q_OBJECT
public:
    // AOwner becomes the QObject parent, which lets the ownership test give a plug-in a parent
    // before the manager takes it.
    JournalPlugin(QString AName, QStringList* AJournal, QObject* AOwner = nullptr)
        : TClinBaseFeePlugin(AOwner), m_name(std::move(AName)), m_journal(AJournal)
    {
    }
    // The name of the operation on which Note throws. While it is empty it matches none of the
    // operation names, so nothing is thrown.
    QString FailOn;

    // The name is handed back through the out-parameter, not as a return value.
    void PluginName(QString& AName) override { AName = m_name; }
    void AttachCashierView(TClinCashierView* AView) override { Note("AttachCashierView", {Ptr(AView)}); }
    void BeforeFeeTake(TcdClinReg* AReg, TcdClinFeeMaster* AFeeMaster) override
    {
        Note("BeforeFeeTake", {Ptr(AReg), Ptr(AFeeMaster)});
    }
    void AfterFeeTake(TcdClinReg* AReg, const QString& AClinFeeID) override
    {
        Note("AfterFeeTake", {Ptr(AReg), AClinFeeID});
    }
    void BeforeFeeReturn(TcdClinFeeMaster* AOrigMaster, TcdClinFeeMaster* AReturnMaster) override
    {
        Note("BeforeFeeReturn", {Ptr(AOrigMaster), Ptr(AReturnMaster)});
    }
    void AfterFeeReturn(TcdClinFeeMaster* AOrigMaster, const QString& ANewClinFeeID) override
    {
        Note("AfterFeeReturn", {Ptr(AOrigMaster), ANewClinFeeID});
    }

private:
    // Appends "<name>:<operation>(<comma-joined arguments>)" to the journal. The entry is written
    // before the check for FailOn, so a failing plug-in still shows up, and the tests rely on
    // that.
    void Note(const char* AOperation, const QStringList& AArgs)
    {
        m_journal->append(m_name + QLatin1Char(':') + QLatin1String(AOperation) + QLatin1Char('(') +
                          AArgs.join(QLatin1Char(',')) + QLatin1Char(')'));
        // The exception message is the plug-in name followed by a fixed suffix, which lets the
        // caller tell which plug-in refused.
        if (FailOn == QLatin1String(AOperation))
            throw rtl::Exception(m_name + QStringLiteral("拒绝"));
    }

    QString m_name;
    // Not owned. The journal is declared before the manager in every test, so it outlives the
    // plug-ins that write to it.
    QStringList* m_journal;
};

// One manager operation: its name, a call that sends fixed arguments, and the argument text each
// plug-in is expected to write.
struct Broadcast
{
    const char* Operation;
    std::function<void(TClinFeePluginManager&)> Send;
    QString Args;
};

const std::vector<Broadcast>& Broadcasts()
{
    // Built once, on first use. With fixed arguments every entry is predictable; for example,
    // GYB's AfterFeeTake entry reads "GYB:AfterFeeTake(2020,F0009)".
    static const std::vector<Broadcast> all = {
        {"AttachCashierView", [](TClinFeePluginManager& m) { m.AttachCashierView(kView); }, Ptr(kView)},
        {"BeforeFeeTake", [](TClinFeePluginManager& m) { m.BeforeFeeTake(kReg, kFee); },
         Ptr(kReg) + ',' + Ptr(kFee)},
        {"AfterFeeTake", [](TClinFeePluginManager& m) { m.AfterFeeTake(kReg, QStringLiteral("F0009")); },
         Ptr(kReg) + QStringLiteral(",F0009")},
        {"BeforeFeeReturn", [](TClinFeePluginManager& m) { m.BeforeFeeReturn(kFee, kReturn); },
         Ptr(kFee) + ',' + Ptr(kReturn)},
        {"AfterFeeReturn", [](TClinFeePluginManager& m) { m.AfterFeeReturn(kFee, QStringLiteral("R0003")); },
         Ptr(kFee) + QStringLiteral(",R0003")},
    };
    return all;
}

// Rebuilds, in the same format as Note, the entry a plug-in writes for a broadcast, so the tests
// can compare whole journals.
QString Entry(const char* APlugin, const Broadcast& ABroadcast)
{
    return QLatin1String(APlugin) + QLatin1Char(':') + QLatin1String(ABroadcast.Operation) +
           QLatin1Char('(') + ABroadcast.Args + QLatin1Char(')');
}

} // namespace

TEST(ClinFeePluginManager, EveryBroadcastReachesThePlugInsInRegistrationOrderWithItsArguments)
{
    for (const Broadcast& b : Broadcasts()) {
        SCOPED_TRACE(b.Operation);
        QStringList journal;
        TClinFeePluginManager manager;
        // A broadcast with nothing registered must neither throw nor write anything.
        b.Send(manager); // none registered: nothing happens
        manager.RegisterPlugin(new JournalPlugin(QStringLiteral("GYB"), &journal));
        manager.RegisterPlugin(new JournalPlugin(QStringLiteral("ZF"), &journal));
        manager.RegisterPlugin(new JournalPlugin(QStringLiteral("AB"), &journal));
        b.Send(manager);
        // The three entries must come in registration order, GYB then ZF then AB, and each must
        // carry the broadcast's own arguments.
        EXPECT_EQ(journal, QStringList({Entry("GYB", b), Entry("ZF", b), Entry("AB", b)}));
    }
}

TEST(ClinFeePluginManager, APlugInThatRaisesStopsTheBroadcastAndTheCallerSeesItsException)
{
    for (const Broadcast& b : Broadcasts()) {
        SCOPED_TRACE(b.Operation);
        QStringList journal;
        TClinFeePluginManager manager;
        // The middle plug-in fails, so the test can see that the one before it ran and the one
        // after it did not.
        auto* second = new JournalPlugin(QStringLiteral("ZF"), &journal);
        second->FailOn = QString::fromLatin1(b.Operation);
        manager.RegisterPlugin(new JournalPlugin(QStringLiteral("GYB"), &journal));
        manager.RegisterPlugin(second);
        manager.RegisterPlugin(new JournalPlugin(QStringLiteral("AB"), &journal));
        try {
            b.Send(manager);
            // This is reached only if Send returned without throwing.
            ADD_FAILURE() << "no exception";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("ZF拒绝"));
        }
        // AB has no entry: the exception left the broadcast before AB was reached.
        EXPECT_EQ(journal, QStringList({Entry("GYB", b), Entry("ZF", b)}));
        // The next broadcast starts again at the first plug-in.
        journal.clear();
        second->FailOn.clear();
        b.Send(manager);
        // Once the failure is removed, all three plug-ins receive the next broadcast, so the
        // refusal left no lasting state in the manager.
        EXPECT_EQ(journal.size(), 3);
    }
}

TEST(ClinFeePluginManager, OwnsItsPlugInsAlsoThoseGivenWithAParent)
{
    QStringList journal;
    auto parent = std::make_unique<QObject>();
    // A QPointer turns null when its object is deleted, which shows who freed each plug-in and
    // when.
    QPointer<JournalPlugin> parented = new JournalPlugin(QStringLiteral("GYB"), &journal, parent.get());
    QPointer<JournalPlugin> plain = new JournalPlugin(QStringLiteral("ZF"), &journal);
    {
        TClinFeePluginManager manager;
        manager.RegisterPlugin(parented);
        // A null registration is ignored and takes no slot. The count stays 2 and index 1 is ZF.
        manager.RegisterPlugin(nullptr);
        manager.RegisterPlugin(plain);
        ASSERT_EQ(manager.Count(), 2);
        QString name;
        manager.Plugin(1)->PluginName(name);
        EXPECT_EQ(name, QStringLiteral("ZF"));
        parent.reset(); // the former parent goes first and must not free the plug-in
        // The plug-in outlived the deletion of its former parent.
        ASSERT_FALSE(parented.isNull());
    }
    // Destroying the manager freed both plug-ins, the formerly parented one and the plain one.
    EXPECT_TRUE(parented.isNull());
    EXPECT_TRUE(plain.isNull());
}

TEST(ClinicUnit, MakesClinFeePluginsAndFreesItWithItsPlugIns)
{
    // The global starts null, so this test expects the unit not to have been initialized
    // beforehand.
    ASSERT_EQ(ClinFeePlugins, nullptr);
    InitializeOzyClient_Clinic();
    ASSERT_NE(ClinFeePlugins, nullptr);
    EXPECT_EQ(ClinFeePlugins->Count(), 0);
    QStringList journal;
    QPointer<JournalPlugin> plugin = new JournalPlugin(QStringLiteral("GYB"), &journal);
    ClinFeePlugins->RegisterPlugin(plugin); // as a later unit does while it starts
    // A broadcast through the global reaches the plug-in registered on it.
    ClinFeePlugins->AfterFeeTake(kReg, QStringLiteral("F1"));
    EXPECT_EQ(journal.size(), 1);
    FinalizeOzyClient_Clinic();
    EXPECT_EQ(ClinFeePlugins, nullptr);
    // Finalizing resets the global to null and deletes every plug-in registered on it.
    EXPECT_TRUE(plugin.isNull());
}

namespace {

// One object in every plug-in field, counting its own end.
class AllSlotsPlugin : public IVoiceClinReg,
                       public IVoiceClinFee,
                       public IMisPosClinFee,
                       public IMDISClinRecExec,
                       public IZNSHClinAudit,
                       public ISKClinFee
{
public:
    // AFreed is a counter that the caller owns. The destructor increments it, so the test can
    // count how many times the object was destroyed.
    explicit AllSlotsPlugin(int* AFreed) : m_freed(AFreed) {}
    ~AllSlotsPlugin() override { ++*m_freed; }

    // Empty overrides that return true or 0 where a result is needed. They exist so one object can
    // fill every plug-in field.
    void ShowOperator() override {}
    void BeginService() override {}
    void PatientNameChanged(TCustomData*) override {}
    void RegTypeChanged(TCustomData*) override {}
    void RegFinished(TCustomData*) override {}
    void ShowPatient(TcdClinReg*) override {}
    void FeeStarted(TcdClinFeeMaster*) override {}
    void PosMoneyChanged(TcdClinFeeMaster*) override {}
    void OtherMoneyChanged(TcdClinFeeMaster*) override {}
    void GetMoneyChanged(TcdClinFeeMaster*) override {}
    void FeeFinished(TcdClinFeeMaster*) override {}
    void ClinFeePay(TCustomData*, const QString&, QString&) override {}
    void ClinFeePayFinish(const QString&, const QString&, int) override {}
    void ClinFeePayRollback(TCustomData*) override {}
    void ClinFeePayCommit(TCustomData*) override {}
    void ClinFeeRefund(TCustomData*, QString&) override {}
    bool ClinFeeRefundCommit(TCustomData*, const QString&, const QString&) override { return true; }
    void ClinFeePayQuery(TCustomData*) override {}
    void ClinRegPay(TCustomData*, const QString&, QString&) override {}
    void ClinRegPayFinish(const QString&, const QString&, int) override {}
    void ClinRegPayRollback(TCustomData*) override {}
    void ClinRegPayCommit(TCustomData*) override {}
    void ClinRegRefund(TCustomData*, QString&) override {}
    bool ClinRegRefundCommit(TCustomData*, const QString&, const QString&) override { return true; }
    int GetIsTranCancel() override { return 0; }
    void BeforeRecipeExecute(TcdRecMaster*) override {}
    void AfterRecipeExecute(TcdRecMaster*) override {}
    void ShowRecipeExecutions(const QString&) override {}
    bool AuditRecDetail(const QString&, int, TcdRecDetail*, TcdRecMaster*) override { return true; }
    bool AuditRecDetailDelete(const QString&, TcdRecDetail*) override { return true; }
    void AuditRecMasterDelete(const QString&) override {}
    bool UpdateFeeSign(const QString&, const QString&) override { return true; }
    void IssueVATInvoice(TCustomData*) override {}

private:
    int* m_freed;
};

class ClinSlotsTest : public ClinServiceFixture
{
};

} // namespace

TEST_F(ClinSlotsTest, TheFieldsStartEmptyAndTheServiceNeverFreesWhatFillsThem)
{
    // OnRecipeReview is a callable, so "empty" here means it holds no target.
    EXPECT_FALSE(service->OnRecipeReview);
    EXPECT_EQ(service->VoiceClinReg, nullptr);
    EXPECT_EQ(service->VoiceClinFee, nullptr);
    EXPECT_EQ(service->MisPosClinFee, nullptr);
    EXPECT_EQ(service->MDISClinRecExec, nullptr);
    EXPECT_EQ(service->ZNSHClinAudit, nullptr);
    EXPECT_EQ(service->SKClinFee, nullptr);

    int freed = 0;
    {
        // The plug-in lives on the stack, so its only destruction should happen at the end of this
        // block.
        AllSlotsPlugin plugin(&freed);
        // A separate service, which the test can destroy partway through without touching the
        // fixture's own service.
        auto own = std::make_unique<TOzyClinService>(QStringLiteral("OzyService_Clinic"), &connection);
        TCustomData* reviewed = nullptr;
        own->OnRecipeReview = [&reviewed](TCustomData* AData) { reviewed = AData; };
        own->VoiceClinReg = &plugin;
        own->VoiceClinFee = &plugin;
        own->MisPosClinFee = &plugin;
        own->MDISClinRecExec = &plugin;
        own->ZNSHClinAudit = &plugin;
        own->SKClinFee = &plugin;
        auto data = Data(QStringLiteral("Sys_Param"));
        // The handler receives exactly the data it is called with.
        own->OnRecipeReview(data.get());
        EXPECT_EQ(reviewed, data.get());
        own.reset();
        EXPECT_EQ(freed, 0) << "the service does not own its plug-ins";
    }
    // The single destruction here is the stack object's. The service destroyed none of the
    // plug-ins in its fields.
    EXPECT_EQ(freed, 1);
}

TEST_F(ClinSlotsTest, RegistersTheTwoSharedTablesOnTheOutpatientService)
{
    // Describes both tables in the fake schema, each with one integer ID field, so that
    // registration can create data for them.
    for (const char* name : {"Clin_RegType", "Pro_Clin_Reg_Student"})
        schema.Tables.push_back(
            fake::Table(QString::fromLatin1(name),
                        {fake::Field(QStringLiteral("ID"), da::TDADataType::datInteger, 0, true)}));
    // RegisterClinicData takes its connection from the global. The global is switched to the
    // fixture's connection and restored before any assertion can return early.
    TDataConnection* saved = OzyConnection;
    OzyConnection = &connection;
    TDataContainer container;
    RegisterClinicData(&container);
    OzyConnection = saved;
    ASSERT_EQ(container.Count(), 2);
    struct Expected
    {
        const char* Name;
        const QMetaObject* Class;
    };
    // The registration type gets its own class, while the student table is plain TCustomData.
    const Expected expected[] = {{"Clin_RegType", &TcdClinicRegType::staticMetaObject},
                                 {"Pro_Clin_Reg_Student", &TCustomData::staticMetaObject}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].Name);
        // The definitions are checked in the order they were registered.
        TDataDefinition* d = container.ItemsByIndex(i);
        EXPECT_EQ(d->LogicanName(), QString::fromLatin1(expected[i].Name));
        EXPECT_EQ(d->ServiceName(), QStringLiteral("OzyService_Clinic"));
        EXPECT_EQ(d->DAClient(), &connection);
        EXPECT_EQ(d->Flag(), 0);
        EXPECT_TRUE(rtl::VarToStr(d->CreateParam()).isEmpty());
        std::unique_ptr<TCustomData> data(d->CreateData(nullptr));
        EXPECT_EQ(data->metaObject(), expected[i].Class);
    }
    // A registration type is business data: rights and keys as every business table.
    EXPECT_TRUE(TcdClinicRegType::staticMetaObject.inherits(&TOzyData::staticMetaObject));
}

TEST(ClinicConstants, EachHandInKindOpensItsOwnOperation)
{
    const QStringList expected = {"clin_reg_query", "clin_fee_query", "hosp_payment", "hosp_feemaster_query"};
    // QStringList::value returns an empty string out of range, so ids -1 and 4 expect no
    // operation, and ids 0 to 3 map to the four names in order.
    for (int id = -1; id <= 4; ++id)
        EXPECT_EQ(BalanceTypeOperation(id), expected.value(id)) << id;
}

#include "ClinPluginsTest.moc"
