// App_Common for scripts: observers and subjects, image lists, the picture cache and the log.
#include "framework/App_Common/FileImageList.h"
#include "framework/App_Common/ImageCenter.h"
#include "framework/App_Common/Logger.h"
#include "framework/App_Common/Subject.h"
#include "framework/ScriptBindings/App_Common/CommonBind.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Strings.h"

#include <QMutexLocker>

using namespace pascal;
using namespace commonbind;

namespace {

// A script constructs a TObserver with a notify event, and it is freed only through Destroy or
// Free, both of which go through FreeHostObject.
void RegisterObserver(Registry& reg)
{
    auto cls = reg.ExtendClass(QStringLiteral("TObserver"));
    reg.SetClassType(cls.Info(), std::type_index(typeid(TObserver)));
    // Makes Free and FreeAndNil on a TObserver go through FreeHostObject, which accepts only
    // objects a script constructor recorded.
    SetFreeOperation<TObserver>(reg, QStringLiteral("TObserver"));
    cls.AddMethod(QStringLiteral("constructor Create(OnUpdate: TNotifyEvent);"),
                  [](HostCall& hc) {
                      // A nil OnUpdate gives an empty event; a set one runs on this thread or is
                      // posted to it, and does nothing once the script is unloaded.
                      auto* observer = new TObserver(NotifyEventArg(hc, 0));
                      // Recorded as script-made so that the script may later free it.
                      ScriptMade(observer);
                      return hc.program->GetRegistry().Wrap(observer, hc.cls, false);
                  })
        .AddMethod(QStringLiteral("destructor Destroy(); override;"),
                   DestroyMethod<TObserver>(QStringLiteral("TObserver")));
}

void RegisterSubject(Registry& reg)
{
    auto cls = reg.ExtendClass(QStringLiteral("TSubject"));
    reg.SetClassType(cls.Info(), std::type_index(typeid(TSubject)));
    SetFreeOperation<TSubject>(reg, QStringLiteral("TSubject"));
    cls.AddMethod(QStringLiteral("constructor Create();"),
                  [](HostCall& hc) {
                      auto* subject = new TSubject;
                      ScriptMade(subject);
                      return hc.program->GetRegistry().Wrap(subject, hc.cls, false);
                  })
        .AddMethod(QStringLiteral("destructor Destroy; override;"),
                   DestroyMethod<TSubject>(QStringLiteral("TSubject")))
        .AddMethod(QStringLiteral("procedure Attach(Observer: TObserver);"),
                   BindMethod([](TSubject* self, TObserver* observer) {
                       // Attaching nil raises, while detaching nil below is silently ignored.
                       if (!observer)
                           throw rtl::EAccessViolation(
                               QStringLiteral("Access violation: the observer is nil"));
                       self->Attach(observer);
                   }))
        .AddMethod(QStringLiteral("procedure Detach(Observer: TObserver);"),
                   BindMethod([](TSubject* self, TObserver* observer) {
                       if (observer)
                           self->Detach(observer);
                   }))
        .AddMethod(QStringLiteral("procedure Notify(Sender: TObject); virtual;"), [](HostCall& hc) {
            // A sender that is nil, a script object or a host object that is not a QObject reaches
            // Notify as nullptr.
            Self<TSubject>(hc)->Notify(QObjectArg(hc.Arg(0)));
            return Value();
        });
}

void RegisterFileImageList(Registry& reg)
{
    auto cls = reg.ExtendClass(QStringLiteral("TFileImageList"));
    // The image lists of a file image list are the client's own image list class.
    if (ClassInfo* imageList = reg.FindClass(QStringLiteral("TcxImageList")))
        reg.SetClassType(imageList, std::type_index(typeid(TImageList)));
    SetFreeOperation<TFileImageList>(reg, QStringLiteral("TFileImageList"));
    cls.AddMethod(
           QStringLiteral("constructor Create(AOwner: TComponent; const AImagePath, AImageNamePostfix,      "
                          "ADefaultImageName: string; AImageWidth, AImageHeight: Integer);"),
           [](HostCall& hc) {
               // A freed owner handle raises here; a nil owner or one that is not a QObject gives
               // nullptr.
               QObject* owner = QObjectArg(hc.Arg(0));
               auto* list = new TFileImageList(owner, hc.StringArg(1), hc.StringArg(2), hc.StringArg(3),
                                               int(hc.IntArg(4)), int(hc.IntArg(5)));
               // Only a list with no owner is recorded as script-made, so only that list may be
               // freed by the script; a list given a component owner stays the owner's to delete.
               if (!owner)
                   ScriptMade(static_cast<QObject*>(list));
               return hc.program->GetRegistry().WrapQObject(list);
           })
        .AddMethod(QStringLiteral("destructor Destroy(); override;"),
                   DestroyMethod<TFileImageList>(QStringLiteral("TFileImageList")))
        .AddMethod(QStringLiteral("function IndexOf(const AImageName: string): Integer;"),
                   BindMethod([](TFileImageList* self, QString name) { return self->IndexOf(name); }));
    // ImageList and DisabledImages hand out the list's own image lists as parts. Watching the list
    // first makes their handles read as freed when it is destroyed, which also covers a list owned
    // by a component that ScriptMade never watched.
    cls.AddAccessorProperty(QStringLiteral("ImageList"), QStringLiteral("TcxImageList"), [](HostCall& hc) {
        // Self raises for a nil or freed list before any part is handed out.
        auto* self = Self<TFileImageList>(hc);
        WatchOwner(self);
        return WrapPart(hc.program->GetRegistry(), self, &self->ImageList(), QStringLiteral("TcxImageList"));
    });
    cls.AddAccessorProperty(QStringLiteral("DisabledImages"), QStringLiteral("TcxImageList"),
                            [](HostCall& hc) {
                                auto* self = Self<TFileImageList>(hc);
                                WatchOwner(self);
                                return WrapPart(hc.program->GetRegistry(), self, &self->DisabledImages(),
                                                QStringLiteral("TcxImageList"));
                            });
    cls.AddAccessorProperty(QStringLiteral("ImagePath"), QStringLiteral("string"),
                            BindMethod([](TFileImageList* self) { return self->ImagePath(); }));
    // The names asked for so far as "name=index" lines, read afresh on every read.
    cls.AddAccessorProperty(QStringLiteral("ImageNames"), QStringLiteral("TStrings"), [](HostCall& hc) {
        auto* self = Self<TFileImageList>(hc);
        // Watching makes Forget drop the snapshot and invalidate its handle when the list goes.
        WatchOwner(self);
        // There is one snapshot per list. Every read clears and refills the same TStringList, so a
        // TStrings handle kept from an earlier read also shows the latest names.
        rtl::TStringList* names = SnapshotFor(self);
        names->Clear();
        // Each entry becomes one line; for example, the name open at index 3 gives open=3. The
        // lines follow the iteration order of ImageNames.
        for (auto it = self->ImageNames().cbegin(); it != self->ImageNames().cend(); ++it)
            names->Add(it.key() + QLatin1Char('=') + QString::number(it.value()));
        // The pointer is converted to TStrings* before it becomes a void*, so the stored address
        // is the one the TStrings class expects.
        return WrapPart(hc.program->GetRegistry(), self, static_cast<rtl::TStrings*>(names),
                        QStringLiteral("TStrings"));
    });
    cls.AddAccessorProperty(QStringLiteral("DefaultIndex"), QStringLiteral("Integer"),
                            BindMethod([](TFileImageList* self) { return self->DefaultIndex(); }));
}

// Constructs and frees like TSubject, while its two lookups always raise through NotAvailable.
void RegisterImageCenter(Registry& reg)
{
    auto cls = reg.ExtendClass(QStringLiteral("TImageCenter"));
    reg.SetClassType(cls.Info(), std::type_index(typeid(TImageCenter)));
    SetFreeOperation<TImageCenter>(reg, QStringLiteral("TImageCenter"));
    cls.AddMethod(QStringLiteral("constructor Create(const AImagePath: string);"),
                  [](HostCall& hc) {
                      auto* center = new TImageCenter(hc.StringArg(0));
                      ScriptMade(center);
                      return hc.program->GetRegistry().Wrap(center, hc.cls, false);
                  })
        .AddMethod(QStringLiteral("destructor Destroy(); override;"),
                   DestroyMethod<TImageCenter>(QStringLiteral("TImageCenter")))
        // The picture classes of the original library have no script binding in this client.
        .AddMethod(QStringLiteral("function Get(const AImageName: string): TPicture;"),
                   [](HostCall&) -> Value { NotAvailable(QStringLiteral("TImageCenter.Get")); })
        .AddMethod(QStringLiteral("function GetBitmap(const AImageName: string): TBitmap;"),
                   [](HostCall&) -> Value { NotAvailable(QStringLiteral("TImageCenter.GetBitmap")); });
}

// No SetClassType is made here: TLogInfo is created and wrapped as a QObject, and Assign finds its
// source with qobject_cast.
void RegisterLogInfo(Registry& reg)
{
    auto cls = reg.ExtendClass(QStringLiteral("TLogInfo"));
    SetFreeOperation<TLogInfo>(reg, QStringLiteral("TLogInfo"));
    cls.AddMethod(QStringLiteral("procedure Assign(Source: TPersistent); override;"),
                  [](HostCall& hc) {
                      auto* self = Self<TLogInfo>(hc);
                      // A freed source raises inside QObjectArg; a nil source, or one that is not
                      // a TLogInfo, raises EConvertError naming its class or nil.
                      QObject* source = QObjectArg(hc.Arg(0));
                      auto* info = qobject_cast<TLogInfo*>(source);
                      if (!info)
                          throw rtl::EConvertError(
                              QStringLiteral("Cannot assign a %1 to a TLogInfo")
                                  .arg(source ? QString::fromLatin1(source->metaObject()->className())
                                              : QStringLiteral("nil")));
                      self->Assign(*info);
                      return Value();
                  })
        .AddMethod(QStringLiteral("function AddRef(): Integer;"),
                   BindMethod([](TLogInfo* self) { return self->AddRef(); }))
        .AddMethod(QStringLiteral("function ReleaseRef(): Integer;"), BindMethod([](TLogInfo* self) {
                       // The record frees itself at zero; a script-made one leaves the script's hands then.
                       scripting::ReleaseScriptCreated(self);
                       // The mark is released before the call because, at zero, the record is
                       // freed inside ReleaseRef, and self must not be used afterwards; only the
                       // returned count is used.
                       const int count = self->ReleaseRef();
                       return count;
                   }))
        .AddMethod(QStringLiteral("constructor Create;"), [](HostCall& hc) {
            auto* info = new TLogInfo;
            // The cast selects the QObject overload of ScriptMade, so the record is also watched
            // and Forget runs whenever it is deleted.
            ScriptMade(static_cast<QObject*>(info));
            return hc.program->GetRegistry().WrapQObject(info);
        });
    cls.AddAccessorProperty(QStringLiteral("Time"), QStringLiteral("TDateTime"),
                            BindMethod([](TLogInfo* self) { return self->Time; }),
                            BindMethod([](TLogInfo* self, QDateTime v) { self->Time = v; }));
    // The enum crosses to the script as its integer value.
    cls.AddAccessorProperty(QStringLiteral("LogType"), QStringLiteral("TLogType"),
                            BindMethod([](TLogInfo* self) { return int(self->LogType); }),
                            BindMethod([](TLogInfo* self, int v) { self->LogType = TLogType(v); }));
    cls.AddAccessorProperty(QStringLiteral("Code"), QStringLiteral("Integer"),
                            BindMethod([](TLogInfo* self) { return self->Code; }),
                            BindMethod([](TLogInfo* self, int v) { self->Code = v; }));
    cls.AddAccessorProperty(QStringLiteral("Text"), QStringLiteral("string"),
                            BindMethod([](TLogInfo* self) { return self->Text; }),
                            BindMethod([](TLogInfo* self, QString v) { self->Text = v; }));
}

// Accepts only values from mtDebug to mtError inclusive, relying on the enum's declared order; for
// example, mtError + 1 raises a range check error quoting that number.
TLogType CheckedLogType(int value)
{
    if (value < mtDebug || value > mtError)
        throw rtl::ERangeError(QStringLiteral("Range check error: log type %1").arg(value));
    return TLogType(value);
}

// Write and WriteFmt check the log type before anything reaches the logger.
void RegisterLogger(Registry& reg)
{
    auto cls = reg.ExtendClass(QStringLiteral("TLogger"));
    reg.SetClassType(cls.Info(), std::type_index(typeid(TLogger)));
    SetFreeOperation<TLogger>(reg, QStringLiteral("TLogger"));
    cls.AddMethod(QStringLiteral("constructor Create();"),
                  [](HostCall& hc) {
                      auto* logger = new TLogger;
                      ScriptMade(logger);
                      return hc.program->GetRegistry().Wrap(logger, hc.cls, false);
                  })
        .AddMethod(QStringLiteral("destructor Destroy(); override;"),
                   DestroyMethod<TLogger>(QStringLiteral("TLogger")))
        .AddMethod(QStringLiteral("procedure LoadState(AIniFile: TIniFile);"),
                   BindMethod([](TLogger* self, rtl::TIniFile* ini) {
                       // A nil ini file raises instead of reaching the logger.
                       if (!ini)
                           throw rtl::EAccessViolation(
                               QStringLiteral("Access violation: the ini file is nil"));
                       self->LoadState(ini);
                   }))
        .AddMethod(QStringLiteral("procedure SaveState(AIniFile: TIniFile);"),
                   BindMethod([](TLogger* self, rtl::TIniFile* ini) {
                       if (!ini)
                           throw rtl::EAccessViolation(
                               QStringLiteral("Access violation: the ini file is nil"));
                       self->SaveState(ini);
                   }))
        .AddMethod(QStringLiteral("procedure SaveLog(const AFileName: string);"),
                   BindMethod([](TLogger* self, QString file) { self->SaveLog(file); }))
        .AddMethod(QStringLiteral("procedure Write(AValue: Variant; AType: TLogType; ACode: Integer);"),
                   BindMethod([](TLogger* self, QVariant value, int type, int code) {
                       // An out-of-range type raises before Write is called, so nothing is logged.
                       self->Write(value, CheckedLogType(type), code);
                   }))
        .AddMethod(QStringLiteral("procedure WriteFmt(const AFormat: string; AValues: array of const; AType: "
                                  "TLogType; ACode: Integer);"),
                   BindMethod([](TLogger* self, QString format, QVariantList values, int type, int code) {
                       self->WriteFmt(format, values, CheckedLogType(type), code);
                   }));
    // Enabled, Rewrite, LogLevel and MaxCount pass script values to the logger's setters
    // unchanged; no range check is made here.
    cls.AddAccessorProperty(QStringLiteral("Enabled"), QStringLiteral("Boolean"),
                            BindMethod([](TLogger* self) { return self->Enabled(); }),
                            BindMethod([](TLogger* self, bool v) { self->SetEnabled(v); }));
    cls.AddAccessorProperty(QStringLiteral("Rewrite"), QStringLiteral("Boolean"),
                            BindMethod([](TLogger* self) { return self->Rewrite(); }),
                            BindMethod([](TLogger* self, bool v) { self->SetRewrite(v); }));
    cls.AddAccessorProperty(QStringLiteral("LogLevel"), QStringLiteral("Integer"),
                            BindMethod([](TLogger* self) { return self->LogLevel(); }),
                            BindMethod([](TLogger* self, int v) { self->SetLogLevel(v); }));
    cls.AddAccessorProperty(QStringLiteral("MaxCount"), QStringLiteral("Integer"),
                            BindMethod([](TLogger* self) { return self->MaxCount(); }),
                            BindMethod([](TLogger* self, int v) { self->SetMaxCount(v); }));
    cls.AddAccessorProperty(QStringLiteral("LogSubject"), QStringLiteral("TSubject"), [](HostCall& hc) {
        auto* self = Self<TLogger>(hc);
        // WrapPart does not mark the subject as script-made, so a script may not free it, and its
        // handle is invalidated when Forget runs for the logger.
        return WrapPart(hc.program->GetRegistry(), self, self->LogSubject(), QStringLiteral("TSubject"));
    });
    // Writers on other threads append to the live list: the script gets a copy taken under the lock.
    cls.AddAccessorProperty(QStringLiteral("LogList"), QStringLiteral("TStrings"), [](HostCall& hc) {
        auto* self = Self<TLogger>(hc);
        // There is one snapshot per logger, replaced wholesale on each read; edits a script makes
        // to it never reach the live log.
        rtl::TStringList* lines = SnapshotFor(self);
        {
            // The lock is held only for the copy and is released before the handle is wrapped.
            QMutexLocker lock(&self->LogCriticalSection());
            lines->SetText(self->LogList().Text());
        }
        return WrapPart(hc.program->GetRegistry(), self, static_cast<rtl::TStrings*>(lines),
                        QStringLiteral("TStrings"));
    });
    // Holding the log's lock from a script would stop every writer thread of the client.
    cls.AddAccessorProperty(
        QStringLiteral("LogCriticalSection"), QStringLiteral("TCriticalSection"),
        [](HostCall&) -> Value { NotAvailable(QStringLiteral("TLogger.LogCriticalSection")); });
    // Time, LogType, Code and Text have getters and no setters, so they are read-only for scripts.
    cls.AddAccessorProperty(QStringLiteral("Time"), QStringLiteral("TDateTime"),
                            BindMethod([](TLogger* self) { return self->Time(); }));
    cls.AddAccessorProperty(QStringLiteral("LogType"), QStringLiteral("TLogType"),
                            BindMethod([](TLogger* self) { return int(self->LogType()); }));
    cls.AddAccessorProperty(QStringLiteral("Code"), QStringLiteral("Integer"),
                            BindMethod([](TLogger* self) { return self->Code(); }));
    cls.AddAccessorProperty(QStringLiteral("Text"), QStringLiteral("string"),
                            BindMethod([](TLogger* self) { return self->Text(); }));
}

} // namespace

// Registers the six core classes in the order the namespace declares them.
void RegisterAppCommonCore(Registry& reg)
{
    RegisterObserver(reg);
    RegisterSubject(reg);
    RegisterFileImageList(reg);
    RegisterImageCenter(reg);
    RegisterLogInfo(reg);
    RegisterLogger(reg);
}
