#pragma once
// TStrings / TStringList: the class library's list of lines, each with an attached
// object (held weakly: it reads nil once the object is destroyed).

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace rtl {

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStrings
{
public:
    virtual ~TStrings() = default;

    // --- storage primitives ---
    virtual int Count() const = 0;
    virtual QString Strings(int index) const = 0; // EStringListError "List index out of bounds (%d)"
    virtual void SetStrings(int index, const QString& s) = 0;
    virtual QObject* Objects(int index) const = 0;
    virtual void SetObjects(int index, QObject* object) = 0;
    virtual void Insert(int index, const QString& s) = 0;
    virtual void InsertObject(int index, const QString& s, QObject* object);
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;

    // --- list operations ---
    virtual int Add(const QString& s);
    virtual int AddObject(const QString& s, QObject* object);
    void AddStrings(const TStrings& other);
    void AddStrings(const QStringList& lines);
    void Append(const QString& s) { Add(s); }
    void Assign(const TStrings& other); // lines, objects, delimiter settings
    void Move(int curIndex, int newIndex);
    void Exchange(int index1, int index2);
    virtual int IndexOf(const QString& s) const; // case-insensitive unless CaseSensitive
    int IndexOfName(const QString& name) const;  // name part compared as IndexOf
    int IndexOfObject(const QObject* object) const;
    bool Equals(const TStrings& other) const;

    // --- name=value ---
    // Names are compared as IndexOf compares (ignoring case unless CaseSensitive).
    QString Names(int index) const;          // text before the first NameValueSeparator; "" without one
    QString ValueFromIndex(int index) const; // text after the first separator
    void SetValueFromIndex(int index, const QString& value);
    QString Values(const QString& name) const;
    // An empty value deletes the line, as the class library does; otherwise sets or appends.
    void SetValues(const QString& name, const QString& value);

    // --- texts ---
    // Text: every line followed by LineBreak (CRLF by default), as the class library gives it;
    // reading splits at CRLF, LF or CR, and a final line break adds no empty line.
    QString Text() const;
    void SetText(const QString& text);
    // CommaText: DelimitedText with ',' and '"' and StrictDelimiter off.
    QString CommaText() const;
    void SetCommaText(const QString& text);
    // DelimitedText with the class library's rules: an item holding the delimiter, the quote
    // char, a blank or a control char is quoted with inner quotes doubled. On reading, unless
    // StrictDelimiter, blanks (<= ' ') also separate unquoted items and are skipped around them.
    QString DelimitedText() const;
    void SetDelimitedText(const QString& text);
    QStringList ToStringList() const;
    void SetStringList(const QStringList& lines);

    QChar Delimiter() const { return m_delimiter; }
    void SetDelimiter(QChar c) { m_delimiter = c; }
    QChar QuoteChar() const { return m_quoteChar; }
    void SetQuoteChar(QChar c) { m_quoteChar = c; }
    QChar NameValueSeparator() const { return m_nameValueSeparator; }
    void SetNameValueSeparator(QChar c) { m_nameValueSeparator = c; }
    bool StrictDelimiter() const { return m_strictDelimiter; }
    void SetStrictDelimiter(bool v) { m_strictDelimiter = v; }
    QString LineBreak() const { return m_lineBreak; }
    void SetLineBreak(const QString& s) { m_lineBreak = s; }
    virtual bool CaseSensitive() const { return false; }

    // Nested BeginUpdate/EndUpdate: change notifications are held until the outermost end.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return m_updateCount; }

    bool
    LoadFromFile(const QString& fileName); // UTF-8 (BOM honoured), else code page 936; false when unreadable
    void SaveToFile(const QString& fileName) const; // UTF-8, CRLF; EFCreateError on failure

protected:
    virtual void SetUpdateState(bool updating) { (void)updating; }
    int CompareStrings(const QString& a, const QString& b) const;

private:
    QChar m_delimiter = QLatin1Char(',');
    QChar m_quoteChar = QLatin1Char('"');
    QChar m_nameValueSeparator = QLatin1Char('=');
    bool m_strictDelimiter = false;
    QString m_lineBreak = QStringLiteral("\r\n");
    int m_updateCount = 0;
};

class TStringList : public TStrings
{
public:
    TStringList() = default;
    explicit TStringList(const QStringList& lines) { SetStringList(lines); }
    TStringList(const TStringList& other) : TStrings() { Assign(other); }
    TStringList& operator=(const TStringList& other)
    {
        if (this != &other)
            Assign(other);
        return *this;
    }

    int Count() const override { return int(m_items.size()); }
    QString Strings(int index) const override;
    void SetStrings(int index, const QString& s) override;
    QObject* Objects(int index) const override;
    void SetObjects(int index, QObject* object) override;
    void Insert(int index, const QString& s) override; // EStringListError when Sorted
    void InsertObject(int index, const QString& s, QObject* object) override;
    void Delete(int index) override;
    void Clear() override;
    int Add(const QString& s) override;
    int AddObject(const QString& s, QObject* object) override;
    int IndexOf(const QString& s) const override;

    // Sorted lists keep their order on Add (binary search, Duplicates honoured).
    bool Sorted() const { return m_sorted; }
    void SetSorted(bool v);
    TDuplicates Duplicates() const { return m_duplicates; }
    void SetDuplicates(TDuplicates d) { m_duplicates = d; }
    bool CaseSensitive() const override { return m_caseSensitive; }
    void SetCaseSensitive(bool v);
    bool Find(const QString& s, int& index) const; // binary search in a sorted list
    void Sort();                                   // stable
    void CustomSort(const std::function<int(const TStringList&, int, int)>& compare); // stable

    // Raised after every change (not while updating: once at the outermost EndUpdate).
    std::function<void(TStringList*)> OnChange;
    std::function<void(TStringList*)> OnChanging;

protected:
    void SetUpdateState(bool updating) override;

private:
    struct Item
    {
        QString text;
        QPointer<QObject> object;
    };
    void Changing();
    void Changed();
    void CheckIndex(int index) const;

    std::vector<Item> m_items;
    bool m_sorted = false;
    bool m_caseSensitive = false;
    TDuplicates m_duplicates = TDuplicates::dupIgnore;
    bool m_changedWhileUpdating = false;
};

} // namespace rtl
