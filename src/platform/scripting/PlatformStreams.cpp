// TStream and its memory, file and string streams on QIODevice, QBuffer and QFile.
//
// Scripts have no untyped memory: Read fills its Buffer variable with the bytes read (a
// string of characters #0..#255, or an array of Byte when the variable is one), and Write
// takes such a string or array. A string with characters beyond #255 is written as UTF-8.
#include "platform/pascal/HostBind.h"
#include "platform/pascal/Registry.h"
#include "platform/scripting/PlatformMembers_p.h"
#include "platform/scripting/ScriptObjects.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QIODevice>

namespace scripting::detail {

using pascal::HostCall;
using pascal::Registry;
using pascal::Value;

namespace {

// The class library's file mode constants.
constexpr int fmCreate = 0xFF00;
// OpenFile reads only the high byte (for fmCreate) and the low two access bits. The share
// constants are registered for scripts but never change how a file opens.
constexpr int fmOpenRead = 0x0000;
constexpr int fmOpenWrite = 0x0001;
constexpr int fmOpenReadWrite = 0x0002;
constexpr int fmShareCompat = 0x0000;
constexpr int fmShareExclusive = 0x0010;
constexpr int fmShareDenyWrite = 0x0020;
constexpr int fmShareDenyRead = 0x0030;
constexpr int fmShareDenyNone = 0x0040;
// Seek raises EArgumentException for any origin other than these three.
constexpr int soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2;

// Checked<QIODevice> turns a nil argument into nullptr, so parameters that must be a stream go
// through here to raise an access violation instead.
QIODevice* StreamArg(QIODevice* stream)
{
    if (!stream)
        throw rtl::EAccessViolation(QStringLiteral("Access violation: the stream is nil"));
    return stream;
}

// Example: a QBuffer of 10 bytes and position 16 is first resized to 16 zero bytes, then the seek
// to 16 succeeds.
void SeekTo(QIODevice* s, qint64 position)
{
    // Past the end is allowed for a writable stream (the class library's memory streams grow
    // on the next write); QBuffer cannot seek there, so it is filled up to the position.
    if (auto* b = qobject_cast<QBuffer*>(s); b && position > b->size())
        b->buffer().resize(position, '\0');
    // A negative target is clamped to 0 rather than rejected, so Position := -5 lands at 0.
    if (!s->seek(std::max<qint64>(0, position)))
        throw rtl::EReadError(QStringLiteral("Stream seek error"));
}

// Example: size 100, origin soFromEnd, offset -10 seeks to 90. The return is the position actually
// reached, so an offset below the start reports 0.
qint64 Seek(QIODevice* s, qint64 offset, int origin)
{
    qint64 base = 0;
    if (origin == soFromCurrent)
        base = s->pos();
    else if (origin == soFromEnd)
        base = s->size();
    else if (origin != soFromBeginning)
        throw rtl::EArgumentException(QStringLiteral("Invalid seek origin %1").arg(origin));
    SeekTo(s, base + offset);
    return s->pos();
}

// Only QBuffer and QFile can change size; any other device raises EWriteError, as does a failed
// QFile::resize.
void SetSize(QIODevice* s, qint64 size)
{
    if (size < 0)
        throw rtl::EArgumentOutOfRangeException(QStringLiteral("Invalid stream size %1").arg(size));
    bool ok = false;
    if (auto* b = qobject_cast<QBuffer*>(s)) {
        b->buffer().resize(size);
        ok = true;
    } else if (auto* f = qobject_cast<QFile*>(s)) {
        ok = f->resize(size);
    }
    if (!ok)
        throw rtl::EWriteError(QStringLiteral("The stream cannot change its size"));
    // Shrinking below the current position moves it to the new end: position 50 with size 20 gives
    // position 20.
    if (s->pos() > size)
        s->seek(size);
}

// An array keeps only the low 8 bits of each element, so 300 becomes 44. A string is Latin-1 when
// every character is #255 or lower ('é' is one byte), and otherwise the whole string goes out as
// UTF-8 ('€' is three bytes). Any other kind gives no bytes.
QByteArray BytesOf(const Value& buffer)
{
    QByteArray bytes;
    if (buffer.kind == pascal::ValueKind::List && buffer.box) {
        for (const Value& b : buffer.List()->items)
            bytes.append(char(quint8(b.intValue)));
        return bytes;
    }
    const QString text = buffer.kind == pascal::ValueKind::Char  ? QString(QChar(char16_t(buffer.intValue)))
                         : buffer.kind == pascal::ValueKind::Str ? buffer.Str()
                                                                 : QString();
    for (QChar c : text)
        if (c.unicode() > 0xFF)
            return text.toUtf8();
    return text.toLatin1();
}

// The var argument is replaced, not filled. It becomes a new array if it was one, and otherwise a
// Latin-1 string with one character per byte. The result is the count actually read, which is
// smaller than requested at the end of the stream.
Value ReadInto(HostCall& hc, const QByteArray& bytes)
{
    Value& target = hc.Arg(0);
    if (target.kind == pascal::ValueKind::List) {
        auto* box = new pascal::ListBox;
        for (char c : bytes)
            box->items.push_back(Value::Integer(quint8(c)));
        hc.SetArg(0, Value::Boxed(pascal::ValueKind::List, box));
    } else {
        hc.SetArg(0, Value::String(QString::fromLatin1(bytes)));
    }
    return Value::Integer(bytes.size());
}

void WriteAll(QIODevice* s, const QByteArray& bytes)
{
    // A short write is an error, so callers never need to track partial writes.
    if (s->write(bytes) != bytes.size())
        throw rtl::EWriteError(QStringLiteral("Stream write error"));
}

// Copies Count bytes from the source's position (Count 0: the whole source from its start).
qint64 CopyFrom(QIODevice* dest, QIODevice* source, qint64 count)
{
    // A nil source raises before anything is read.
    StreamArg(source);
    if (source == dest)
        throw rtl::EInvalidOperation(QStringLiteral("A stream cannot copy from itself"));
    // Count 0 copies the whole source from its start: the source is rewound and its full size
    // becomes the count.
    if (count == 0) {
        SeekTo(source, 0);
        count = source->size();
    }
    // The copy runs in 64 KiB chunks. Count 150000 copies 65536, 65536 and then 18928 bytes. An
    // empty read before Count is reached raises EReadError, and the chunks already written stay in
    // the destination.
    qint64 left = count;
    while (left > 0) {
        const QByteArray chunk = source->read(std::min<qint64>(left, 64 * 1024));
        if (chunk.isEmpty())
            throw rtl::EReadError(QStringLiteral("Stream read error"));
        WriteAll(dest, chunk);
        left -= chunk.size();
    }
    return count;
}

// A QBuffer hands over its data without moving its position. Other devices are rewound, read to
// the end, and returned to the position they had.
QByteArray WholeOf(QIODevice* s)
{
    if (auto* b = qobject_cast<QBuffer*>(s))
        return b->data();
    const qint64 at = s->pos();
    SeekTo(s, 0);
    QByteArray all = s->readAll();
    SeekTo(s, at);
    return all;
}

QFile* OpenFile(const QString& fileName, int mode)
{
    // The unique_ptr deletes the QFile if opening throws. A successful open releases it to the
    // caller.
    auto file = std::make_unique<QFile>(fileName);
    QIODevice::OpenMode open;
    // The high byte is tested first, so fmCreate combined with any share bits (0xFF10) still
    // creates and truncates. Otherwise fmOpenWrite or fmShareDenyNone (0x41) masks to 1 and opens
    // write-only on an existing file.
    if ((mode & 0xFF00) == fmCreate)
        open = QIODevice::ReadWrite | QIODevice::Truncate;
    else if ((mode & 3) == fmOpenWrite)
        open = QIODevice::WriteOnly | QIODevice::ExistingOnly;
    else if ((mode & 3) == fmOpenReadWrite)
        open = QIODevice::ReadWrite | QIODevice::ExistingOnly;
    else
        open = QIODevice::ReadOnly;
    // The share modes have no meaning for QFile; a write-only open must not cut the file.
    if (!file->open(open)) {
        // The exception type follows the requested mode: EFCreateError for fmCreate, and
        // EFOpenError for every other failed open.
        if ((mode & 0xFF00) == fmCreate)
            throw rtl::EFCreateError(
                QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file->errorString()));
        throw rtl::EFOpenError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file->errorString()));
    }
    return file.release();
}

} // namespace

void RegisterStreamMembers(Registry& reg)
{
    // SaveToFile, LoadFromFile and the TFileStream constructor are registered only with full
    // runtime access. Without it, scripts cannot name them at all.
    const bool files = reg.RuntimeAccess() == pascal::TRuntimeAccess::Full;
    reg.BeginNamespace(QStringLiteral("Classes"));
    for (auto [name, value] : {std::pair{"fmCreate", fmCreate},
                               {"fmOpenRead", fmOpenRead},
                               {"fmOpenWrite", fmOpenWrite},
                               {"fmOpenReadWrite", fmOpenReadWrite},
                               {"fmShareCompat", fmShareCompat},
                               {"fmShareExclusive", fmShareExclusive},
                               {"fmShareDenyWrite", fmShareDenyWrite},
                               {"fmShareDenyRead", fmShareDenyRead},
                               {"fmShareDenyNone", fmShareDenyNone},
                               {"soFromBeginning", soFromBeginning},
                               {"soFromCurrent", soFromCurrent},
                               {"soFromEnd", soFromEnd}})
        reg.AddConstant(QString::fromLatin1(name), value);

    // Each script stream class is tied to the Qt class behind it: TStream to QIODevice,
    // TMemoryStream to QBuffer, TFileStream to QFile, and TStringStream to TScriptStringStream.
    pascal::ClassInfo* stream = reg.FindClass(QStringLiteral("TStream"));
    reg.SetClassMetaObject(stream, &QIODevice::staticMetaObject);
    reg.SetClassMetaObject(reg.FindClass(QStringLiteral("TMemoryStream")), &QBuffer::staticMetaObject);
    reg.SetClassMetaObject(reg.FindClass(QStringLiteral("TFileStream")), &QFile::staticMetaObject);
    reg.SetClassMetaObject(reg.FindClass(QStringLiteral("TStringStream")),
                           &TScriptStringStream::staticMetaObject);
    // Freeing any stream from a script deletes it through QObject's virtual destructor, so every
    // subclass is destroyed correctly.
    stream->ops.destroy =
        ScriptFree(QStringLiteral("TStream"), [](void* p) { delete static_cast<QObject*>(p); });

    reg.ExtendClass(QStringLiteral("TStream"))
        .AddMethod(QStringLiteral("function Read(var Buffer; Count: Integer): Integer;"),
                   pascal::BindFunction([](HostCall& hc) {
                       QIODevice* s = SelfOf<QIODevice>(hc);
                       const qint64 count = hc.IntArg(1);
                       // A negative Count raises. A Count past the end reads what is left, and the
                       // result reports that shorter length.
                       if (count < 0)
                           throw rtl::EReadError(QStringLiteral("Stream read error"));
                       return ReadInto(hc, s->read(count));
                   }))
        .AddMethod(QStringLiteral("function Write(const Buffer; Count: Integer): Integer;"),
                   pascal::BindFunction([](HostCall& hc) {
                       QIODevice* s = SelfOf<QIODevice>(hc);
                       const QByteArray bytes = BytesOf(hc.Arg(0));
                       // Count is clamped to between 0 and the buffer's byte length. Write('abc',
                       // 10) writes and returns 3, and a negative Count writes nothing.
                       const qint64 count = std::min<qint64>(std::max<qint64>(hc.IntArg(1), 0), bytes.size());
                       WriteAll(s, bytes.left(count));
                       return Value::Integer(count);
                   }))
        .AddMethod(QStringLiteral("function Seek(Offset: Int64; Origin: Word): Int64;"),
                   Bind([](QIODevice* s, qint64 offset, int origin) { return Seek(s, offset, origin); }))
        .AddMethod(QStringLiteral("function CopyFrom(Source: TStream; Count: Int64): Int64;"),
                   Bind([](QIODevice* s, Checked<QIODevice> source, qint64 count) {
                       // source.ptr is nullptr for nil, which CopyFrom rejects through StreamArg.
                       return CopyFrom(s, source.ptr, count);
                   }))
        .AddMethod(QStringLiteral("function TStream_GetPosition: Int64;"),
                   Bind([](QIODevice* s) { return s->pos(); }))
        .AddMethod(QStringLiteral("procedure TStream_PutPosition(const Value: Int64);"),
                   Bind([](QIODevice* s, qint64 p) { SeekTo(s, p); }))
        .AddProperty(
            QStringLiteral("property Position: Int64 read TStream_GetPosition write TStream_PutPosition"))
        .AddMethod(QStringLiteral("function TStream_GetSize: Int64;"),
                   Bind([](QIODevice* s) { return s->size(); }))
        .AddMethod(QStringLiteral("procedure TStream_PutSize(const Value: Int64);"),
                   Bind([](QIODevice* s, qint64 size) { SetSize(s, size); }))
        .AddProperty(QStringLiteral("property Size: Int64 read TStream_GetSize write TStream_PutSize"));

    auto memory = reg.ExtendClass(QStringLiteral("TCustomMemoryStream"));
    memory.AddMethod(QStringLiteral("procedure SaveToStream(Stream: TStream);"),
                     Bind([](QBuffer* b, Checked<QIODevice> to) { WriteAll(StreamArg(to.ptr), b->data()); }));
    if (files)
        memory.AddMethod(
            QStringLiteral("procedure SaveToFile(const FileName: string);"),
            Bind([](QBuffer* b, QString fileName) {
                QFile f(fileName);
                // An existing file is truncated and overwritten with the buffer's bytes.
                if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    throw rtl::EFCreateError(
                        QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
                WriteAll(&f, b->data());
            }));

    auto loadFrom = [](QBuffer* b, const QByteArray& bytes) {
        // Contents are replaced wholesale and the position rewound to 0, matching the class
        // library's Clear and LoadFrom methods.
        b->buffer() = bytes;
        b->seek(0);
    };
    auto memoryStream = reg.ExtendClass(QStringLiteral("TMemoryStream"));
    memoryStream
        .AddMethod(QStringLiteral("constructor Create;"), pascal::BindFunction([](HostCall& hc) {
                       auto* b = new QBuffer;
                       // The buffer is opened read-write at creation so Read, Write and Seek work
                       // right away.
                       b->open(QIODevice::ReadWrite);
                       return WrapCreated(hc, static_cast<QObject*>(b));
                   }))
        .AddMethod(QStringLiteral("procedure Clear;"), Bind([loadFrom](QBuffer* b) { loadFrom(b, {}); }))
        .AddMethod(QStringLiteral("procedure LoadFromStream(Stream: TStream);"),
                   Bind([loadFrom](QBuffer* b, Checked<QIODevice> from) {
                       StreamArg(from.ptr);
                       // Loading from itself would leave the contents unchanged, so it returns
                       // early.
                       if (from.ptr == b)
                           return;
                       loadFrom(b, WholeOf(from.ptr));
                   }));
    if (files)
        memoryStream.AddMethod(
            QStringLiteral("procedure LoadFromFile(const FileName: string);"),
            Bind([loadFrom](QBuffer* b, QString fileName) {
                QFile f(fileName);
                if (!f.open(QIODevice::ReadOnly))
                    throw rtl::EFOpenError(
                        QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
                // readAll loads the whole file into memory, and the QFile closes when f leaves
                // scope.
                loadFrom(b, f.readAll());
            }));

    if (files)
        reg.ExtendClass(QStringLiteral("TFileStream"))
            .AddMethod(QStringLiteral("constructor Create(const FileName: string; Mode: Word);"),
                       pascal::BindFunction([](HostCall& hc) {
                           // OpenFile throws before anything is wrapped, so a failed open never
                           // yields a script object.
                           return WrapCreated(
                               hc, static_cast<QObject*>(OpenFile(hc.StringArg(0), int(hc.IntArg(1)))));
                       }))
            .AddMethod(QStringLiteral("function TFileStream_GetFileName: string;"),
                       Bind([](QFile* f) { return f->fileName(); }))
            .AddProperty(QStringLiteral("property FileName: string read TFileStream_GetFileName"));

    reg.ExtendClass(QStringLiteral("TStringStream"))
        .AddMethod(QStringLiteral("constructor Create(const AString: string);"),
                   pascal::BindFunction([](HostCall& hc) {
                       return WrapCreated(hc,
                                          static_cast<QObject*>(new TScriptStringStream(hc.StringArg(0))));
                   }))
        .AddMethod(QStringLiteral("function ReadString(Count: Integer): string;"),
                   Bind([](TScriptStringStream* s, int count) {
                       // Count counts bytes, not characters, and those bytes are decoded as UTF-8.
                       // A negative Count reads nothing.
                       return QString::fromUtf8(s->read(std::max(count, 0)));
                   }))
        .AddMethod(QStringLiteral("procedure WriteString(const AString: string);"),
                   Bind([](TScriptStringStream* s, QString text) { WriteAll(s, text.toUtf8()); }))
        .AddMethod(QStringLiteral("function TStringStream_GetDataString: string;"),
                   Bind([](TScriptStringStream* s) { return s->DataString(); }))
        .AddProperty(QStringLiteral("property DataString: string read TStringStream_GetDataString"));
}

} // namespace scripting::detail
