/*
 * Builds the about box at fixed pixel positions, then closes the gap left by the hidden change
 * history. The constructor makes the child widgets and calls FormCreate last, because that step
 * reads their geometry before it sets the final size, the link cursor and the icon. Cursor and
 * icon are both made for the device pixel ratio found at that moment. The web link is a plain
 * label: the dialog filters its events and turns a left click into Label6Click.
 */
#include "dialogs/UntAbout.h"

#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

#include "framework/qt/ScreenCursor.h"
#include "framework/qt/WindowFont.h"
#include "image/ImageReader.h"
#include "image/fwkImageICO.h"
#include "platform/VersionInfo.h"
#include "platform/qt/OpenDocument.h"

namespace {
// Sizes the label to its text in the font it has at this moment, so a caller that sets another
// font afterwards has to call adjustSize again.
QLabel* designedLabel(QWidget* parent, const char* name, const QString& text, QPoint topLeft)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(topLeft);
    label->adjustSize();
    return label;
}

// The hot spot of a cursor file's first picture, from its directory entry.
QPoint cursorHotSpot(const QByteArray& bytes, QPoint fallback)
{
    if (bytes.size() < 6 + 16)
        return fallback;
    // Words are little-endian, and the uchar cast keeps a byte of 128 or more from turning
    // negative. Bytes 5 and 0 give 5 + 0 * 256 = 5.
    auto word = [&](int at) { return int(uchar(bytes[at])) | int(uchar(bytes[at + 1])) << 8; };
    // The first entry follows the 6-byte header and holds the hot spot at its own offsets 4 and 6,
    // hence 10 for x and 12 for y.
    return QPoint(word(10), word(12));
}
// The program's icon at 48 logical pixels. A scaling screen gets it drawn down from the largest source, so
// that it is not the 48-pixel picture stretched.
QPixmap AboutIcon(qreal ratio)
{
    if (ratio <= 1)
        return QPixmap(":/icons/marvoke-zeb-48.png");
    const int side = qRound(48 * ratio);
    QPixmap icon = QPixmap(":/icons/marvoke-zeb-256.png")
                       .scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // At ratio 1.5 the side is 72 device pixels, which this call makes count as 48 logical ones.
    // Without it the picture would measure 72 and overflow its 48-pixel label.
    icon.setDevicePixelRatio(ratio);
    return icon;
}
} // namespace

QCursor LoadAboutFingerCursor(qreal ratio)
{
    QFile resource(":/cursors/aboutfinger.cur");
    if (!resource.open(QIODevice::ReadOnly))
        return QCursor(Qt::PointingHandCursor);
    const QByteArray bytes = resource.readAll();

    // Decoded straight from the embedded bytes: no data file is opened, so nothing is logged.
    ImageList picture;
    NewImageFrame(picture);
    ImageReader in(bytes.constData(), size_t(bytes.size()));
    DecodeICO(in, picture);
    QCursor cursor(Qt::PointingHandCursor);
    // The loops index by width and height, so a buffer of any other length is refused before it
    // could be read past its end. Casting to size_t first keeps the product from overflowing int.
    if (picture && !picture->invalid && picture->width > 0 && picture->height > 0 &&
        picture->pixels.size() == size_t(picture->width) * size_t(picture->height)) {
        QImage image(picture->width, picture->height, QImage::Format_ARGB32);
        for (int y = 0; y < picture->height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < picture->width; ++x) {
                // For example, 0x00FFFFFF becomes 0xFFFFFFFF, opaque white, while 0xFF000000
                // becomes 0. The mark is the reverse of QImage's alpha, where 255 means opaque.
                const uint32_t pixel = picture->pixels[size_t(y) * size_t(picture->width) + size_t(x)];
                // The decoder marks the mask's transparent pixels with 255 in the top byte.
                row[x] = (pixel >> 24) == 255 ? 0u : (0xFF000000u | (pixel & 0xFFFFFFu));
            }
        }
        const QPoint hotSpot = cursorHotSpot(bytes, QPoint(5, 0));
        cursor = CursorForRatio(image, hotSpot, ratio);
    }
    return cursor;
}

TaboutForm::TaboutForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName("aboutForm");
    setWindowTitle("About Marvoke ZEB");
    setFont(WindowFont());

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(0, 0, 377, 254);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName("Image1");
    Image1->setGeometry(7, 7, 48, 48);

    Label1 = designedLabel(Panel1, "Label1", "Marvoke ZEB", QPoint(60, 5));
    QFont titleFont = WindowFont();
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    Label1->setFont(titleFont);
    Label1->adjustSize();

    Label2 = designedLabel(Panel1, "Label2", QString::fromUtf8("Copyright \u00A9 2025 Marvoke Studios."),
                           QPoint(60, 39));
    Label5 = designedLabel(Panel1, "Label5", "All rights reserved.", QPoint(60, 56));

    Label6 = designedLabel(Panel1, "Label6", kMakerWebAddress, QPoint(60, 80));
    QPalette linkPalette = Label6->palette();
    linkPalette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    Label6->setPalette(linkPalette);
    QFont linkFont = WindowFont();
    linkFont.setUnderline(true);
    Label6->setFont(linkFont);
    // Has to follow the font change: the label's rectangle is also the area in which a click
    // counts.
    Label6->adjustSize();
    Label6->installEventFilter(this);

    Label3 = designedLabel(Panel1, "Label3", QString::fromStdString("Version: " + ProgramVersion()), QPoint(60, 105));

    Label4 = designedLabel(Panel1, "Label4", "Change History", QPoint(7, 125));
    Label4->hide();
    mmoChanges = new QPlainTextEdit(Panel1);
    mmoChanges->setObjectName("mmoChanges");
    mmoChanges->setGeometry(7, 144, 362, 79);
    mmoChanges->setReadOnly(true);
    mmoChanges->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoChanges->setPlainText("Month Day, Year\n-Change description.");
    mmoChanges->hide();

    btnOK = new QPushButton("OK", Panel1);
    btnOK->setObjectName("btnOK");
    btnOK->setGeometry(312, 228, 60, 20);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    FormCreate();
}

void TaboutForm::FormCreate()
{
    // True because of the explicit hide() in the constructor. isVisible() would not tell, being
    // false for every child until the dialog is shown.
    if (mmoChanges->isHidden()) {
        // The button takes the history's place; the margin below it stays as designed.
        const int margin = Panel1->height() - (btnOK->y() + btnOK->height());
        // The margin is taken before this move: 254 - (228 + 20) = 6. With the button at 144, the
        // panel becomes 144 + 20 + 6 = 170 high.
        btnOK->move(btnOK->x(), mmoChanges->y());
        Panel1->resize(Panel1->width(), btnOK->y() + btnOK->height() + margin);
    }
    // Comes after the resize, so that the dialog is fixed at the shortened panel's size.
    setFixedSize(Panel1->size());
    Panel1->setFrameShape(QFrame::NoFrame);

    Label6->setCursor(LoadAboutFingerCursor(devicePixelRatioF()));
    Image1->setPixmap(AboutIcon(devicePixelRatioF()));
    Image1->resize(48, 48);
}

void TaboutForm::Label6Click() { OpenWebAddress(kMakerWebAddress); }

bool TaboutForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Label6 && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Qt sends the release to the label that was pressed even if the pointer has left it, so
        // this test lets the user cancel by dragging off. Position and rect() both use the label's
        // own coordinates.
        if (mouse->button() == Qt::LeftButton && Label6->rect().contains(mouse->position().toPoint())) {
            Label6Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
