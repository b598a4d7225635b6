#pragma once
// The Pascal colours every script editor shares. A QScintilla lexer serves one editor, so the
// shared object is the colour scheme and each editor gets a lexer of its own made from it.

#include <QColor>
#include <QObject>

class QsciLexerPascal;

class TPascalHighlighter : public QObject
{
    Q_OBJECT
public:
    explicit TPascalHighlighter(QObject* AOwner = nullptr);

    // Foreground colours for a black editor.
    QColor CharacterColor = Qt::yellow;
    QColor CommentColor = Qt::green;
    QColor FloatColor = Qt::magenta; // fuchsia
    QColor HexColor = Qt::magenta;
    QColor NumberColor = Qt::magenta;
    QColor IdentifierColor = Qt::white;
    QColor KeyColor = Qt::cyan; // aqua
    QColor StringColor = Qt::yellow;
    QColor SymbolColor = Qt::cyan;
    QColor Background = Qt::black;

    // A new lexer owned by AParent with these colours on the black background.
    QsciLexerPascal* CreateLexer(QObject* AParent) const;
};

// The shared scheme "PasSyn", made on first use and owned by the application object; later
// calls return the same object.
TPascalHighlighter* GetPascalHighlighter();
