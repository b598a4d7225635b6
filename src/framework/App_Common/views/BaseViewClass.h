#pragma once
// A class of TBaseView: what a view operation makes its view from. Views are made through
// CreateView<T>(owner) (or a class's Create), which runs DoInitView once the object is
// complete, so a subclass's DoInitView override is the one that runs.

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>

class TBaseView;

struct TBaseViewClass
{
    const QMetaObject* MetaObject = nullptr;
    std::function<TBaseView*(QObject* AOwner)> Create;

    explicit operator bool() const { return MetaObject && Create; }
    QString ClassName() const
    {
        return MetaObject ? QString::fromLatin1(MetaObject->className()) : QString();
    }
    bool operator==(const TBaseViewClass& o) const { return MetaObject == o.MetaObject; }
};

template <class T> T* CreateView(QObject* AOwner = nullptr);

template <class T> TBaseViewClass ViewClassOf()
{
    return {&T::staticMetaObject, [](QObject* owner) -> TBaseView* { return CreateView<T>(owner); }};
}
