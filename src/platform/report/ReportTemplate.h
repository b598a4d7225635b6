#pragma once
// A report template: page setup, declared data sets, variables and the bands with their
// objects. Read from our XML format (docs/report-format.md); geometry in millimetres.

#include "platform/dataaccess/DAWhere.h"
#include "platform/rtl/Exceptions.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace report {

// Every failure of reading, checking or rendering a template, and of reading a prepared
// report; the message names the template (or stream) and the place.
class EReportError : public rtl::Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EReportError"); }
    [[noreturn]] void Raise() const override { throw *this; }
};

struct TReportFont
{
    QString Family = QStringLiteral("宋体");
    double SizePt = 9.75; // 13 pixels at 96 dots per inch
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    QColor Color = Qt::black;
    bool operator==(const TReportFont&) const = default;
};

enum class TObjectKind { Text, Line, Rect, Picture, Barcode };
enum class THAlign { Left, Center, Right };
enum class TVAlign { Top, Center, Bottom };
// Content: grows to fit the text; Band: as tall as the (grown) band.
enum class TStretch { None, Content, Band };
enum class TFormatKind { None, Number, Currency, DateTime };
enum class TBarcodeType { Code128, QR };

// Frame sides of a text object.
enum TFrameSide { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

struct TReportObject
{
    TObjectKind Kind = TObjectKind::Text;
    QString Name;
    QRectF Bounds; // relative to the band; a line goes from the top left to the bottom right
    int Line = 0;  // place in the template, for messages
    // Text
    QString Text; // with [expression] parts
    TReportFont Font;
    THAlign HAlign = THAlign::Left;
    TVAlign VAlign = TVAlign::Top;
    bool WordWrap = false;
    TStretch Stretch = TStretch::None;
    TFormatKind FormatKind = TFormatKind::None;
    QString FormatPicture;
    int Frame = 0;
    // Lines, rectangles and frames
    double PenWidth = 0.2;
    QColor PenColor = Qt::black;
    QColor Fill = Qt::transparent;
    // Pictures: a fixed picture, or Source, a field DataSet."Field" holding picture bytes
    QImage Picture;
    QString PictureFile;
    QString Source;
    // Bar codes: the data is Text (with [expression] parts)
    TBarcodeType Barcode = TBarcodeType::Code128;
};

enum class TBandKind {
    ReportTitle,
    PageHeader,
    ColumnHeader,
    DataHeader,
    Data,
    DataFooter,
    GroupHeader,
    GroupFooter,
    ReportSummary,
    PageFooter
};

struct TReportBand
{
    TBandKind Kind = TBandKind::Data;
    QString Name;
    double Height = 0;
    bool RepeatOnNewPage = false; // data and group headers
    int Line = 0;
    std::vector<TReportObject> Objects;
};

struct TDataBand;

struct TGroup
{
    QString Condition; // an expression; a new group starts when its value changes
    int Line = 0;
    std::unique_ptr<TReportBand> Header;
    std::unique_ptr<TReportBand> Footer;
};

struct TDataBand
{
    QString Name;
    QString DataSet;
    int Line = 0;
    std::vector<TGroup> Groups; // outermost first
    std::unique_ptr<TReportBand> Header;
    TReportBand Row;
    std::unique_ptr<TReportBand> Footer;
    std::vector<TDataBand> Details; // printed after each row, linked to it
};

// A data set the template needs. For server-side rendering it names a data service, a
// logical table and a where clause in the where grammar over the report's text parameters
// (":Name", bound, never pasted into the clause); a detail data set names its master and
// the linked fields "MasterField=DetailField;...".
struct TDataSetDecl
{
    QString Name;
    QString Service;
    QString Table;
    QString Where;
    da::TDAWhereExpressionPtr WhereTree; // Where parsed; null when there is none
    QString Master;
    QStringList MasterFields;
    QStringList DetailFields;
    int Line = 0;
};

struct TVariableDecl
{
    QString Name;
    QString Default; // an expression; used when the caller gives no value
};

struct TPageSetup
{
    double Width = 210;
    double Height = 297;
    bool Landscape = false;
    double LeftMargin = 10, TopMargin = 10, RightMargin = 10, BottomMargin = 10;
    double PaperWidth() const { return Landscape ? Height : Width; }
    double PaperHeight() const { return Landscape ? Width : Height; }
};

struct TReportTemplate
{
    QString Name;    // the file name or the name given to ReadTemplate, for messages
    QString BaseDir; // pictures are found relative to it
    TPageSetup Page;
    TReportFont DefaultFont;
    std::vector<TDataSetDecl> DataSets;
    std::vector<TVariableDecl> Variables;
    std::unique_ptr<TReportBand> ReportTitle;
    std::unique_ptr<TReportBand> PageHeader;
    std::unique_ptr<TReportBand> ColumnHeader;
    std::vector<TDataBand> Masters;
    std::unique_ptr<TReportBand> ReportSummary;
    std::unique_ptr<TReportBand> PageFooter;
};

// Reads a template from its XML text; EReportError "template <name>, line L, column C: ..."
// on anything malformed. Pictures named by file are loaded from baseDir.
TReportTemplate ReadTemplate(const QByteArray& xml, const QString& name, const QString& baseDir = QString());
// Reads a template file; EReportError when it is missing.
TReportTemplate LoadTemplate(const QString& fileName);

} // namespace report
