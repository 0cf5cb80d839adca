// Renders the manual, an HTML text that Qt's rich text reads, to an A4 PDF with page numbers, using
// Qt's own layout (no tool beyond Qt). Run with QT_QPA_PLATFORM=offscreen; relative image names are
// taken from the source's folder.
//
//   zeb_render_manual manual.html Manual.pdf [--preview FOLDER]   (--preview also writes page-N.png)
#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <cstdio>
#include <functional>

namespace {
const char* const kFooter = "Marvoke ZEB User Manual";

// Lays the document out on pages of the device's printable area and hands each page to paintPage.
int paginate(QTextDocument& doc, QPaintDevice& device, QSizeF printable,
             const std::function<QPainter*(int)>& beginPage, const std::function<void(QPainter*)>& endPage)
{
    const qreal footerHeight = printable.height() * 0.05;
    doc.documentLayout()->setPaintDevice(&device);
    doc.setPageSize(QSizeF(printable.width(), printable.height() - footerHeight));
    const int pages = doc.pageCount();
    const qreal pageHeight = doc.pageSize().height();
    QFont footerFont("Carlito");
    footerFont.setPointSizeF(8.5);
    footerFont.setStyleStrategy(QFont::PreferNoShaping);
    for (int page = 0; page < pages; ++page) {
        QPainter* painter = beginPage(page);
        painter->save();
        painter->translate(0, -page * pageHeight);
        doc.drawContents(painter, QRectF(0, page * pageHeight, printable.width(), pageHeight));
        painter->restore();
        if (page > 0) {
            painter->setFont(QFont(footerFont, &device));
            painter->setPen(QColor(110, 110, 110));
            const QRectF footer(0, printable.height() - footerHeight * 0.6, printable.width(), footerHeight * 0.6);
            painter->drawText(footer, Qt::AlignLeft | Qt::AlignBottom, kFooter);
            painter->drawText(footer, Qt::AlignRight | Qt::AlignBottom, QString("Page %1").arg(page + 1));
        }
        endPage(painter);
    }
    return pages;
}

bool loadDocument(QTextDocument& doc, const QString& source)
{
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    doc.setBaseUrl(QUrl::fromLocalFile(QFileInfo(source).absolutePath() + "/"));
    // Without shaping, Latin text is drawn one glyph per letter: the PDF writer maps a ligature glyph
    // ("ti", "fi", ...) back to one letter only, which would leave words unsearchable and uncopyable.
    QFont base("Carlito");
    base.setStyleStrategy(QFont::PreferNoShaping);
    doc.setDefaultFont(base);
    doc.setHtml(QString::fromUtf8(file.readAll()));
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 && !(args.size() == 5 && args[3] == "--preview")) {
        std::fprintf(stderr, "usage: zeb_render_manual SOURCE.html OUTPUT.pdf [--preview FOLDER]\n");
        return 2;
    }

    QPdfWriter writer(args[2]);
    writer.setTitle("Marvoke ZEB User Manual");
    writer.setCreator("Marvoke ZEB");
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(20, 18, 20, 15), QPageLayout::Millimeter);
    writer.setResolution(600);
    QTextDocument doc;
    if (!loadDocument(doc, args[1])) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    QPainter pdf;
    if (!pdf.begin(&writer)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    const QSizeF printable = writer.pageLayout().paintRectPixels(writer.resolution()).size();
    paginate(
        doc, writer, printable,
        [&](int page) {
            if (page > 0)
                writer.newPage();
            return &pdf;
        },
        [](QPainter*) {});
    if (!pdf.end())
        return 1;

    if (args.size() == 5) {
        // The same pages at 100 dpi, to look at without a PDF viewer.
        QImage sheet(QSize(827, 1169), QImage::Format_RGB32);
        sheet.setDotsPerMeterX(3937);
        sheet.setDotsPerMeterY(3937);
        const QRectF area(79, 71, 827 - 2 * 79, 1169 - 71 - 59);
        QTextDocument previewDoc;
        loadDocument(previewDoc, args[1]);
        QPainter painter;
        QDir().mkpath(args[4]);
        paginate(
            previewDoc, sheet, area.size(),
            [&](int) {
                sheet.fill(Qt::white);
                painter.begin(&sheet);
                painter.translate(area.topLeft());
                return &painter;
            },
            [&](QPainter*) {
                painter.end();
                static int n = 0;
                sheet.save(QString("%1/page-%2.png").arg(args[4]).arg(++n));
            });
    }
    return 0;
}
