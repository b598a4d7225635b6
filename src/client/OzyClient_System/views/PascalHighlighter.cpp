/*
 * Holds one Pascal colour scheme for all script editors. CreateLexer copies the colours into a new
 * QScintilla lexer for each editor, because a lexer serves a single editor. GetPascalHighlighter
 * keeps one scheme under the application owner.
 */
#include "client/OzyClient_System/views/PascalHighlighter.h"

#include "framework/App_Common/views/BaseView.h"

#include "client/OzyClient_System/views/Qsci.h"

#include <QPointer>

TPascalHighlighter::TPascalHighlighter(QObject* AOwner) : QObject(AOwner)
{
    setObjectName(QStringLiteral("PasSyn"));
}

QsciLexerPascal* TPascalHighlighter::CreateLexer(QObject* AParent) const
{
    auto* lexer = new QsciLexerPascal(AParent);
    lexer->setDefaultPaper(Background);
    // Style -1 sets the paper of every style at once, so no token shows a different background.
    lexer->setPaper(Background, -1);
    lexer->setDefaultColor(IdentifierColor);
    const struct
    {
        int Style;
        QColor Color;
    } styles[] = {
        {QsciLexerPascal::Default, IdentifierColor},
        {QsciLexerPascal::Identifier, IdentifierColor},
        {QsciLexerPascal::Comment, CommentColor},
        {QsciLexerPascal::CommentParenthesis, CommentColor},
        {QsciLexerPascal::CommentLine, CommentColor},
        {QsciLexerPascal::PreProcessor, CommentColor},
        {QsciLexerPascal::PreProcessorParenthesis, CommentColor},
        // The lexer has one style for integers and floating-point numbers alike.
        {QsciLexerPascal::Number, NumberColor},
        {QsciLexerPascal::HexNumber, HexColor},
        {QsciLexerPascal::Keyword, KeyColor},
        {QsciLexerPascal::SingleQuotedString, StringColor},
        {QsciLexerPascal::UnclosedString, StringColor},
        {QsciLexerPascal::Character, CharacterColor},
        {QsciLexerPascal::Operator, SymbolColor},
        {QsciLexerPascal::Asm, IdentifierColor},
    };
    // Each entry sets the foreground of one style only; the paper set above stays.
    for (const auto& s : styles)
        lexer->setColor(s.Color, s.Style);
    return lexer;
}

TPascalHighlighter* GetPascalHighlighter()
{
    // Because this is a QPointer, the next call builds a new scheme if the owner has deleted the
    // old one.
    static QPointer<TPascalHighlighter> highlighter;
    if (!highlighter)
        highlighter = new TPascalHighlighter(ApplicationOwner());
    return highlighter;
}
