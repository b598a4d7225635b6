#pragma once
// The data-aware editor classes by kind, as the builders and the grid's cell editors make them.

#include "platform/widgets/dbeditors/EditProperties.h"

#include <QString>
#include <functional>

class QWidget;
class TcxCustomEdit;

// How editor classes are named and made (the class library's TcxCustomEditClass).
struct TcxCustomEditClassInfo
{
    TcxEditKind Kind;
    QString ClassName; // "TcxDBTextEdit" ...
    std::function<TcxCustomEdit*(QWidget* parent)> Create;
};
using TcxCustomEditClass = const TcxCustomEditClassInfo*;

// The data-aware editor class of a kind.
TcxCustomEditClass DBEditClassOf(TcxEditKind kind);
