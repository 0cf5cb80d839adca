// zeb-qt-decode FILE: loads FILE with Qt's QImageReader, as a Qt 6 program would, and exits. A peer
// in picture_tools_bench. Exit status: 0 decoded, 1 Qt could not read the file, 2 wrong arguments.
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    QCoreApplication application(argc, argv); // sets up the plugin paths of the image formats
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    const QImage image = reader.read();
    return image.isNull() ? 1 : 0;
}
